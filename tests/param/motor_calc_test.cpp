#include <gtest/gtest.h>

#include <cmath>

#include "param/motor_calc.h"

namespace vesk {
namespace {

// A 11 kW, 400 V, 50 Hz, 23.5 A, 1440 rpm, 4-pole motor, values as the drive stores them.
MotorInputs motor() {
  MotorInputs in;
  in.P = 1100 * 10;  // 120 in 0.01 kW, times 10
  in.U = 400;
  in.f = 50;
  in.I = 2350;       // 0.01 A
  in.n = 1440;
  in.z = 4;
  in.d130 = in.d131 = in.d133 = in.d135 = 10000;
  return in;
}

TEST(MotorCalc, SineTableEnds) {
  EXPECT_EQ(SinPhiTable[0], 7141428);
  EXPECT_EQ(SinPhiTable[10], 6000000);
  EXPECT_EQ(SinPhiTable[17], 4930517);
}

TEST(MotorCalc, CosPhiChecks) {
  const struct { const char* text; MotorResult::Status status; } cases[] = {
      {"0,8", MotorResult::CosNotNumber}, {"abc", MotorResult::CosNotNumber}, {"", MotorResult::CosNotNumber},
      {"0.699", MotorResult::CosOutOfRange}, {"0.87", MotorResult::CosOutOfRange},
      {"0.86", MotorResult::Ok}, {"0.8", MotorResult::Ok}, {"0.7", MotorResult::Ok},
  };
  for (const auto& c : cases) EXPECT_EQ(ComputeMotorData(c.text, false, "0.6", motor()).status, c.status) << c.text;
}

TEST(MotorCalc, ResultsAndTheirFields) {
  const MotorResult r = ComputeMotorData("0.86", true, "", motor());
  ASSERT_EQ(r.status, MotorResult::Ok);
  EXPECT_TRUE(r.rsComputed);
  EXPECT_EQ(r.ew134, r.ew133);  // 134 takes the text of 133
  for (const std::string& t : {r.ew130, r.ew131, r.ew133, r.ew135}) {
    EXPECT_FALSE(t.empty());
    EXPECT_EQ(t.find(','), std::string::npos);
    EXPECT_GT(std::stod(t), 0.0) << t;
  }
  // Without the stator resistance computed, the typed one is used and left as it is.
  const MotorResult typed = ComputeMotorData("0.86", false, "0,6006", motor());
  EXPECT_FALSE(typed.rsComputed);
  EXPECT_TRUE(typed.ew130.empty());
  EXPECT_EQ(typed.ew133, r.ew133);  // reactances do not depend on Rs
}

TEST(MotorCalc, ImplausibleAndBrokenInputs) {
  MotorInputs big = motor();
  big.P = 100000 * 10;
  EXPECT_EQ(ComputeMotorData("0.8", true, "", big).status, MotorResult::PowerTooHigh);
  MotorInputs noFreq = motor();
  noFreq.f = 0;
  EXPECT_EQ(ComputeMotorData("0.8", false, "0.6", noFreq).status, MotorResult::MathError);
  MotorInputs noCurrent = motor();
  noCurrent.I = 0;
  EXPECT_EQ(ComputeMotorData("0.8", false, "0.6", noCurrent).status, MotorResult::PowerTooHigh);
}

TEST(MotorCalc, ValueFieldsTable) {
  const struct { const char* text; uint32_t divisor; bool ok; int32_t raw; } cases[] = {
      {"0.6006", 10000, true, 6006}, {"0,6006", 10000, true, 6006}, {"12", 1, true, 12},
      {"-1.25", 100, true, -125},    {"1.23456", 1000, true, 1235}, {"abc", 1, false, 0},
      {"1.5x", 10, false, 0},        {"", 1, false, 0},
  };
  for (const auto& c : cases) {
    int32_t raw = 0;
    EXPECT_EQ(ParseScaledValue(c.text, c.divisor, &raw), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(raw, c.raw) << c.text;
    }
  }
  EXPECT_EQ(MotorValueText(0.6006L), "0.6006");
  EXPECT_EQ(MotorValueText(19.0L), "19");
}

}  // namespace
}  // namespace vesk
