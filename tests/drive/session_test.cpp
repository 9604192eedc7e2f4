// The session's polls and single telegram on the simulator in process, with no window: the
// telegrams they send, the snapshots they decode and hand on, how they stop, how a failed
// exchange ends them, and the status monitor started inside a running DCP query.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/drive_rules.h"
#include "drive/drive_session.h"
#include "drive/session.h"
#include "fixtures/sim_link.h"
#include "link/wait.h"
#include "model/global.h"

namespace vesk {
namespace {

using sim::DriveSim;
using sim::FaultKind;
using test::SimLink;

struct SessionTest : ::testing::Test {
  DriveSim sim;
  SimLink link{sim};
  DriveSession& session = link.session();
  std::vector<std::string> errors;
  void SetUp() override {
    session.view.sleep = [this](int ms) { sim.advanceMs(ms); };
    session.view.showError = [this](const std::string& t) { errors.push_back(t); };
    session.OpenSerialPort();
  }
  // Defined and held at VALUE: a live value of the drive stays there too.
  void set(uint16_t number, int64_t value) {
    sim.define(number, 0, value, -2147483647, 2147483647, false);
    sim.setValue(number, 0, value);
  }
  std::vector<uint16_t> received() const {
    std::vector<uint16_t> n;
    for (const auto& r : sim.requests()) n.push_back(r.number);
    return n;
  }
};

TEST_F(SessionTest, StatusMonitorReadsItsScalesThenCyclesAndDecodes) {
  set(451, 2500);   // rated power: the current meter up to 30 A, no decimals
  set(124, 1250);   // 12.50 A
  set(416, 1800);   // 180 %
  set(kPnuMaxSpeed, 1600);
  set(kPnuInputs, 0xA4);  // the enable input (bit 0) is the simulator's own
  set(3441, 0x3C);
  set(1660, 0x5);   // input 9 and output 8 on, input 8 off
  set(1614, 734);
  set(3458, -1220);
  set(kPnuStatus, static_cast<int32_t>(0x80000003u));  // the transfer and ring bits are its own too
  for (const bool statusWord : {true, false}) {
    SCOPED_TRACE(statusWord);
    sim.clearRequests();
    StatusMonitor monitor(session);
    ASSERT_TRUE(monitor.identify());
    monitor.includeStatusWord(statusWord);
    StatusScales scales;
    ASSERT_TRUE(monitor.readScales(scales));
    EXPECT_EQ(scales.read, 4);
    EXPECT_EQ(scales.currentMax, 30);
    EXPECT_EQ(scales.currentPlaces, 0);
    EXPECT_DOUBLE_EQ(scales.ratedCurrent, 12.5);
    EXPECT_DOUBLE_EQ(scales.overloadCurrent, 22.5);
    EXPECT_EQ(scales.speedLimit, 1600);
    std::vector<StatusSnapshot> seen(7);
    for (int k = 0; k < 7; ++k) {
      StatusSnapshot s;
      ASSERT_TRUE(monitor.next(s));
      if (k < 6) seen[static_cast<size_t>(k)] = s;
    }
    std::vector<uint16_t> cycle = {kPnuInputs, 3441, 1660, 1614, 3458};
    if (statusWord) cycle.push_back(kPnuStatus);
    std::vector<uint16_t> expected = {1990, 451, 124, 416, kPnuMaxSpeed};
    expected.insert(expected.end(), cycle.begin(), cycle.end());
    expected.push_back(kPnuInputs);
    if (!statusWord) expected.push_back(3441);
    EXPECT_EQ(received(), expected);

    const std::array<bool, 10> inputs = {false, false, true, false, false, true, false, true, false, false};
    EXPECT_EQ(seen[0].step, StatusSnapshot::Inputs);
    EXPECT_EQ(seen[0].inputs, inputs);
    const std::array<bool, 10> outputs = {false, false, true, true, true, true, false, false, false, false};
    EXPECT_EQ(seen[1].outputs, outputs);
    EXPECT_TRUE(seen[2].inputs[9]);
    EXPECT_FALSE(seen[2].inputs[8]);
    EXPECT_TRUE(seen[2].outputs[8]);
    EXPECT_DOUBLE_EQ(seen[3].current, 7.34);
    EXPECT_DOUBLE_EQ(seen[4].speed, -12.2);
    if (statusWord) {
      EXPECT_EQ(seen[5].step, StatusSnapshot::StatusWord);
      EXPECT_TRUE(seen[5].statusBits[0] && seen[5].statusBits[1] && seen[5].statusBits[31]);
      EXPECT_FALSE(seen[5].statusBits[2] || seen[5].statusBits[8] || seen[5].statusBits[30]);
      const std::array<bool, 7> states = {false, false, true, false, false, false, false};  // state 3
      EXPECT_EQ(seen[5].states, states);
    } else {
      EXPECT_EQ(seen[5].step, StatusSnapshot::Inputs);  // the cycle wraps after the speed
    }
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(SessionTest, DcpQueryAlternatesItsTwoWordsAndDecodes) {
  set(1973, static_cast<int32_t>(0x81123402u));  // byte 4 0x81, DB1 0x12, DB2 0x34, byte 1 0x02
  set(1974, static_cast<int32_t>(0x400001FEu));  // status bits 8 and 30, status byte 0xFE
  DcpQuery query(session);
  DcpSnapshot commands, status, again;
  ASSERT_TRUE(query.next(commands));
  ASSERT_TRUE(query.next(status));
  ASSERT_TRUE(query.next(again));
  EXPECT_EQ(received(), (std::vector<uint16_t>{1973, 1974, 1973}));
  EXPECT_EQ(commands.step, DcpSnapshot::Commands);
  EXPECT_EQ(again.step, DcpSnapshot::Commands);
  std::array<bool, 16> cmd{};
  cmd[1] = cmd[8] = cmd[15] = true;
  EXPECT_EQ(commands.commands, cmd);
  EXPECT_EQ(commands.db1, 0x12u);
  EXPECT_EQ(commands.db2, 0x34u);
  EXPECT_EQ(commands.distance, 0x12u * 256 + 0x34u);
  EXPECT_EQ(status.step, DcpSnapshot::Status);
  std::array<bool, 24> st{};
  st[0] = st[22] = true;
  EXPECT_EQ(status.status, st);
  EXPECT_EQ(status.statusByte, 0xFEu);
}

// A read that fails ends the poll with the message shown once; a start that fails reads no
// further scale.
TEST_F(SessionTest, AFailedReadIsShownAndEndsThePoll) {
  set(451, 900);
  set(124, 500);
  sim.addFault({.kind = FaultKind::NoAnswer, .param = 416, .times = 100});
  StatusMonitor monitor(session);
  StatusScales scales;
  EXPECT_FALSE(monitor.readScales(scales));
  EXPECT_EQ(scales.read, 2);
  EXPECT_EQ(scales.currentMax, 10);
  EXPECT_EQ(scales.currentPlaces, 1);
  EXPECT_TRUE(session.Link.BusyFlag);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], session.CommErrorMessage());

  errors.clear();
  sim.addFault({.kind = FaultKind::NoAnswer, .param = 1974, .times = 100});
  session.OpenSerialPort();
  DcpQuery query(session);
  DcpSnapshot s;
  EXPECT_TRUE(query.next(s));
  EXPECT_FALSE(query.next(s));
  EXPECT_EQ(errors.size(), 1u);
}

bool bit(uint32_t word, int k) { return ((word >> k) & 1u) != 0; }

// A run of each poll, with the window's side as a log of what it was handed.
struct PollRunTest : SessionTest {
  std::vector<std::string> log;
  std::vector<StatusSnapshot> statusShots;
  std::vector<DcpSnapshot> dcpShots;
  std::function<void()> onServe;  // a click the window handles when it is served
  int serves = 0;
  void SetUp() override {
    SessionTest::SetUp();
    session.view.pump = [this] {
      ++serves;
      if (onServe) onServe();
    };
    // The drive's own values of the cycle, so that the type text and scales answer too.
    for (const uint16_t n : {uint16_t(451), uint16_t(124), uint16_t(416), kPnuMaxSpeed, kPnuInputs, uint16_t(3441),
                             uint16_t(1660), uint16_t(1614), uint16_t(3458), kPnuStatus, uint16_t(1973), uint16_t(1974)})
      set(n, 0);
    sim.clearRequests();
  }
  StatusMonitorView monitorView(std::function<void(const StatusSnapshot&)> after = {}) {
    StatusMonitorView v;
    v.identified = [this](bool hyd) { log.push_back(hyd ? "identified hydraulic" : "identified"); };
    v.scaled = [this](const StatusScales& s) { log.push_back("scaled " + std::to_string(s.read)); };
    v.shown = [this, after](const StatusSnapshot& s) {
      log.push_back("status " + std::to_string(s.step));
      statusShots.push_back(s);
      if (after) after(s);
    };
    v.ended = [this](bool failed) {
      log.push_back(std::string("status ended") + (failed ? " failed" : ""));
      EXPECT_TRUE(!failed || !session.Link.Polling);  // a failure clears the flag before the window paints
    };
    return v;
  }
  PollView<DcpSnapshot> dcpView(std::function<void(const DcpSnapshot&)> after = {}) {
    PollView<DcpSnapshot> v;
    v.shown = [this, after](const DcpSnapshot& s) {
      log.push_back("dcp " + std::to_string(s.step));
      dcpShots.push_back(s);
      if (after) after(s);
    };
    v.ended = [this](bool failed) { log.push_back(std::string("dcp ended") + (failed ? " failed" : "")); };
    return v;
  }
  void runMonitor(bool statusWord, const StatusMonitorView& view) {
    session.Link.Polling = true;
    StatusMonitor(session).run(statusWord, view);
  }
  void runDcp(const PollView<DcpSnapshot>& view) {
    session.Link.DcpPolling = true;
    DcpQuery(session).run(view);
  }
};

// Each LED's bit, in patterns whose neighbouring bits differ and that read differently
// backwards, with their complements: a bit shown one place off shows in one of them.
TEST_F(PollRunTest, TheStatusMonitorHandsOnEveryBitInItsPlace) {
  struct Case { uint32_t in, out, more, status; int32_t current, speed; };
  // (Bits 8, 9 and 11 of the status word are the simulator's own handshakes: off in both.)
  const Case cases[] = {
      {0x2D, 0x4B, 0x1, 0xA5C31469u, 1234, -56789},
      {0xD2, 0xB4, 0x6, 0x5A3CE096u, -987, 4321},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    sim.clearRequests();
    log.clear();
    statusShots.clear();
    set(kPnuInputs, c.in);
    sim.setEnable(bit(c.in, 0));  // the drive's own enable input is bit 0
    set(3441, c.out);
    set(1660, c.more);
    set(kPnuStatus, static_cast<int32_t>(c.status));
    set(1614, c.current);
    set(3458, c.speed);
    ASSERT_EQ(static_cast<uint32_t>(sim.value(kPnuStatus)), c.status);
    // One whole cycle, then the flag drops inside the window's painting of its last snapshot.
    runMonitor(true, monitorView([this](const StatusSnapshot& s) {
      if (s.step == StatusSnapshot::StatusWord) session.Link.Polling = false;
    }));
    EXPECT_EQ(received(), (std::vector<uint16_t>{1990, 451, 124, 416, kPnuMaxSpeed, kPnuInputs, 3441, 1660, 1614, 3458,
                                                 kPnuStatus}));
    EXPECT_EQ(log, (std::vector<std::string>{"identified", "scaled 4", "status 1", "status 2", "status 3", "status 4",
                                             "status 5", "status 6", "status ended"}));
    ASSERT_EQ(statusShots.size(), 6u);
    for (int b = 0; b < 8; ++b) {
      EXPECT_EQ(statusShots[0].inputs[b], bit(c.in, b)) << "input " << b;
      EXPECT_EQ(statusShots[1].outputs[b], bit(c.out, b)) << "output " << b;
    }
    // 1660: bit 0 is input 10, bit 1 input 9, bit 2 output 9.
    EXPECT_EQ(statusShots[2].inputs[9], bit(c.more, 0));
    EXPECT_EQ(statusShots[2].inputs[8], bit(c.more, 1));
    EXPECT_EQ(statusShots[2].outputs[8], bit(c.more, 2));
    EXPECT_DOUBLE_EQ(statusShots[3].current, c.current / 100.0);
    EXPECT_DOUBLE_EQ(statusShots[4].speed, c.speed / 100.0);
    for (int k = 0; k < 32; ++k) EXPECT_EQ(statusShots[5].statusBits[k], bit(c.status, k)) << "status bit " << k;
    for (int s = 1; s <= 7; ++s) EXPECT_EQ(statusShots[5].states[s - 1], uint32_t(s) == (c.status & 7)) << "state " << s;
    EXPECT_FALSE(session.Link.Polling);
    EXPECT_EQ(session.RunningOperations(), 0);
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(PollRunTest, TheDcpQueryHandsOnEveryBitInItsPlace) {
  struct Case { uint32_t command, status; };
  const Case cases[] = {{0x71C80A2Du, 0x71962D5Au}, {0x8E37F5D2u, 0x8E69D2A5u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    sim.clearRequests();
    log.clear();
    dcpShots.clear();
    set(1973, static_cast<int32_t>(c.command));
    set(1974, static_cast<int32_t>(c.status));
    runDcp(dcpView([this](const DcpSnapshot&) {
      if (dcpShots.size() == 3) session.Link.DcpPolling = false;
    }));
    EXPECT_EQ(received(), (std::vector<uint16_t>{1973, 1974, 1973}));
    EXPECT_EQ(log, (std::vector<std::string>{"dcp 1", "dcp 2", "dcp 1", "dcp ended"}));
    ASSERT_EQ(dcpShots.size(), 3u);
    // Command byte 1 (bits 0..7), then byte 4 (bits 24..31); bits 16..23 and 8..15 are DB1 and DB2.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(dcpShots[0].commands[k], bit(c.command, k < 8 ? k : 16 + k)) << "command " << k;
    EXPECT_EQ(dcpShots[0].db1, (c.command >> 16) & 0xFF);
    EXPECT_EQ(dcpShots[0].db2, (c.command >> 8) & 0xFF);
    EXPECT_EQ(dcpShots[0].distance, ((c.command >> 16) & 0xFF) * 256 + ((c.command >> 8) & 0xFF));
    for (int k = 0; k < 24; ++k) EXPECT_EQ(dcpShots[1].status[k], bit(c.status, 8 + k)) << "status " << k;
    EXPECT_EQ(dcpShots[1].statusByte, c.status & 0xFF);
    EXPECT_FALSE(session.Link.DcpPolling);
  }
  EXPECT_TRUE(errors.empty());
}

// A stop click is handled where the window is served: while the line carries a request and
// after every telegram (a drive that answers at once leaves the exchange no other wait in which to
// serve it). The poll ends with the pass the click came in: a request on its way is answered
// and shown, no other goes out.
TEST_F(PollRunTest, AStopClickEndsThePollAfterItsPass) {
  for (const int stopAt : {1, 2, 3, 4}) {
    SCOPED_TRACE(stopAt);
    sim.clearRequests();
    log.clear();
    dcpShots.clear();
    int passes = 0;
    size_t sentAtClick = 0;
    onServe = [&] {
      ++passes;
      if (passes == stopAt) {
        sentAtClick = sim.requests().size();
        EXPECT_FALSE(session.TogglePoll(session.Link.DcpPolling, {}));
      }
    };
    runDcp(dcpView([&](const DcpSnapshot&) {
      // A stop never seen fails the test instead of hanging it.
      if (dcpShots.size() > 20) session.Link.DcpPolling = false;
    }));
    EXPECT_EQ(sentAtClick, static_cast<size_t>(stopAt + 1) / 2);  // on the line, after the answer, on the line...
    EXPECT_EQ(dcpShots.size(), sentAtClick);
    EXPECT_EQ(sim.requests().size(), sentAtClick);
    EXPECT_EQ(log.back(), "dcp ended");
  }
  // The status monitor is also served after its scales, before its first cycle.
  sim.clearRequests();
  log.clear();
  bool clicked = false;
  onServe = [&] {
    if (!clicked && log.size() == 2) {  // identified and scaled
      clicked = true;
      EXPECT_FALSE(session.TogglePoll(session.Link.Polling, {}));
    }
  };
  runMonitor(false, monitorView([&](const StatusSnapshot&) {
    if (statusShots.size() > 20) session.Link.Polling = false;
  }));
  EXPECT_TRUE(clicked);
  EXPECT_EQ(log, (std::vector<std::string>{"identified", "scaled 4", "status ended"}));
  EXPECT_EQ(sim.requests().size(), 5u);
}

// A failed telegram ends the poll with its message shown once: in the type read, in the scales
// (those read before it handed on) and in the cycle; the run flag is cleared.
TEST_F(PollRunTest, AFailedTelegramEndsThePollWithItsMessageOnce) {
  const struct { uint16_t failing; std::vector<std::string> log; size_t requests; } cases[] = {
      {1990, {"status ended failed"}, 2},
      {416, {"identified", "scaled 2", "status ended failed"}, 5},
      {1614, {"identified", "scaled 4", "status 1", "status 2", "status 3", "status ended failed"}, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    sim.clearFaults();
    sim.clearRequests();
    log.clear();
    errors.clear();
    serves = 0;
    int servesAtEnd = -1;
    sim.addFault({.kind = FaultKind::NoAnswer, .param = c.failing, .times = 0});
    StatusMonitorView view = monitorView();
    const auto ended = view.ended;
    view.ended = [&](bool failed) {
      ended(failed);
      servesAtEnd = serves;
    };
    runMonitor(true, view);
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(sim.requests().size(), c.requests);  // two tries of the failed one, then nothing
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], session.CommErrorMessage());
    EXPECT_FALSE(session.Link.Polling);
    EXPECT_EQ(serves, servesAtEnd + 1);  // the window is served once after the failed end
  }
  sim.clearFaults();
  sim.clearRequests();
  log.clear();
  errors.clear();
  sim.addFault({.kind = FaultKind::NoAnswer, .param = 1974, .times = 0});
  runDcp(dcpView());
  EXPECT_EQ(log, (std::vector<std::string>{"dcp 1", "dcp ended failed"}));
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_FALSE(session.Link.DcpPolling);
}

// The status monitor started from the window inside a running DCP query runs nested and ends
// on its own stop; meanwhile a start click on the DCP query (its loop further down the stack)
// only sets its flag again, and the query goes on once the monitor has ended.
TEST_F(PollRunTest, TheStatusMonitorRunsInsideARunningDcpQuery) {
  bool monitorStarted = false, dcpStopped = false, dcpStartRan = true;
  const StatusMonitorView monitor = monitorView([&](const StatusSnapshot&) {
    if (statusShots.size() < 2) return;
    EXPECT_FALSE(session.TogglePoll(session.Link.DcpPolling, {}));  // the query's stop click ...
    dcpStopped = !session.Link.DcpPolling;
    dcpStartRan = session.TogglePoll(session.Link.DcpPolling, {});  // ... and its start click again
    EXPECT_FALSE(session.TogglePoll(session.Link.Polling, {}));     // the monitor's stop
  });
  onServe = [&] {
    if (dcpShots.size() != 2 || monitorStarted) return;
    monitorStarted = true;
    if (session.TogglePoll(session.Link.Polling, {})) StatusMonitor(session).run(false, monitor);
  };
  runDcp(dcpView([&](const DcpSnapshot&) {
    if (dcpShots.size() == 4) session.Link.DcpPolling = false;
  }));
  EXPECT_TRUE(dcpStopped);
  EXPECT_FALSE(dcpStartRan);
  EXPECT_EQ(received(), (std::vector<uint16_t>{1973, 1974, 1990, 451, 124, 416, kPnuMaxSpeed, kPnuInputs, 3441, 1973,
                                               1974}));
  EXPECT_EQ(log, (std::vector<std::string>{"dcp 1", "dcp 2", "identified", "scaled 4", "status 1", "status 2",
                                           "status ended", "dcp 1", "dcp 2", "dcp ended"}));
  EXPECT_FALSE(session.Link.Polling || session.Link.DcpPolling);
  EXPECT_EQ(session.RunningOperations(), 0);
  EXPECT_TRUE(errors.empty());
}

// --- The single telegram ---

// The answer's byte 3 decides between text and number (from 0xEF on: a text) and names the
// result (answer code 2: written, 15: a text, any other: read); bytes 3 and 4 name the parameter.
TEST_F(SessionTest, StopEveryRunEndsTheOperationThePollsAndTheRecording) {
  session.Link.Polling = session.Link.DcpPolling = session.Link.MessungAktiv = true;
  session.StopEveryRun();
  EXPECT_TRUE(session.operation.cancelled());
  EXPECT_FALSE(session.Link.Polling);
  EXPECT_FALSE(session.Link.DcpPolling);
  EXPECT_FALSE(session.Link.MessungAktiv);
}

TEST(SingleAnswerTest, DecodesTheAnswerInRecvBuf) {
  const struct { uint8_t b3, b4, index; bool text; SingleAnswer::Result result; uint16_t number; } cases[] = {
      {0x10, 0x7B, 0, false, SingleAnswer::ValueRead, 0x07B},
      {0x27, 0x82, 3, false, SingleAnswer::ValueWritten, 0x782},
      {0xEE, 0x01, 255, false, SingleAnswer::ValueRead, 0xE01},
      {0xEF, 0x01, 1, true, SingleAnswer::ValueRead, 0xF01},
      {0xF6, 0x0A, 0, true, SingleAnswer::TextReceived, 0x60A},
      {0x1F, 0xFF, 0, false, SingleAnswer::ValueRead, 0xFFF},
  };
  DriveSim sim;
  SimLink link(sim);
  DriveSession& session = link.session();
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.b3));
    session.Link.RecvBuf.fill(0);
    const uint8_t frame[] = {kSTX, 14, 1, c.b3, c.b4, 0, c.index, 0xFF, 0xFE, 0xFD, 0xFC};
    std::copy(std::begin(frame), std::end(frame), session.Link.RecvBuf.begin());
    const SingleAnswer a = DecodeSingleAnswer({0, true, session.Link.RecvBuf});
    EXPECT_TRUE(a.answered);
    EXPECT_EQ(a.isText, c.text);
    EXPECT_EQ(a.result, c.result);
    EXPECT_EQ(a.number, c.number);
    EXPECT_EQ(a.index, c.index);
    if (c.text) {
      EXPECT_EQ(a.text, session.Link.AnswerText());
    } else {
      EXPECT_EQ(a.value, static_cast<int32_t>(0xFFFEFDFCu));
    }
  }
}

TEST_F(SessionTest, TheSingleTelegramSendsAndDecodesItsAnswer) {
  set(1922, 100);
  sim.define(1546, 2, 0, 0, 0, true);
  sim.setText(1546, 2, "RX745");
  const struct {
    SingleRequest request;
    bool answered;
    bool text;
    SingleAnswer::Result result;
    int32_t value;
  } cases[] = {
      {{1, 1922, 0, 750}, true, false, SingleAnswer::ValueWritten, 750},
      {{0, 1922, 0, 0}, true, false, SingleAnswer::ValueRead, 750},
      {{3, 1546, 2, 0}, true, true, SingleAnswer::TextReceived, 0},
      {{0, 4000, 0xFF, 0}, false, false, SingleAnswer::ValueRead, 0},  // unknown: an error answer
  };
  const uint8_t codes[] = {1, 2, 13, 15};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.number);
    sim.clearRequests();
    errors.clear();
    std::vector<std::string> steps;
    SingleAnswer got;
    session.view.pump = [&] { steps.push_back("served"); };
    session.SendSingleTelegram(
        c.request, [&] { steps.push_back("sending " + std::to_string(sim.requests().size())); },
        [&](const SingleAnswer& a) {
          steps.push_back("answered " + std::to_string(errors.size()));
          got = a;
        });
    // The window shows the sending before the telegram goes out, is served while the line
    // carries it (each try), and shows the answer before it is served again; a failure it shows
    // before its message.
    std::vector<std::string> expected = {"sending 0", "served"};
    expected.insert(expected.end(), sim.requests().size(), "served");
    expected.push_back("answered 0");
    if (c.answered) expected.push_back("served");
    EXPECT_EQ(steps, expected);
    ASSERT_FALSE(sim.requests().empty());
    const sim::Request& r = sim.requests().back();
    EXPECT_EQ(r.code, codes[c.request.command]);
    EXPECT_EQ(r.number, c.request.number);
    EXPECT_EQ(r.index, c.request.index);
    EXPECT_EQ(r.value, c.request.value);
    EXPECT_EQ(got.answered, c.answered);
    EXPECT_EQ(errors.size(), c.answered ? 0u : 1u);
    EXPECT_EQ(session.RunningOperations(), 0);
    if (!c.answered) continue;
    EXPECT_EQ(got.isText, c.text);
    EXPECT_EQ(got.result, c.result);
    EXPECT_EQ(got.number, c.request.number);
    EXPECT_EQ(got.index, c.request.index);
    if (c.text) {
      EXPECT_EQ(got.text, "RX745");
    } else {
      EXPECT_EQ(got.value, c.value);
    }
  }
}

}  // namespace
}  // namespace vesk
