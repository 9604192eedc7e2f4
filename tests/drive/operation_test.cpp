// The drive session's link and the running operation: which waits its cancel ends, whose deadline
// counts, and what the end of the outermost operation clears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drive/drive_session.h"
#include "drive/reset.h"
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

// The program's session owns the link the exchange uses; a session a test holds takes its place
// for its length and then gives it back.
TEST(DriveSessionTest, OwnsTheProgramsLinkAndAHeldOneTakesItsPlace) {
  ResetGlobals();
  EXPECT_EQ(&Drive(), &DriveSession::Program().link());
  {
    DriveSession own;
    EXPECT_EQ(&Drive(), &own.link());
    DriveSim s;
    test::SimLink link(s);
    BuildSendTelegram(kCmdReadPara, 1, 1920, 0, 0);
    Transfer();
    EXPECT_FALSE(Link.BusyFlag);
    EXPECT_EQ(AnswerPWE(), s.value(1920));
    EXPECT_EQ(own.link().serial, &link.line());  // the held session's line carried it
    EXPECT_EQ(DriveSession::Program().link().serial, &DriveSession::Program().link().SerCom);
  }
  EXPECT_EQ(&Drive(), &DriveSession::Program().link());
}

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
    ResetGlobals();
    MovedClock clock;
    SetClock(&clock);
    RunningOperation& op = Drive().operation;
    {
      DriveOperation outer;
      if (c.event == CancelBeforeTheTry) op.cancel();
      op.beginTry();
      op.takeLine();
      int served = 0;
      Drive().view.sleep = [&](int ms) { clock.ms += ms; };
      Drive().view.pump = [&] {
        if (++served != 2) return;
        if (c.event == Cancel) op.cancel();
        if (c.event == NestedUse) {
          DriveOperation nested;
          op.takeLine();
        }
      };
      const int64_t start = clock.ms;
      const WaitEnd end = PauseMs(1000, c.ends);
      EXPECT_EQ(end, c.stopped ? WaitEnd::Stopped : WaitEnd::Time);
      if (c.stopped) EXPECT_LE(clock.ms - start, 2 * 10);  // the slice it came in, no more
      else EXPECT_GE(clock.ms - start, 999);
    }
    SetClock(nullptr);
  }
  ResetGlobals();
}

// A pause serves the window at the start of each slice and sleeps the rest, so the window's work
// (here 3 ms a serve) is done within the pause instead of lengthening it; the window knows that it
// is served from a wait, and not when served between two.
TEST(RunningOperationTest, APauseServesTheWindowWithinItsTime) {
  ResetGlobals();
  MovedClock clock;
  SetClock(&clock);
  std::vector<int64_t> served;
  std::vector<bool> waiting;
  Drive().view.sleep = [&](int ms) { clock.ms += ms; };
  Drive().view.pump = [&] {
    served.push_back(clock.ms - 1000);
    waiting.push_back(ServingWhileWaiting());
    clock.ms += 3;
  };
  EXPECT_EQ(PauseMs(20, EndsOn::Nothing), WaitEnd::Time);
  EXPECT_EQ(clock.ms - 1000, 20);
  ServeWindow();
  EXPECT_EQ(served, (std::vector<int64_t>{0, 10, 20}));
  EXPECT_EQ(waiting, (std::vector<bool>{true, true, false}));
  EXPECT_FALSE(ServingWhileWaiting());
  SetClock(nullptr);
  ResetGlobals();
}

// Each operation's deadline is its own: one nested in it (a reader inside read all) neither sees
// the outer one's nor leaves its own behind.
TEST(RunningOperationTest, EachOperationHasItsOwnDeadline) {
  ResetGlobals();
  MovedClock clock;
  SetClock(&clock);
  RunningOperation& op = Drive().operation;
  {
    DriveOperation outer;
    op.arm(100);
    {
      DriveOperation nested;
      clock.ms += 150;  // past the outer deadline
      EXPECT_FALSE(op.timedOut());
      op.arm(1000);
      clock.ms += 500;
      EXPECT_FALSE(op.timedOut());
    }
    EXPECT_TRUE(op.timedOut());  // the outer's deadline is back, and long passed
    op.disarm();
    Link.TransferTimeout = false;
    {
      DriveOperation nested;
      op.arm(10);
    }
    clock.ms += 5000;
    EXPECT_FALSE(op.timedOut());  // the nested one's deadline went with it
  }
  SetClock(nullptr);
  ResetGlobals();
}

// The cancel holds until the outermost operation ends; then it is cleared and the window hears
// once that every operation has ended. A transfer runs until the outermost transfer ends (read
// all goes on after the readers it runs).
TEST(RunningOperationTest, TheOutermostEndClearsTheCancelAndTellsTheWindowOnce) {
  ResetGlobals();
  int ended = 0;
  Drive().view.operationsEnded = [&] { ++ended; };
  RunningOperation& op = Drive().operation;
  {
    DriveOperation outer(OperationKind::Transfer);
    {
      DriveOperation nested(OperationKind::Transfer);
      op.cancel();
      EXPECT_EQ(RunningOperations(), 2);
    }
    EXPECT_TRUE(op.transferRunning());
    EXPECT_TRUE(op.cancelled());
    EXPECT_EQ(ended, 0);
  }
  EXPECT_FALSE(op.transferRunning());
  EXPECT_FALSE(op.cancelled());
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(RunningOperations(), 0);
  ResetGlobals();
}

}  // namespace
}  // namespace vesk
