#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "drive/reset.h"
#include "fixtures/sim_link.h"
#include "fixtures/temp_dir.h"
#include "model/language.h"
#include "monitor/channels.h"
#include "monitor/recorder.h"

namespace vesk {
namespace {

using sim::DriveSim;
using sim::FaultKind;
using test::SimLink;
using test::TempDir;

void channel(int k, int32_t pnum, int32_t divisor, uint8_t flag = 0, uint8_t bit = 0) {
  TKanal& c = CfgRec.CH[static_cast<size_t>(k)];
  c.Aktiv = true;
  c.PNum = pnum;
  c.Adresse = 1;
  c.Divisor = divisor;
  c.Flag = flag;
  c.Bit = bit;
}

// Stands in for the window: records what would be drawn and stops after a number of passes,
// while the drive's clock moves on by a fixed step per pass.
struct FakeHost : RecorderHost {
  explicit FakeHost(DriveSim& s, int passes, int64_t step = 100) : sim(s), stopAfter(passes), stepMs(step) {}
  DriveSim& sim;
  int stopAfter;
  int64_t stepMs;
  int pumps = 0;
  std::function<void()> onPump;
  uint8_t digitalMask = 0xFF;
  std::vector<std::pair<TPoint, TPoint>> analog;
  std::vector<std::array<double, 4>> digital;
  std::map<int, std::string> values;
  std::vector<int> windows;
  std::vector<std::string> notices;
  int64_t shownCount = -1;

  void pump() override {
    if (onPump) onPump();
    sim.advanceMs(stepMs);
    if (++pumps >= stopAfter) Recorder.MessungAktiv = false;
  }
  void setupLiveChart(uint8_t mask) override { digitalMask = mask; }
  void drawAnalog(int, TPoint from, TPoint to) override { analog.push_back({from, to}); }
  void drawDigital(int, double t0, double l0, double t1, double l1) override { digital.push_back({t0, l0, t1, l1}); }
  void showValue(int k, const std::string& text) override { values[k] = text; }
  void showNodeCount(int64_t n) override { shownCount = n; }
  void moveWindow(int w) override { windows.push_back(w); }
  void showNoAnswer(const std::string& m) override { notices.push_back(m); }
};

class RecorderTest : public ::testing::Test {
 protected:
  RecorderTest() : link(sim) {
    CfgRec.Port = 0;  // no real port is opened by the link set-up
    Recorder.MessungAktiv = true;
  }
  std::vector<int> kanals() const {
    std::vector<int> k;
    for (const TMessPunkt& p : Samples.items()) k.push_back(p.Kanal);
    return k;
  }
  DriveSim sim;
  SimLink link;
};

TEST_F(RecorderTest, ChannelsOfOneParameterShareASlot) {
  struct Case {
    std::vector<std::pair<int, int32_t>> active;  // channel, parameter
    std::array<int, 9> slot;
    std::vector<uint8_t> masks;                  // per slot
  };
  const Case cases[] = {
      {{{1, 3458}}, {0, 1}, {0x01}},
      {{{1, 1992}, {5, 1992}}, {0, 1, 0, 0, 0, 1}, {0x11}},
      {{{2, 3458}, {3, 1614}, {6, 3440}, {7, 3440}, {8, 3458}}, {0, 0, 1, 2, 0, 0, 3, 3, 1}, {0x82, 0x04, 0x60}},
  };
  for (const Case& c : cases) {
    ResetGlobals();
    int divisor = 10;
    for (auto [k, p] : c.active) channel(k, p, divisor++);
    const int n = AssignSlots();
    ASSERT_EQ(n, static_cast<int>(c.masks.size()));
    for (auto [k, p] : c.active) EXPECT_EQ(CfgRec.CH[static_cast<size_t>(k)].Slot, c.slot[static_cast<size_t>(k)]) << k;
    for (int s = 1; s <= n; ++s) EXPECT_EQ(Recorder.SlotMask[static_cast<size_t>(s)], c.masks[static_cast<size_t>(s - 1)]);
    // A shared slot reads with the divisor of the channel that opened it.
    EXPECT_EQ(Recorder.MessDivisor[1], 10);
  }
  const auto& t = Recorder.MessTelegramme[1];
  EXPECT_EQ(t[2], 0x81);                // the recorder's address form
  EXPECT_EQ(t[3], 0x10 | (3458 >> 8));  // read command above the parameter number
  EXPECT_EQ(t[4], 3458 & 0xFF);
  EXPECT_EQ(t[15], Bcc(t.data(), 15));
}

TEST_F(RecorderTest, OneChannelStoresScaledAnswers) {
  channel(1, 1612, 10, 0x10);
  FakeHost host(sim, 4, 250);
  RecordSamples(host);
  // First pass + 4 loop passes, whose first re-uses the first pass's node.
  ASSERT_EQ(Samples.size(), 4u);
  EXPECT_EQ(kanals(), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(Recorder.NodeCount, 4);
  EXPECT_TRUE(Recorder.DatenVorhanden);
  // Each answer is stored one pass after it came: times of 0, 0, 0.25, 0.5 s.
  const std::vector<double> times = {0, 0, 0.25, 0.5};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(Samples.items()[i].Time, times[i]);
    EXPECT_DOUBLE_EQ(Samples.items()[i].Value, 56.0);  // 560 V raw at divisor 10
  }
  ASSERT_EQ(host.analog.size(), 4u);
  EXPECT_DOUBLE_EQ(host.analog[0].first.t, host.analog[0].second.t);  // the re-used node: zero length
  EXPECT_DOUBLE_EQ(host.analog[3].first.t, 0.25);
  EXPECT_EQ(host.values[1], "    56.0");
  EXPECT_EQ(host.shownCount, 4);
  EXPECT_EQ(host.digitalMask, 0);
  EXPECT_EQ(sim.requests().size(), 5u);
  EXPECT_EQ(sim.requests()[0].address, 0x81);
}

TEST_F(RecorderTest, SharedSlotStoresEveryChannelOfIt) {
  channel(1, 1992, 1);
  channel(5, 1992, 0, 0, 7);
  sim.setValue(1992, 0, 0x40);
  FakeHost host(sim, 2);
  RecordSamples(host);
  // The re-used node of the first pass goes to channel 1, which so holds that sample twice.
  EXPECT_EQ(kanals(), (std::vector<int>{1, 1, 5, 1, 5}));
  EXPECT_EQ(sim.requests().size(), 3u);  // one telegram per pass for both channels
  EXPECT_EQ(host.values[5], "ON");
  EXPECT_EQ(host.digitalMask, 0x01);
}

TEST_F(RecorderTest, DigitalStepAtTheNewSample) {
  channel(6, 3440, 1, 0, 2);
  FakeHost host(sim, 3);
  host.onPump = [&] { sim.setValue(3440, 0, 0x02); };
  sim.setValue(3440, 0, 0);
  RecordSamples(host);
  ASSERT_EQ(host.digital.size(), 3u);
  // Track base of channel 6 is 33; the bit set by the first pump shows in the third draw.
  EXPECT_EQ(host.digital[0], (std::array<double, 4>{0, 33, 0, 33}));
  EXPECT_EQ(host.digital[1], (std::array<double, 4>{0, 33, 0, 33}));
  EXPECT_EQ(host.digital[2], (std::array<double, 4>{0, 33, 0.1, 43}));
  EXPECT_EQ(host.values[6], "ON");
}

// A drive that stops answering: no sample is made up for the failed answers, the host hears
// once why, and once more when the drive answers again; the trace then goes on from the last
// answer.
TEST_F(RecorderTest, SilentDriveStoresNothingAndSaysSo) {
  channel(1, 1612, 1);
  FakeHost host(sim, 7);
  host.onPump = [&] {
    if (host.pumps == 1) sim.addFault({.kind = FaultKind::NoAnswer, .times = 3});
  };
  RecordSamples(host);
  const auto& s = Samples.items();
  // Answers at 0 (first pass, its node re-used by the loop), 0 and 0.1; then three answers
  // fail, each after the answer time-out; then one more comes.
  std::vector<double> times;
  for (const TMessPunkt& p : s) times.push_back(p.Time);
  ASSERT_EQ(times.size(), 4u) << ::testing::PrintToString(times);
  EXPECT_DOUBLE_EQ(times[2], 0.1);
  EXPECT_GT(times[3], 0.1 + 3 * CfgRec.Timeout / 1000.0);
  for (const TMessPunkt& p : s) EXPECT_GT(p.Value, 500);  // no made-up zero among them
  Link.CommStatus = kCommTimeout;
  EXPECT_EQ(host.notices, (std::vector<std::string>{CommErrorMessage(), ""}));
  ASSERT_FALSE(host.analog.empty());
  for (const auto& [from, to] : host.analog) EXPECT_GT(to.v, 500);
  EXPECT_DOUBLE_EQ(host.analog.back().first.t, 0.1);  // joined from the last answer, not from a 0
  EXPECT_DOUBLE_EQ(host.analog.back().second.t, times[3]);
}

// Not even the first pass answers: nothing is stored, and nothing counts as recorded.
TEST_F(RecorderTest, DriveThatNeverAnswers) {
  channel(1, 1612, 1);
  channel(5, 3440, 1, 0, 2);
  sim.addFault({.kind = FaultKind::NoAnswer, .times = 0});
  const bool before = Recorder.DatenVorhanden;
  FakeHost host(sim, 3);
  RecordSamples(host);
  EXPECT_TRUE(Samples.empty());
  EXPECT_TRUE(host.analog.empty());
  EXPECT_TRUE(host.digital.empty());
  ASSERT_EQ(host.notices.size(), 1u);
  EXPECT_NE(host.notices[0].find(Texts(253)), std::string::npos);
  EXPECT_EQ(Recorder.DatenVorhanden, before);
}

TEST_F(RecorderTest, TraceHasOneLinePairPerTelegram) {
  TempDir dir;
  Frame.DumpOn = true;
  Frame.DumpFile = std::fopen(dir.file("Dump.txt").c_str(), "wb");
  channel(1, 1612, 1);
  FakeHost host(sim, 3);
  host.onPump = [&] {
    if (host.pumps == 1) sim.addFault({.kind = FaultKind::NoAnswer});
  };
  RecordSamples(host);
  std::fflush(Frame.DumpFile);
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

TEST_F(RecorderTest, LiveWindowMovesTenSecondsPerPassAtMost) {
  channel(1, 1612, 1);
  FakeHost host(sim, 6, 7000);
  RecordSamples(host);
  // Stored times 0, 0, 7, 14, 21, 28 s: the window follows one step of 10 s per pass.
  EXPECT_EQ(host.windows, (std::vector<int>{20, 30}));
}

TEST_F(RecorderTest, ChannelWithoutDivisorStoresRawValue) {
  channel(1, 1612, 0);
  FakeHost host(sim, 1);
  RecordSamples(host);
  ASSERT_FALSE(Samples.empty());
  EXPECT_DOUBLE_EQ(Samples.items().back().Value, 560);
}

TEST_F(RecorderTest, DeadlineKeepsTheClocksFullWidth) {
  channel(1, 1612, 1);
  AssignSlots();
  sim.setTimeMs((int64_t{1} << 32) + 5);
  SendMeasureTelegram(1);
  EXPECT_EQ(Recorder.MessDeadline, (int64_t{1} << 32) + 5 + CfgRec.Timeout);
  EXPECT_FALSE(MeasureDeadlinePassed());
}

// The adapter: an output report reaches the drive, whose answer comes back as an input report
// while the recorder pumps.
struct FakeAdapter : UsbReportPort {
  DriveSim* sim = nullptr;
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
    HidDataReceived(r.data() + 1, static_cast<int>(r.size()) - 1);
  }
};

TEST_F(RecorderTest, OverTheUsbAdapter) {
  FakeAdapter adapter;
  adapter.sim = &sim;
  struct Plug {
    explicit Plug(UsbReportPort* p) { Drive().usb = p; Link.UsbMode = true; }
    ~Plug() { Drive().usb = nullptr; }
  } plug(&adapter);
  channel(1, 1612, 10);
  FakeHost host(sim, 1000);  // the answer waits pump too: stop by requests
  host.onPump = [&] {
    adapter.deliver();
    if (sim.requests().size() >= 3) Recorder.MessungAktiv = false;
  };
  RecordSamples(host);
  ASSERT_EQ(adapter.lastReport.size(), 33u);  // the device's report length
  EXPECT_EQ(adapter.lastReport[0], 4);
  EXPECT_EQ(adapter.lastReport[1], 16);
  EXPECT_TRUE(std::equal(Recorder.MessTelegramme[1].begin(), Recorder.MessTelegramme[1].end(),
                         adapter.lastReport.begin() + 2));
  EXPECT_TRUE(std::all_of(adapter.lastReport.begin() + 18, adapter.lastReport.end(), [](uint8_t b) { return b == 0; }));
  ASSERT_GE(Samples.size(), 2u);
  EXPECT_DOUBLE_EQ(Samples.items()[1].Value, 56);

  // A report that cannot be written: status 5, and the answer wait runs into its deadline.
  adapter.failWrite = true;
  SendMeasureTelegram(1);
  EXPECT_EQ(Link.CommStatus, kCommUsbWrite);
  ReceiveMeasureAnswer(1, host);
  EXPECT_TRUE(Link.BusyFlag);
  EXPECT_DOUBLE_EQ(Recorder.CurrentValue, 0);
}


// A port that claims bytes it never delivers, and never empties its send queue: both waits
// still end, the answer counts as failed.
TEST(RecorderWaits, StuckPortEndsAtTheDeadline) {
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
  struct Guard {
    ByteTransport* saved = Drive().serial;
    ~Guard() { Drive().serial = saved; SetClock(nullptr); ResetGlobals(); }
  } guard;
  ResetGlobals();
  SetClock(&clock);
  Drive().serial = &port;
  CfgRec.Timeout = 30;
  channel(1, 1612, 1);
  AssignSlots();
  DriveSim sim;
  FakeHost host(sim, 1);
  SendMeasureTelegram(1);
  ReceiveMeasureAnswer(1, host);
  EXPECT_TRUE(Link.BusyFlag);
  EXPECT_DOUBLE_EQ(Recorder.CurrentValue, 0);
  EXPECT_GT(NowMs(), Recorder.MessDeadline);
}

}  // namespace
}  // namespace vesk
