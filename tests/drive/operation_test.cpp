// The drive session's link and the running operation: which waits its cancel ends, whose deadline
// counts, and what the end of the outermost operation clears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drive/drive_session.h"
#include "fixtures/sim_link.h"
#include "link/clock.h"
#include "link/wait.h"
#include "model/global.h"

namespace vesk {
namespace {

using sim::DriveSim;

struct MovedClock : Clock {
  int64_t ms = 1000;
  int64_t nowMs() override { return ms; }
};

// A session's exchange goes over the line it was made with; one made without a line runs on its
// own serial component. Put on the simulator for a while (as a window's session is), a session
// has its line and clock back afterwards; another session's exchange leaves it untouched.
TEST(DriveSessionTest, ExchangesGoOverItsLineAndALineLentIsGivenBack) {
  test::TestClock clock;
  DriveView view;
  TCOMManager ports;  // no port is present
  DriveSession program(clock, view, ports);
  EXPECT_EQ(program.serial, &program.SerCom);
  {
    DriveSim s;
    test::SimLink own(s);
    DriveSession& session = own.session();
    EXPECT_EQ(session.serial, &own.line());
    session.Link.BuildSendTelegram(kCmdReadPara, 1, 1920, 0, 0);
    session.Transfer();
    EXPECT_FALSE(session.Link.BusyFlag);
    EXPECT_EQ(session.Link.AnswerPWE(), s.value(1920));
    EXPECT_EQ(program.serial, &program.SerCom);
    EXPECT_EQ(program.Link.AnswerPWE(), 0);  // the answer landed in the session that asked
  }
  {
    DriveSim s;
    test::SimLink lent(s, program, clock);
    EXPECT_EQ(program.serial, &lent.line());
    s.setTimeMs(123456);
    EXPECT_EQ(program.NowMs(), 123456);  // the simulator's clock is the session's
    program.Link.BuildSendTelegram(kCmdReadPara, 1, 1920, 0, 0);
    program.Transfer();
    EXPECT_FALSE(program.Link.BusyFlag);
    EXPECT_EQ(program.Link.AnswerPWE(), s.value(1920));
  }
  EXPECT_EQ(program.serial, &program.SerCom);
  EXPECT_EQ(clock.sim, nullptr);
}

// A session on a clock the test moves itself: the waits and the running operation are its own.
struct OnMovedClock {
  MovedClock clock;
  DriveView view;
  TCOMManager ports;  // no port is present
  DriveSession session{clock, view, ports};
};

// A wait asks the running operation before every slice: what it waits on ends it within that
// slice, and nothing else does.
TEST(RunningOperationTest, AWaitEndsAtOnceOnWhatItWaitsOn) {
  enum Event { Cancel, CancelBeforeTheTry, NestedUse };
  struct Case {
    const char* name;
    EndsOn ends;
    Event event;
    bool stopped;
  };
  const Case cases[] = {
      {"a pause, cancelled", EndsOn::Cancel, Cancel, true},
      {"a pause, cancelled before the try", EndsOn::Cancel, CancelBeforeTheTry, true},
      {"a try's wait, cancelled", EndsOn::CancelOfTry, Cancel, true},
      {"a try begun after the cancel runs whole", EndsOn::CancelOfTry, CancelBeforeTheTry, false},
      {"an answer's wait, cancelled", EndsOn::CancelOrLineUse, Cancel, true},
      {"an answer's wait, its line used by a nested operation", EndsOn::CancelOrLineUse, NestedUse, true},
      {"a try's wait, the line used by a nested operation", EndsOn::CancelOfTry, NestedUse, false},
      {"a wait on nothing, cancelled", EndsOn::Nothing, Cancel, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OnMovedClock on;
    MovedClock& clock = on.clock;
    DriveSession& session = on.session;
    RunningOperation& op = session.operation;
    {
      DriveOperation outer(session);
      if (c.event == CancelBeforeTheTry) op.cancel();
      op.beginTry();
      op.takeLine();
      int served = 0;
      session.view.sleep = [&](int ms) { clock.ms += ms; };
      session.view.pump = [&] {
        if (++served != 2) return;
        if (c.event == Cancel) op.cancel();
        if (c.event == NestedUse) {
          DriveOperation nested(session);
          op.takeLine();
        }
      };
      const int64_t start = clock.ms;
      const WaitEnd end = session.PauseMs(1000, c.ends);
      EXPECT_EQ(end, c.stopped ? WaitEnd::Stopped : WaitEnd::Time);
      if (c.stopped) EXPECT_LE(clock.ms - start, 2 * 10);  // the slice it came in, no more
      else EXPECT_GE(clock.ms - start, 999);
    }
  }
}

// A pause serves the window at the start of each slice and sleeps the rest, so the window's work
// (here 3 ms a serve) is done within the pause instead of lengthening it; the window knows that it
// is served from a wait, and not when served between two.
TEST(RunningOperationTest, APauseServesTheWindowWithinItsTime) {
  OnMovedClock on;
  MovedClock& clock = on.clock;
  DriveSession& session = on.session;
  std::vector<int64_t> served;
  std::vector<bool> waiting;
  session.view.sleep = [&](int ms) { clock.ms += ms; };
  session.view.pump = [&] {
    served.push_back(clock.ms - 1000);
    waiting.push_back(session.ServingWhileWaiting());
    clock.ms += 3;
  };
  EXPECT_EQ(session.PauseMs(20, EndsOn::Nothing), WaitEnd::Time);
  EXPECT_EQ(clock.ms - 1000, 20);
  session.ServeWindow();
  EXPECT_EQ(served, (std::vector<int64_t>{0, 10, 20}));
  EXPECT_EQ(waiting, (std::vector<bool>{true, true, false}));
  EXPECT_FALSE(session.ServingWhileWaiting());
}

// Each operation's deadline is its own: one nested in it (a reader inside read all) neither sees
// the outer one's nor leaves its own behind.
TEST(RunningOperationTest, EachOperationHasItsOwnDeadline) {
  OnMovedClock on;
  MovedClock& clock = on.clock;
  DriveSession& session = on.session;
  RunningOperation& op = session.operation;
  {
    DriveOperation outer(session);
    op.arm(clock.ms, 100);
    {
      DriveOperation nested(session);
      clock.ms += 150;  // past the outer deadline
      EXPECT_FALSE(op.timedOut(clock.ms));
      op.arm(clock.ms, 1000);
      clock.ms += 500;
      EXPECT_FALSE(op.timedOut(clock.ms));
    }
    EXPECT_TRUE(op.timedOut(clock.ms));  // the outer's deadline is back, and long passed
    op.disarm();
    op.TransferTimeout = false;
    {
      DriveOperation nested(session);
      op.arm(clock.ms, 10);
    }
    clock.ms += 5000;
    EXPECT_FALSE(op.timedOut(clock.ms));  // the nested one's deadline went with it
  }
}

// The cancel holds until the outermost operation ends; then it is cleared and the window hears
// once that every operation has ended. A transfer runs until the outermost transfer ends (read
// all goes on after the readers it runs).
TEST(RunningOperationTest, TheOutermostEndClearsTheCancelAndTellsTheWindowOnce) {
  OnMovedClock on;
  DriveSession& session = on.session;
  int ended = 0;
  session.view.operationsEnded = [&] { ++ended; };
  RunningOperation& op = session.operation;
  {
    DriveOperation outer(session, OperationKind::Transfer);
    {
      DriveOperation nested(session, OperationKind::Transfer);
      op.cancel();
      EXPECT_EQ(session.RunningOperations(), 2);
    }
    EXPECT_TRUE(op.transferRunning());
    EXPECT_TRUE(op.cancelled());
    EXPECT_EQ(ended, 0);
  }
  EXPECT_FALSE(op.transferRunning());
  EXPECT_FALSE(op.cancelled());
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(session.RunningOperations(), 0);
}

}  // namespace
}  // namespace vesk
