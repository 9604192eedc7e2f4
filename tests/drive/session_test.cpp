// The session's polls on the simulator in process, with no window: the telegrams they send, the
// snapshots they decode and how a failed exchange ends them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/drive_rules.h"
#include "drive/session.h"
#include "fixtures/sim_link.h"

namespace vesk {
namespace {

using sim::DriveSim;
using sim::FaultKind;
using test::SimLink;

struct SessionTest : ::testing::Test {
  DriveSim sim;
  SimLink link{sim};
  std::vector<std::string> errors;
  void SetUp() override {
    Drive().view.sleep = [this](int ms) { sim.advanceMs(ms); };
    Drive().view.showError = [this](const std::string& t) { errors.push_back(t); };
    OpenSerialPort();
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
    StatusMonitor monitor;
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
  DcpQuery query;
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
  StatusMonitor monitor;
  StatusScales scales;
  EXPECT_FALSE(monitor.readScales(scales));
  EXPECT_EQ(scales.read, 2);
  EXPECT_EQ(scales.currentMax, 10);
  EXPECT_EQ(scales.currentPlaces, 1);
  EXPECT_TRUE(Link.BusyFlag);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], CommErrorMessage());

  errors.clear();
  sim.addFault({.kind = FaultKind::NoAnswer, .param = 1974, .times = 100});
  OpenSerialPort();
  DcpQuery query;
  DcpSnapshot s;
  EXPECT_TRUE(query.next(s));
  EXPECT_FALSE(query.next(s));
  EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
}  // namespace vesk
