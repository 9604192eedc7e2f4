// The drive simulator: answers, limits, texts, the indexed parameter, the handshakes the tool
// walks, live values, and every injected fault as an exchange sees it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "drive/reset.h"
#include "drive_sim.h"
#include "fixtures/sim_link.h"
#include "fixtures/temp_dir.h"
#include "link/clock.h"
#include "link/exchange.h"
#include "link/telegram.h"
#include "model/descriptions.h"
#include "model/global.h"
#include "model/settings.h"
#include "sim_transport.h"

namespace vesk {
namespace {

using sim::DriveModel;
using sim::DriveSim;
using sim::FaultKind;
using sim::FaultRule;
using sim::SimTransport;

struct Answer {
  uint8_t lge = 0, code = 0, index = 0;
  uint16_t number = 0;
  int32_t value = 0;
  std::string text;
  uint8_t error() const { return static_cast<uint8_t>(value & 0xFF); }
};

Answer Decode(const std::vector<uint8_t>& a) {
  Answer r;
  if (a.size() < 12) return r;  // the shortest answer is an empty text
  r.lge = a[1];
  r.code = a[3] >> 4;
  r.number = TelegramParam(a.data());
  r.index = a[6];
  r.value = static_cast<int32_t>((uint32_t(a[7]) << 24) | (uint32_t(a[8]) << 16) | (uint32_t(a[9]) << 8) | a[10]);
  if (r.lge >= 11) r.text.assign(a.begin() + 7, a.begin() + 7 + (r.lge - 10));
  EXPECT_EQ(a.size(), size_t(r.lge) + 2);
  EXPECT_EQ(Bcc(a.data(), r.lge + 1), a.back());
  return r;
}

// A client talking to the simulator frame by frame, the way the tool's features do.
class Client {
 public:
  explicit Client(DriveSim& s) : sim_(s) {}
  Answer ask(uint8_t command, uint16_t number, uint8_t index = 0, int32_t value = 0) {
    uint8_t q[16];
    EncodeTelegram(q, command, 1, number, index, value);
    const auto a = sim_.handle(q, sizeof q);
    EXPECT_FALSE(a.empty()) << "no answer to P" << number;
    const Answer r = Decode(a);
    EXPECT_EQ(r.number, number);  // every answer echoes the request
    EXPECT_EQ(r.index, index);
    return r;
  }
  int32_t read(uint16_t number, uint8_t index = 0) { return ask(kCmdReadPara, number, index).value; }
  void write(uint8_t command, uint16_t number, int32_t value) {
    EXPECT_NE(ask(command, number, 0, value).code, sim::kAnswerError) << "write of P" << number;
  }
  // Reads NUMBER until DONE holds; how many reads that took (0: not within 20).
  int pollUntil(uint16_t number, const std::function<bool(int32_t)>& done) {
    for (int n = 1; n <= 20; ++n)
      if (done(read(number))) return n;
    return 0;
  }

 private:
  DriveSim& sim_;
};

std::vector<std::pair<int, int>> Record(const DriveSim& s) {
  std::vector<std::pair<int, int>> r;
  for (const auto& q : s.requests()) r.emplace_back(q.code, q.number);
  return r;
}

TEST(DriveSimTest, ValuesLimitsAndRefusals) {
  DriveSim s;
  Client c(s);
  struct Case {
    uint8_t command;
    uint16_t number;
    uint8_t index;
    int32_t value;
    uint8_t code;    // answer code
    int32_t answer;  // value, or the error number of an error answer
  };
  const Case cases[] = {
      {kCmdReadPara, 1920, 0, 0, sim::kAnswerValueRead, 1000},
      {kCmdWritePara, 1920, 0, 1500, sim::kAnswerValueWritten, 1500},
      {kCmdReadPara, 1920, 0, 0, sim::kAnswerValueRead, 1500},
      {kCmdWritePara, 1920, 0, 4001, sim::kAnswerError, sim::kErrLimits},
      {kCmdWritePara, 1920, 0, 99, sim::kAnswerError, sim::kErrLimits},
      {kCmdWritePara, 451, 0, 3000, sim::kAnswerError, sim::kErrReadOnly},
      {kCmdReadPara, 4000, 0, 0, sim::kAnswerError, sim::kErrUnknownParam},
      {kCmdReadPara, 1920, 3, 0, sim::kAnswerError, sim::kErrNotIndexed},
      {kCmdReadPara, 1530, 12, 0, sim::kAnswerError, sim::kErrIndex},
      {kCmdReadPara, 1530, 1, 0, sim::kAnswerValueRead, 9},
      {0x30, 1920, 0, 0, sim::kAnswerError, sim::kErrCommand},
      {kCmdReadPara, 1992, 0, 0, sim::kAnswerValueRead, 1},  // standing still, nothing else set
  };
  for (const Case& k : cases) {
    const Answer a = c.ask(k.command, k.number, k.index, k.value);
    EXPECT_EQ(a.code, k.code) << k.number << " cmd " << int(k.command);
    EXPECT_EQ(k.code == sim::kAnswerError ? a.error() : a.value, k.answer) << k.number << " cmd " << int(k.command);
  }
  // Only the storing commands store.
  EXPECT_EQ(s.value(1920), 1500);
  EXPECT_EQ(s.storedValue(1920), 1000);
  c.write(kCmdEEWrite, 120, 1300);
  c.write(kCmdWriteStore, 1920, 1600);  // code 14: write and store
  EXPECT_EQ(s.storedValue(120), 1300);
  EXPECT_EQ(s.storedValue(1920), 1600);
  // A drive with its enable on takes no ordinary value; 19xx still pass.
  s.setEnable(true);
  EXPECT_EQ(c.read(3440) & 1, 1);
  EXPECT_EQ(c.ask(kCmdWriteStore, 120, 0, 1400).error(), sim::kErrDriveEnabled);
  c.write(kCmdWritePara, 1920, 1700);
  // A broken request gets no answer at all.
  uint8_t q[16];
  EncodeTelegram(q, kCmdReadPara, 1, 1920, 0, 0);
  q[15] ^= 1;
  EXPECT_TRUE(s.handle(q, 16).empty());
  EXPECT_TRUE(s.handle(q, 15).empty());
  EXPECT_EQ(s.rejectedFrames(), 2);
}

TEST(DriveSimTest, TextAnswers) {
  const struct {
    DriveModel model;
    uint8_t command;
    uint16_t number;
    uint8_t index;
    uint8_t code;
    const char* text;  // nullptr: a value answer
    int32_t value;
  } cases[] = {
      {DriveModel::Standard, kCmdReadDescription, 1990, 6, sim::kAnswerDescription, "RX745 V4.12", 0},
      {DriveModel::Hydraulic, kCmdReadDescription, 1990, 6, sim::kAnswerDescription, "PNV_745 V4.12", 0},
      {DriveModel::Standard, kCmdReadPara, 1990, 0, sim::kAnswerValueRead, nullptr, 745},
      {DriveModel::Standard, kCmdFetchText, 1540, 0, sim::kAnswerText, "ORVANTA DRIVES", 0},
      {DriveModel::Hydraulic, kCmdFetchText, 1541, 0, sim::kAnswerText, "PNV745", 0},
      {DriveModel::Standard, kCmdFetchText, 1545, 0, sim::kAnswerValueRead, nullptr, 11},  // no text: the value
  };
  for (const auto& k : cases) {
    DriveSim s(k.model);
    const Answer a = Client(s).ask(k.command, k.number, k.index);
    EXPECT_EQ(a.code, k.code) << k.number;
    if (k.text) {
      EXPECT_EQ(a.text, k.text);
      EXPECT_EQ(a.lge, 10 + std::string(k.text).size());
    } else {
      EXPECT_EQ(a.lge, 14);
      EXPECT_EQ(a.value, k.value);
    }
  }
  // The longest text still fits the answer buffer; the adapter's report carries it after two bytes.
  const auto a = sim::EncodeTextAnswer(1, sim::kAnswerText, 1551, 0, std::string(120, 'x'));
  EXPECT_EQ(a[1], kMaxAnswerLge);
  const auto report = sim::UsbInputReport(sim::EncodeValueAnswer(1, 1, 1920, 0, 1000), 5);
  ASSERT_EQ(report.size(), 65u);
  EXPECT_EQ(report[0], 5);
  EXPECT_EQ(report[2], kSTX);
  EXPECT_EQ(Decode(std::vector<uint8_t>(report.begin() + 2, report.begin() + 18)).value, 1000);
}

TEST(DriveSimTest, IndexedParameterThroughItsSelector) {
  DriveSim s;  // element 3 of 1978 is 9000, element 11 allows -50..50
  Client c(s);
  c.write(kCmdWritePara, 1977, 3);
  EXPECT_EQ(c.read(1978), 0);  // one read still shows the old selection
  EXPECT_EQ(c.read(1978), 3 * 1000000 + 9000);
  c.write(kCmdWritePara, 1978, 12345);
  EXPECT_EQ(c.read(1978), 3012345);
  EXPECT_EQ(s.value(1978, 3), 12345);
  EXPECT_EQ(c.ask(kCmdWritePara, 1978, 0, 1000000).error(), sim::kErrLimits);
  EXPECT_EQ(c.ask(kCmdWritePara, 1977, 0, 40).error(), sim::kErrIndex);  // no element 40
  EXPECT_EQ(c.ask(kCmdReadPara, 1978, 3).error(), sim::kErrIndex);       // only through the selector

  DriveSim h(DriveModel::Hydraulic);  // element 11 of 1987 is read-only
  Client hc(h);
  h.setReactionReads(0);
  hc.write(kCmdWritePara, 1986, 11);
  EXPECT_EQ(hc.read(1987), 11000000);
  EXPECT_EQ(hc.ask(kCmdWritePara, 1987, 0, 1).error(), sim::kErrReadOnly);
}

TEST(DriveSimTest, MasterSeedsTheTableAndLeavesTheProgramsListAlone) {
  ResetGlobals();
  TParamDesc mine;
  mine.Number = 7;
  Descriptions.append(mine);
  ParamSet.DescriptionTitle = "mine";
  for (const auto& [model, file] : {std::pair{DriveModel::Standard, "RX745_Standard.RXV"},
                                    std::pair{DriveModel::Hydraulic, "PNV745_Hydraulik.RXV"}}) {
    DriveSim s(model, test::DataFolder() + "/" + file);
    ASSERT_TRUE(s.masterLoaded()) << file;
    ASSERT_EQ(Descriptions.size(), 1u);
    EXPECT_EQ(Descriptions.items()[0].Number, 7);
    EXPECT_EQ(ParamSet.DescriptionTitle, "mine");

    // Read the master as the program would, to compare.
    ASSERT_TRUE(LoadMasterDescription(test::DataFolder(), file).ok());
    Client c(s);
    for (const TParamDesc& d : Descriptions.items()) {
      if (d.Number == 0) continue;
      ASSERT_TRUE(s.has(d.Number, static_cast<uint8_t>(d.Index))) << d.Number << ";" << d.Index;
      if (d.Number == 1978 || d.Number == 1987 || d.Number == sim::kPnuTransfer || d.Index != 0) continue;
      const Answer a = c.ask(kCmdWritePara, d.Number, 0, static_cast<int32_t>(d.Max + 1));
      if (d.Number != sim::kPnuRingPosition && (d.Flags & kFlagReadWrite)) {
        EXPECT_EQ(s.value(d.Number), d.FactoryValue) << d.Number;
      }
      if (!(d.Flags & kFlagReadWrite)) {
        EXPECT_EQ(a.error(), sim::kErrReadOnly) << d.Number;
      } else if (d.Max < INT32_MAX) {
        EXPECT_EQ(a.error(), sim::kErrLimits) << d.Number;
      }
    }
    Descriptions.clear();
    Descriptions.append(mine);
    ParamSet.DescriptionTitle = "mine";
  }
  EXPECT_FALSE(DriveSim(DriveModel::Standard, "/nonexistent/X.RXV").masterLoaded());
  ResetGlobals();
}

// Write all as the tool walks it: type text, refusal bit, 1401 saved, enable bit, 1989 := 256,
// wait for 1992 bit 0x100, the values, one element through the selector, 1989 back, 1401
// restored, wait for bit 0x100 to clear. Then read all's own steps with a drive that is
// still enabled for a moment.
TEST(DriveSimTest, WriteAllAndReadAllHandshakes) {
  DriveSim s;
  Client c(s);
  EXPECT_EQ(c.ask(kCmdReadDescription, 1990, 6).text.substr(0, 5), "RX745");
  EXPECT_EQ(c.read(1992) & sim::kStatusRefuse, 0);
  const int32_t saved1401 = c.read(1401);
  EXPECT_EQ(c.read(3440) & sim::kInputEnable, 0);
  c.write(kCmdWritePara, 1989, 256);
  EXPECT_EQ(c.pollUntil(1992, [](int32_t v) { return v & sim::kStatusTransfer; }), 2);
  c.write(kCmdWriteStore, 120, 1500);
  c.write(kCmdWritePara, 1920, 1200);
  c.write(kCmdWritePara, 1977, 2);
  EXPECT_EQ(c.pollUntil(1978, [](int32_t v) { return v / 1000000 == 2; }), 2);
  c.write(kCmdWritePara, 1978, 7000);
  EXPECT_EQ(c.pollUntil(1978, [](int32_t v) { return v == 2 * 1000000 + 7000; }), 1);
  c.write(kCmdWritePara, 1989, 0);
  c.write(kCmdWriteStore, 1401, saved1401);
  EXPECT_EQ(c.pollUntil(1992, [](int32_t v) { return !(v & sim::kStatusTransfer); }), 2);

  const std::vector<std::pair<int, int>> expected = {
      {4, 1990}, {1, 1992}, {1, 1401}, {1, 3440}, {2, 1989}, {1, 1992}, {1, 1992},  {14, 120}, {2, 1920},
      {2, 1977}, {1, 1978}, {1, 1978}, {2, 1978}, {1, 1978}, {2, 1989}, {14, 1401}, {1, 1992}, {1, 1992}};
  EXPECT_EQ(Record(s), expected);
  EXPECT_EQ(s.storedValue(120), 1500);
  EXPECT_EQ(s.storedValue(1920), 1000);  // 19xx go with code 2: not stored
  EXPECT_EQ(s.value(1978, 2), 7000);
  EXPECT_FALSE(s.transferActive());

  // Read all: the drive stops for the transfer only after two more looks at its enable input.
  s.clearRequests();
  s.setEnable(true, 2);
  EXPECT_EQ(c.ask(kCmdReadDescription, 1990, 6).code, sim::kAnswerDescription);
  EXPECT_EQ(c.read(1992) & sim::kStatusRefuse, 0);
  c.write(kCmdWritePara, 1989, 256);
  EXPECT_EQ(c.pollUntil(3440, [](int32_t v) { return !(v & sim::kInputEnable); }), 3);
  EXPECT_EQ(c.read(1920), 1200);
  c.write(kCmdWritePara, 1977, 5);
  EXPECT_EQ(c.pollUntil(1978, [](int32_t v) { return v / 1000000 == 5; }), 2);
  EXPECT_EQ(c.read(1978) % 1000000, 15000);
  c.write(kCmdWritePara, 1989, 0);
  EXPECT_EQ(Record(s).front(), (std::pair{4, 1990}));
  EXPECT_EQ(Record(s).size(), 12u);

  // A drive that refuses the transfer says so in 1992 and turns 1989 := 256 down.
  s.setTransferRefused(true);
  EXPECT_NE(c.read(1992) & sim::kStatusRefuse, 0);
  EXPECT_EQ(c.ask(kCmdWritePara, 1989, 0, 256).error(), sim::kErrState);
}

TEST(DriveSimTest, DriveInformationAndFaultRing) {
  DriveSim s;
  s.setFaultRing(4, {{{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}, {6, 60}, {7, 70}, {8, 80}, {9, 90}, {10, 100}}});
  Client c(s);
  // The ring as the fault-log reader walks it: from the current position round to the one before.
  uint32_t toggle = c.read(1992) & sim::kStatusRingToggle;
  const int start = c.read(1980);
  ASSERT_EQ(start, 4);
  std::vector<int32_t> codes;
  for (int p = start;;) {
    codes.push_back(c.read(1981));
    EXPECT_EQ(c.read(1982), codes.back() * 10);
    p = p % 10 + 1;
    if (p == start) break;
    c.write(kCmdWritePara, 1980, p);
    EXPECT_EQ(c.pollUntil(1992, [&](int32_t v) { return (uint32_t(v) & sim::kStatusRingToggle) != toggle; }), 2);
    toggle ^= sim::kStatusRingToggle;
  }
  EXPECT_EQ(codes, (std::vector<int32_t>{4, 5, 6, 7, 8, 9, 10, 1, 2, 3}));
  EXPECT_EQ(s.ringPosition(), 3);
  EXPECT_EQ(c.ask(kCmdWritePara, 1980, 0, 11).error(), sim::kErrLimits);

  // Alarm log by index, operating data, type data.
  EXPECT_EQ(c.read(1530, 0), 12);
  EXPECT_EQ(c.read(1532, 0), 12001);
  EXPECT_EQ(c.read(1530, 9), 0);
  EXPECT_EQ(c.read(1503), 321);
  for (uint16_t n : {1540, 1541, 1542, 1543, 1544, 1546, 1547, 1550, 1551, 1553, 1560, 1561, 1562, 1563, 1570, 1571,
                     1572, 1573, 1574, 1575, 1576, 1577})
    EXPECT_EQ(c.ask(kCmdFetchText, n).code, sim::kAnswerText) << n;
}

TEST(DriveSimTest, LiveValuesFollowTheSimulatorClock) {
  DriveSim s;  // rated speed 1000 mm/s: a ride every 16 s, up first, then down
  Client c(s);
  const struct {
    int64_t t;
    int32_t speed;  // 3458, mm/s * 100
    int32_t state;  // 1992 bits 0..2
    int32_t inputs; // 3440 bits 1..2: up, down
  } cases[] = {{0, 0, 1, 0}, {6000, 100000, 3, 0x2}, {16000 + 6000, -100000, 3, 0x4}, {14000, 0, 1, 0}};
  for (const auto& k : cases) {
    s.setTimeMs(k.t);
    EXPECT_EQ(c.read(3458), k.speed) << k.t;
    EXPECT_EQ(c.read(1992) & 7, k.state) << k.t;
    EXPECT_EQ(c.read(3440) & 0x6, k.inputs) << k.t;
    EXPECT_EQ(c.read(1614) > 0, k.speed != 0) << k.t;
  }
  // The recorder's telegrams carry address + 0x80 and get their answer like any read.
  s.setTimeMs(6000);
  uint8_t q[16];
  std::array<uint8_t, 16> t{};
  BuildTelegram(t, kCmdReadPara, 1, 3458, 0, 0);
  std::copy(t.begin(), t.end(), q);
  const auto a = s.handle(q, 16);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a[2], 0x81);
  EXPECT_EQ(Decode(a).value, 100000);
  EXPECT_EQ(s.requests().back().address, 0x81);
  // A value set by hand stays.
  s.setValue(3458, 0, 1234);
  s.advanceMs(5000);
  EXPECT_EQ(c.read(3458), 1234);
}

using test::SimLink;

TEST(DriveSimTest, EachFaultShowsAsTheExchangeShouldSeeIt) {
  constexpr int64_t kWholeTimeout = -1;
  const struct {
    const char* name;
    std::vector<FaultRule> rules;
    int32_t status;
    int64_t elapsedMs;  // simulator time the try took
  } cases[] = {
      {"none", {}, kCommOk, 0},
      {"no answer", {{.kind = FaultKind::NoAnswer}}, kCommTimeout, kWholeTimeout},
      {"bad BCC", {{.kind = FaultKind::BadBcc}}, kCommBcc, 0},
      // An answer that names another parameter may be one left from an earlier request: it is
      // passed over while the time-out runs, and called a wrong echo when nothing else came.
      {"wrong echo", {{.kind = FaultKind::WrongEcho}}, kCommEcho, kWholeTimeout},
      {"error answer", {{.kind = FaultKind::ErrorAnswer, .errorNumber = 17}}, kCommErrorAnswer, 0},
      {"echo and error", {{.kind = FaultKind::ErrorAnswer}, {.kind = FaultKind::WrongEcho}}, 12, kWholeTimeout},
      {"garbage first", {{.kind = FaultKind::Garbage, .garbageBytes = 7}}, kCommOk, 0},
      {"partial", {{.kind = FaultKind::Partial, .partialBytes = 9}}, kCommTimeout, kWholeTimeout},
      {"late in time", {{.kind = FaultKind::Late, .delayMs = 500}}, kCommOk, 500},
      {"too late", {{.kind = FaultKind::Late, .delayMs = 2000}}, kCommTimeout, kWholeTimeout},
      {"late by waits", {{.kind = FaultKind::Late, .afterWaits = 3}}, kCommOk, 0},
      {"long LGE", {{.kind = FaultKind::LongLge, .lge = 100}}, kCommBcc, 0},
      {"LGE 0", {{.kind = FaultKind::ZeroLge}}, kCommBcc, 0},
      {"hang-up", {{.kind = FaultKind::HangUp}}, kCommLineLost, 0},  // ends at once: nothing can come
      {"other parameter", {{.kind = FaultKind::NoAnswer, .param = 1401}}, kCommOk, 0},
  };
  for (const auto& k : cases) {
    DriveSim s;
    SimLink link(s);
    DriveLink& S = link.session();
    for (const FaultRule& r : k.rules) s.addFault(r);
    EXPECT_EQ(link.tryRead(1920), k.status) << k.name;
    if (k.elapsedMs == kWholeTimeout) {
      EXPECT_GE(s.nowMs(), CfgRec.Timeout) << k.name;
    } else {
      EXPECT_EQ(s.nowMs(), k.elapsedMs) << k.name;
    }
    if (k.status == kCommErrorAnswer) {
      EXPECT_EQ(S.Link.RecvBuf[10], 17) << k.name;
    }
    // The rule is used up: the next try is answered, unless the drive hung up.
    const bool hungUp = k.rules.size() == 1 && k.rules[0].kind == FaultKind::HangUp;
    EXPECT_EQ(link.line().isOpen(), !hungUp) << k.name;
    EXPECT_EQ(link.tryRead(1920), hungUp ? kCommLineLost : kCommOk) << k.name;
  }
}

TEST(DriveSimTest, FaultRulesCountTheirRequests) {
  DriveSim s;
  s.addFault({.kind = FaultKind::NoAnswer, .param = 1992, .times = 2, .every = 2});
  s.addFault({.kind = FaultKind::ErrorAnswer, .param = 1401, .times = 0, .errorNumber = 3});
  uint8_t q[16];
  std::string silent;
  for (int i = 1; i <= 6; ++i) {
    EncodeTelegram(q, kCmdReadPara, 1, 1992, 0, 0);
    silent += s.handle(q, 16).empty() ? 'x' : '.';
    EncodeTelegram(q, kCmdReadPara, 1, 1401, 0, 0);
    EXPECT_EQ(Decode(s.handle(q, 16)).value & 0xFF, 3);  // for good
  }
  EXPECT_EQ(silent, ".x.x..");
  EXPECT_EQ(s.requests().size(), 12u);  // a lost request still reached the drive's record
}

TEST(DriveSimTest, TransportCutsFramesOutOfTheStream) {
  DriveSim s;
  SimTransport line(s);
  uint8_t q[16];
  EncodeTelegram(q, kCmdReadPara, 1, 1920, 0, 0);
  const uint8_t noise[] = {0x00, 0x02, 0x07, 0xFF};  // an STX with a wrong length is passed over
  line.writeBuf(noise, sizeof noise);
  line.writeBuf(q, 5);
  EXPECT_EQ(line.inQueCount(), 0);
  line.writeBuf(q + 5, 11);
  ASSERT_EQ(line.inQueCount(), 16);
  std::vector<uint8_t> a(16);
  EXPECT_EQ(line.readBuf(a.data(), 100), 16);
  EXPECT_EQ(Decode(a).value, 1000);
  EXPECT_EQ(line.inQueCount(), 0);
  // Nothing to wait for: the wait moves the simulator's clock by its time-out, not the wall clock.
  EXPECT_FALSE(line.waitReadable(250));
  EXPECT_EQ(s.nowMs(), 250);
}

}  // namespace
}  // namespace vesk
