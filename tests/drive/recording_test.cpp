// The recording as an operation of the drive session, on the simulator in process and with no
// window: the samples it stores (slot, channel, value, time) over the serial line and the USB
// adapter, what it hands the window, its stop, a drive that stops answering and a dead line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "drive/recording.h"
#include "fixtures/sim_link.h"
#include "fixtures/temp_dir.h"
#include "model/language.h"
#include "monitor/recorder.h"

namespace vesk {
namespace {

using sim::DriveSim;
using sim::FaultKind;
using test::SimLink;
using test::TempDir;

struct Channel {
  int k;
  int32_t pnum;
  int32_t divisor;
  uint8_t flag = 0;
  uint8_t bit = 0;
};

void activate(const Channel& c) {
  TKanal& ch = CfgRec.CH[static_cast<size_t>(c.k)];
  ch.Aktiv = true;
  ch.PNum = c.pnum;
  ch.Adresse = 1;
  ch.Divisor = c.divisor;
  ch.Flag = c.flag;
  ch.Bit = c.bit;
}

// The USB adapter: an output report reaches the drive, whose answer comes back as an input
// report when the window is served.
struct FakeAdapter : UsbReportPort {
  DriveSim* sim = nullptr;
  DriveSession* session = nullptr;  // whose exchange the answers reach
  bool failWrite = false;
  std::vector<uint8_t> lastReport;
  std::vector<uint8_t> pending;
  int outputReportLength() const override { return 33; }
  bool writeReport(const uint8_t* report, int length) override {
    lastReport.assign(report, report + length);
    if (failWrite) return false;
    pending = sim::UsbInputReport(sim->handle(report + 2, report[1]), 0, 65);
    return true;
  }
  void deliver() {
    if (pending.empty()) return;
    const auto r = std::move(pending);
    pending.clear();
    session->HidDataReceived(r.data() + 1, static_cast<int>(r.size()) - 1);
  }
};

// Stands in for the window: each pass's snapshot is kept, moves the drive's clock on by a step
// and may stop the recording; a serve of the window takes the adapter's answer in.
class RecordingTest : public ::testing::Test {
 protected:
  RecordingTest() : link(sim) {
    fresh();
    adapter.sim = &sim;
    adapter.session = &session;
    session.view.sleep = [this](int ms) { sim.advanceMs(ms); };
    session.view.pump = [this] {
      if (session.Link.UsbMode) adapter.deliver();
      if (whileServed) whileServed();
    };
  }
  ~RecordingTest() override { session.usb = nullptr; }

  // No channel, the serial line, nothing recorded or asked yet.
  void fresh() {
    for (TKanal& ch : CfgRec.CH) ch = TKanal{};
    CfgRec.Port = 0;  // no real port is opened by the start
    session.usb = nullptr;
    session.Link.UsbMode = false;
    Recorder.DatenVorhanden = false;
    sim.clearRequests();
    shown.clear();
    passes = 0;
  }
  void useUsb() {
    session.usb = &adapter;
    session.Link.UsbMode = true;
  }
  // Holds parameter NUMBER at VALUE (live values of the drive too).
  void hold(uint16_t number, int64_t value) {
    sim.define(number, 0, value, -2147483647, 2147483647, false);
    sim.setValue(number, 0, value);
  }
  RecordingEnd record() {
    EXPECT_TRUE(recording.start());
    return recording.run(Samples, [this](const RecordingSnapshot& s) {
      shown.push_back(s);
      if (s.answerAwaited) return;  // the adapter's answer is on its way: no pass has ended
      ++passes;
      if (onPass) onPass();
      sim.advanceMs(stepMs);
      if ((stopAfterPasses > 0 && passes >= stopAfterPasses) ||
          (stopAtRequests > 0 && sim.requests().size() >= stopAtRequests))
        recording.stop();
    });
  }
  std::vector<int> kanals() const {
    std::vector<int> k;
    for (const TMessPunkt& p : Samples.items()) k.push_back(p.Kanal);
    return k;
  }
  std::vector<uint16_t> requested() const {
    std::vector<uint16_t> n;
    for (const sim::Request& r : sim.requests()) n.push_back(r.number);
    return n;
  }
  // The distinct notices in the order they were shown, from the first snapshot on.
  std::vector<std::string> notices() const {
    std::vector<std::string> seen;
    for (const RecordingSnapshot& s : shown)
      if (seen.empty() || seen.back() != s.noAnswer) seen.push_back(s.noAnswer);
    return seen;
  }

  DriveSim sim;
  SimLink link;
  DriveSession& session = link.session();
  FakeAdapter adapter;
  Recording& recording = session.recording;
  std::vector<RecordingSnapshot> shown;
  std::function<void()> onPass;       // at the end of each pass, before the window is served
  std::function<void()> whileServed;  // while the window is served
  int passes = 0;
  int stopAfterPasses = 0;
  size_t stopAtRequests = 0;
  int64_t stepMs = 100;
};

// Which sample lands where: the first pass stores one answer per slot for every channel of the
// slot; the loop stores the previous slot's answer, its first store taking over the first
// pass's newest node. Channels that name one parameter share its slot, its telegram and the
// divisor of the first of them.
TEST_F(RecordingTest, SamplesLandInTheirSlotsAndChannels) {
  struct Case {
    const char* name;
    std::vector<Channel> channels;
    std::map<uint16_t, int64_t> drive;
    size_t requests;                       // stopped after the pass that sent this many
    std::vector<uint16_t> sent;            // the parameters of the telegrams, in order
    std::vector<int> kanals;               // of the stored samples, in order
    std::map<int, double> values;          // every sample of a channel
    std::map<int, std::string> readouts;
  };
  const Case cases[] = {
      {"one channel",
       {{1, 1612, 10, 0x10}},
       {{1612, 5604}},
       5,
       {1612, 1612, 1612, 1612, 1612},
       {1, 1, 1, 1},
       {{1, 560.4}},
       {{1, "   560.4"}}},
      {"a channel without a divisor stores the raw value",
       {{2, 1614, 0}},
       {{1614, 734}},
       2,
       {1614, 1614},
       {2},
       {{2, 734}},
       {{2, "     734"}}},
      // Slots: 1612 for channels 1, 3 and 8; 1614 for 2; 3440 for 5 and 6.
      {"shared slots",
       {{1, 1612, 10, 0x10}, {2, 1614, 100, 0x20}, {3, 1612, 1}, {5, 3440, 1, 0, 3}, {6, 3440, 1, 0, 4},
        {8, 1612, 1, 0, 5}},
       {{1612, 5600}, {1614, 1234}, {3440, 0x04}},
       7,
       {1612, 1614, 3440, 1612, 1614, 3440, 1612},
       {1, 3, 8, 2, 5, 5, 6, 1, 3, 8, 2, 5, 6},
       {{1, 560}, {2, 12.34}, {3, 560}, {5, 4}, {6, 4}, {8, 560}},
       {{1, "   560.0"}, {2, "   12.34"}, {3, "     560"}, {5, "ON"}, {6, "OFF"}, {8, "ON"}}},
      // The slots follow the channels' order, not the order they were chosen in; the loop's first
      // store takes over the first pass's newest node (channel 7's) for channel 4.
      {"slots in channel order",
       {{4, 3458, 1}, {5, 1660, 1, 0, 1}, {7, 3458, 1, 0, 2}, {2, 1660, 1}},
       {{3458, 2}, {1660, 5}},
       4,
       {1660, 3458, 1660, 3458},
       {2, 5, 4, 4, 7, 2, 5},
       {{2, 5}, {4, 2}, {5, 5}, {7, 2}},
       {{2, "       5"}, {4, "       2"}, {5, "ON"}, {7, "ON"}}},
  };
  for (const bool usb : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (usb ? " over USB" : " over the serial line"));
      fresh();
      if (usb) useUsb();
      for (const Channel& ch : c.channels) activate(ch);
      for (const auto& [number, value] : c.drive) hold(number, value);
      stopAtRequests = c.requests;
      EXPECT_EQ(record(), RecordingEnd::Stopped);
      EXPECT_EQ(requested(), c.sent);
      EXPECT_EQ(kanals(), c.kanals);
      for (const TMessPunkt& p : Samples.items()) EXPECT_DOUBLE_EQ(p.Value, c.values.at(p.Kanal)) << int(p.Kanal);
      EXPECT_EQ(session.recording.NodeCount, static_cast<int64_t>(c.kanals.size()));
      EXPECT_TRUE(Recorder.DatenVorhanden);
      const RecordingSnapshot& last = recording.snapshot();
      for (int k = 1; k <= 8; ++k) {
        const auto readout = c.readouts.find(k);
        EXPECT_EQ(last.readouts[static_cast<size_t>(k)], readout == c.readouts.end() ? "" : readout->second) << k;
        EXPECT_EQ(last.traced[static_cast<size_t>(k)], readout != c.readouts.end()) << k;
      }
      EXPECT_EQ(last.nodeCount, session.recording.NodeCount);
      EXPECT_TRUE(recording.gaps().empty());
    }
  }
}

// A sample's time is when its answer came in; the first loop pass re-uses the first pass's node.
TEST_F(RecordingTest, SamplesAreTimedByTheirAnswers) {
  activate({1, 1612, 10});
  stepMs = 250;
  stopAfterPasses = 4;
  record();
  std::vector<double> times;
  for (const TMessPunkt& p : Samples.items()) times.push_back(p.Time);
  EXPECT_EQ(times, (std::vector<double>{0, 0, 0.25, 0.5}));
}

// A digital channel's read-out follows its bit in the newest sample.
TEST_F(RecordingTest, DigitalReadOutFollowsItsBit) {
  activate({6, 3440, 1, 0, 2});
  hold(3440, 0);
  std::vector<std::string> readouts;
  onPass = [&] {
    readouts.push_back(recording.snapshot().readouts[6]);
    sim.setValue(3440, 0, 0x02);
  };
  stopAfterPasses = 3;
  record();
  // The bit set at the first serve shows in the sample stored in the third pass.
  EXPECT_EQ(readouts, (std::vector<std::string>{"OFF", "OFF", "ON"}));
  std::vector<double> values;
  for (const TMessPunkt& p : Samples.items()) values.push_back(p.Value);
  EXPECT_EQ(values, (std::vector<double>{0, 0, 2}));
}

// The stop ends the recording after its pass; until its loop has returned, no other starts.
TEST_F(RecordingTest, StopEndsTheLoopAndNoRecordingStartsInsideIt) {
  activate({1, 1612, 1});
  bool startedInside = true, runningInside = false;
  size_t requestsAtStop = 0;
  onPass = [&] {
    if (passes != 3) return;
    recording.stop();
    requestsAtStop = sim.requests().size();
    runningInside = recording.running();
    startedInside = recording.start();  // a second click on the start button meanwhile
  };
  stopAfterPasses = 10;  // should a second recording have started after all
  EXPECT_EQ(record(), RecordingEnd::Stopped);
  EXPECT_TRUE(runningInside);
  EXPECT_FALSE(startedInside);
  EXPECT_FALSE(session.Link.MessungAktiv);
  EXPECT_FALSE(recording.running());
  EXPECT_EQ(sim.requests().size(), requestsAtStop);
  EXPECT_EQ(passes, 3);
  // Once it has returned, a recording starts again.
  EXPECT_TRUE(recording.start());
  recording.stop();
}

// Cleared otherwise than by the stop (the window closing), the loop ends as well and says so.
TEST_F(RecordingTest, ClearedFlagEndsTheLoop) {
  activate({1, 1612, 1});
  onPass = [&] {
    if (passes == 2) session.Link.MessungAktiv = false;
  };
  EXPECT_EQ(record(), RecordingEnd::Ended);
  EXPECT_EQ(passes, 2);
}

// A drive that stops answering: no sample is made up for the failed answers, the window is
// told once why (the notice stays while the answers fail), and that it answers again; the
// traces break at the last answer before the silence.
TEST_F(RecordingTest, SilentDriveStoresNothingAndSaysSoOnce) {
  activate({1, 1612, 1});
  onPass = [&] {
    if (passes == 2) sim.addFault({.kind = FaultKind::NoAnswer, .times = 3});
  };
  stopAfterPasses = 7;
  record();
  // Answers at 0 (first pass, its node re-used by the loop), 0 and 0.1; then three answers
  // fail, each after the answer time-out; then one more comes.
  std::vector<double> times;
  for (const TMessPunkt& p : Samples.items()) times.push_back(p.Time);
  ASSERT_EQ(times.size(), 4u) << ::testing::PrintToString(times);
  EXPECT_DOUBLE_EQ(times[2], 0.1);
  EXPECT_GT(times[3], 0.1 + 3 * CfgRec.Timeout / 1000.0);
  for (const TMessPunkt& p : Samples.items()) EXPECT_GT(p.Value, 500);  // no made-up zero among them
  session.Link.CommStatus = kCommTimeout;
  EXPECT_EQ(notices(), (std::vector<std::string>{"", session.CommErrorMessage() + "\r" + Texts(267) + "  1612", ""}));
  EXPECT_EQ(recording.gaps(), (std::vector<double>{0.1}));
}

// Not even the first pass answers: nothing is stored, and nothing counts as recorded.
TEST_F(RecordingTest, DriveThatNeverAnswers) {
  activate({1, 1612, 1});
  activate({5, 3440, 1, 0, 2});
  sim.addFault({.kind = FaultKind::NoAnswer, .times = 0});
  stopAfterPasses = 3;
  record();
  EXPECT_TRUE(Samples.empty());
  EXPECT_EQ(recording.snapshot().traced, (std::array<bool, 9>{}));
  EXPECT_NE(recording.snapshot().noAnswer.find(Texts(253)), std::string::npos);
  session.Link.CommStatus = kCommTimeout;
  // From the first pass on, once, naming the first recorded parameter that failed.
  EXPECT_EQ(notices(), (std::vector<std::string>{session.CommErrorMessage() + "\r" + Texts(267) + "  1612"}));
  EXPECT_FALSE(Recorder.DatenVorhanden);
}

// The drive refuses a recorded parameter: the notice names that parameter, not the one of
// whatever request another operation left behind.
TEST_F(RecordingTest, AnErrorAnswerNamesTheRecordedParameter) {
  activate({1, 1612, 1});
  session.Link.BuildSendTelegram(kCmdReadPara, 1, 0, 0, 0);  // left by another operation
  sim.addFault({.kind = FaultKind::ErrorAnswer, .param = 1612, .times = 0});
  stopAfterPasses = 2;
  record();
  ASSERT_FALSE(notices().empty());
  const std::string n = notices().back();
  ASSERT_GE(n.size(), 6u);
  EXPECT_EQ(n.substr(n.size() - 6), "  1612") << n;
  EXPECT_EQ(n.find("  0"), std::string::npos) << n;
}

// Nothing can come over a line that is gone: the recording ends at its first failed answer,
// without waiting out a time-out per pass, and says why.
TEST_F(RecordingTest, DeadLineEndsTheRecordingAtOnce) {
  struct Case {
    const char* name;
    int text;  // of the notice
    std::function<void()> kill;
  };
  const Case cases[] = {
      // The COM port itself, which cannot be opened on a port that does not exist.
      {"the port cannot be opened", 460, [this] { session.serial = &session.SerCom; }},
      {"the drive hangs up", 550, [this] { sim.addFault({.kind = FaultKind::HangUp}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteTransport* line = session.serial;
    fresh();
    activate({1, 1612, 1});
    onPass = [&] {
      if (passes == 2) c.kill();
    };
    stopAfterPasses = 1000;
    const int64_t from = sim.nowMs();
    EXPECT_EQ(record(), RecordingEnd::LineGone);
    session.serial = line;
    EXPECT_FALSE(session.Link.MessungAktiv);
    EXPECT_LE(passes, 3);
    EXPECT_LT(sim.nowMs() - from, 2 * CfgRec.Timeout);
    EXPECT_NE(recording.snapshot().noAnswer.find(Texts(c.text)), std::string::npos) << recording.snapshot().noAnswer;
  }
}

// The window stood still in a serve (a dialog held it up): the traces break there.
TEST_F(RecordingTest, APauseOfTheWindowBreaksTheTraces) {
  activate({1, 1612, 1});
  bool pause = false;
  onPass = [&] { pause = passes == 3; };
  whileServed = [&] {
    if (pause) sim.advanceMs(300);  // as a modal dialog would hold it up
    pause = false;
  };
  stopAfterPasses = 5;
  record();
  ASSERT_GE(Samples.size(), 3u);
  // Stored by then: the first pass's node and the loop's first two samples, at 0, 0 and 0.1 s;
  // the answer of 0.2 s came in before the pause and is stored after it. The traces break
  // after that newest answer, not between it and the sample before.
  EXPECT_EQ(recording.gaps(), (std::vector<double>{0.2}));
  for (const TMessPunkt& p : Samples.items()) EXPECT_TRUE(p.Time <= 0.2 + 1e-9 || p.Time >= 0.5 - 1e-9) << p.Time;
  EXPECT_GT(recording.snapshot().changes, 0u);
  // The gaps stay for the chart drawn after the stop, until forgotten.
  recording.forgetGaps();
  EXPECT_TRUE(recording.gaps().empty());
}

TEST_F(RecordingTest, TraceHasOneLinePairPerTelegram) {
  TempDir dir;
  session.DumpOn = true;
  session.DumpFile = std::fopen(dir.file("Dump.txt").c_str(), "wb");
  activate({1, 1612, 1});
  onPass = [&] {
    if (passes == 2) sim.addFault({.kind = FaultKind::NoAnswer});
  };
  stopAfterPasses = 3;
  record();
  std::fflush(session.DumpFile);
  const std::string t = dir.read("Dump.txt");
  auto count = [&](const std::string& part) {
    int n = 0;
    for (size_t p = t.find(part); p != std::string::npos; p = t.find(part, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("\r\nPC  -> "), 4);
  EXPECT_EQ(count("<- QZV "), 4);  // the failed answer too
  EXPECT_NE(t.find(": 02; 0E; 81; 16; 4C; 00; 00; 00; 00; 00; 00; 00; 00; 00; 00; D7; P1612 Read_Para\r\n"),
            std::string::npos)
      << t;
  EXPECT_NE(t.find(": 00; 00;\r\n"), std::string::npos) << t;  // nothing came: the cleared buffer
}

TEST_F(RecordingTest, LiveWindowMovesTenSecondsPerPassAtMost) {
  activate({1, 1612, 1});
  stepMs = 7000;
  stopAfterPasses = 6;
  record();
  // Stored times 0, 0, 7, 14, 21, 28 s: the window follows one step of 10 s per pass.
  std::vector<int> windows;
  for (const RecordingSnapshot& s : shown)
    if (windows.empty() || windows.back() != s.window) windows.push_back(s.window);
  EXPECT_EQ(windows, (std::vector<int>{10, 20, 30}));
}

// On the serial line the window is served while the drive answers the request just sent, so
// its drawing costs the recording nothing; a drawing that takes longer than the answer does not
// move the sample's time: each sample is stamped when its answer came, not when it was read.
TEST_F(RecordingTest, EachSampleIsStampedWhenItsAnswerCameWhileTheWindowDrew) {
  activate({1, 1612, 1});
  constexpr int64_t kAnswerMs = 7;  // each answer comes this long after its request
  sim.addFault({.kind = FaultKind::Late, .times = 0, .delayMs = kAnswerMs});
  stepMs = 40;  // each serve of the window takes this long: a drawing
  std::vector<size_t> onTheLine;  // answer bytes on their way or waiting, at each serve
  whileServed = [&] {
    const auto waiting = static_cast<size_t>(link.line().inQueCount());  // first: it takes in what is due
    onTheLine.push_back(waiting + link.line().pendingBytes());
  };
  stopAfterPasses = 5;
  record();
  ASSERT_EQ(onTheLine.size(), 5u);
  for (size_t bytes : onTheLine) EXPECT_EQ(bytes, kRequestLength) << "the window was served after the answer was read";
  // The requests' answers came kAnswerMs after them; the loop's first store takes over the first
  // pass's node, so sample i holds the answer to request i.
  const auto& requests = sim.requests();
  ASSERT_GE(Samples.size(), 4u);
  ASSERT_GE(requests.size(), Samples.size() + 1);
  for (size_t i = 0; i < Samples.size(); ++i) {
    const size_t answer = i;
    const double came = static_cast<double>(requests[answer].timeMs + kAnswerMs - session.Link.StartTime) / 1000.0;
    EXPECT_DOUBLE_EQ(Samples.items()[i].Time, came) << "sample " << i;
  }
}

TEST_F(RecordingTest, DeadlineKeepsTheClocksFullWidth) {
  activate({1, 1612, 1});
  recording.plan = AssignSlots();
  sim.setTimeMs((int64_t{1} << 32) + 5);
  recording.SendMeasureTelegram(1);
  EXPECT_EQ(session.recording.MessDeadline, (int64_t{1} << 32) + 5 + CfgRec.Timeout);
  EXPECT_FALSE(recording.MeasureDeadlinePassed());
}

// Over the adapter: the report carries the slot's telegram; while its answer is awaited the
// window is served and told not to draw.
TEST_F(RecordingTest, OverTheUsbAdapter) {
  useUsb();
  activate({1, 1612, 10});
  stopAtRequests = 3;
  record();
  ASSERT_EQ(adapter.lastReport.size(), 33u);  // the device's report length
  EXPECT_EQ(adapter.lastReport[0], 4);
  EXPECT_EQ(adapter.lastReport[1], 16);
  EXPECT_TRUE(std::equal(session.recording.plan.MessTelegramme[1].begin(), session.recording.plan.MessTelegramme[1].end(),
                         adapter.lastReport.begin() + 2));
  EXPECT_TRUE(std::all_of(adapter.lastReport.begin() + 18, adapter.lastReport.end(), [](uint8_t b) { return b == 0; }));
  ASSERT_GE(Samples.size(), 2u);
  EXPECT_DOUBLE_EQ(Samples.items()[1].Value, 56);
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const RecordingSnapshot& s) { return s.answerAwaited; }));
  EXPECT_FALSE(shown.back().answerAwaited);

  // A report that cannot be written: status 5, and the answer wait runs into its deadline.
  adapter.failWrite = true;
  recording.SendMeasureTelegram(1);
  EXPECT_EQ(session.Link.CommStatus, kCommUsbWrite);
  recording.ReceiveMeasureAnswer(1);
  EXPECT_TRUE(session.Link.BusyFlag);
  EXPECT_DOUBLE_EQ(session.recording.CurrentValue, 0);
}

// A port that claims bytes it never delivers, and never empties its send queue: both waits
// still end, the answer counts as failed.
TEST(RecordingWaits, StuckPortEndsAtTheDeadline) {
  struct Ticking : Clock {
    int64_t t = 0;
    int64_t nowMs() override { return ++t; }
  } clock;
  struct Stuck : ByteTransport {
    bool isOpen() const override { return true; }
    int inQueCount() override { return 1; }
    int outQueCount() override { return 1; }
    int readBuf(uint8_t*, int) override { return 0; }
    int writeBuf(const uint8_t*, int count) override { return count; }
    bool waitReadable(int) override { return true; }
  } port;
  DriveView view;
  DriveSession session(port, clock, view);
  CfgRec.Timeout = 30;
  activate({1, 1612, 1});
  session.recording.plan = AssignSlots();
  session.recording.SendMeasureTelegram(1);
  session.recording.ReceiveMeasureAnswer(1);
  EXPECT_TRUE(session.Link.BusyFlag);
  EXPECT_DOUBLE_EQ(session.recording.CurrentValue, 0);
  EXPECT_GT(session.NowMs(), session.recording.MessDeadline);
}

}  // namespace
}  // namespace vesk
