#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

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
  const MotorResult r = ComputeMotorData("0.8", false, "0.6", noFreq);
  EXPECT_EQ(r.status, MotorResult::MathError);
  EXPECT_EQ(r.zeroParam, 123);  // the message names the frequency
  MotorInputs tinyCurrent = motor();
  tinyCurrent.I = 1;  // 0.01 A: the sine current truncates to 0
  tinyCurrent.P = 0;
  const MotorResult t = ComputeMotorData("0.8", false, "0.6", tinyCurrent);
  EXPECT_EQ(t.status, MotorResult::MathError);
  EXPECT_EQ(t.zeroParam, 124);
  MotorInputs noCurrent = motor();
  noCurrent.I = 0;
  EXPECT_EQ(ComputeMotorData("0.8", false, "0.6", noCurrent).status, MotorResult::PowerTooHigh);
}

// Nameplate values no motor has but a set file may hold: the calculation ends with a refusal
// that names the parameters the too large value comes from, never with a wrapped number (and
// never with an overflow, which the sanitizer build would abort on).
TEST(MotorCalc, NameplateValuesBeyondAnyMotorAreRefusedByName) {
  const struct {
    const char* what;
    int64_t P;
    int32_t U, f, I;
    bool computeRs;
    std::vector<int> causes;
  } cases[] = {
      {"122 = 124 = 2000000000", 0, 2000000000, 50, 2000000000, false, {122, 124}},
      {"the same with Rs computed", 0, 2000000000, 50, 2000000000, true, {122, 124}},
      {"124 alone at its 32-bit end", 0, 400, 50, 2147483647, true, {124}},
      {"120 at its 32-bit end", int64_t{2147483647} * 10, 2147483647, 50, 2147483647, false, {122, 124}},
      // 20000 V at 200 A: every product fits 64 bits, the induced voltage not 32 bits.
      {"a value beyond 32 bits", 0, 2000000, 50, 20000, false, {122, 124, 130}},
  };
  for (const auto& c : cases) {
    MotorInputs in = motor();
    in.P = c.P;
    in.U = c.U;
    in.f = c.f;
    in.I = c.I;
    const MotorResult r = ComputeMotorData("0.8", c.computeRs, "0.6", in);
    EXPECT_EQ(r.status, MotorResult::MathError) << c.what;
    EXPECT_EQ(r.zeroParam, 0) << c.what;
    EXPECT_EQ(r.causes, c.causes) << c.what;
    EXPECT_TRUE(r.ew131.empty() && r.ew135.empty()) << c.what;
  }
  // Every input at either end of its range: a result or a refusal, nothing else.
  for (int64_t big : {int64_t{INT32_MAX}, int64_t{INT32_MIN}}) {
    MotorInputs in = motor();
    in.P = big * 10;
    in.U = in.f = in.I = in.n = in.z = static_cast<int32_t>(big);
    in.d130 = in.d131 = in.d133 = in.d135 = UINT32_MAX;
    for (bool rs : {false, true}) {
      const MotorResult r = ComputeMotorData("0.86", rs, "1e300", in);
      EXPECT_NE(r.status, MotorResult::Ok) << big;
    }
  }
}

// Motors within the master's limits (122 up to 500 V, 124 up to 300.00 A, 120 up to 200.00 kW),
// worked out by hand with exact products. Their U x 173 x I and 9 x I x I do not fit 32 bits.
// 460 V, 280 A, 150 kW, 50 Hz, 1480 rpm, 4 poles, cos phi 0.85 (a double just below 0.85:
// hundredfold 84, entry 14 = 5425863):
//   A   = 460 * 173 * 28000 * 0.85 = 2228240000 * 0.85 = 1894004000 > B = 150000 * 10000
//   Rs  = (A - B) / (9 * 28000 * 28000 / 10000) = 394004000 / 705600 = 558.39 -> 558
//   S   = 31415900 - 4 * 1480 / 10 * 314159 / 6 = 418878.67 -> 418878
//   Is  = 5425863 / 100 * 28000 / 100 = 15192416.4 -> 15192416;  Ic = 0.85 * 28000 = 23799.99 -> 23799
//   E   = 460000000 / 173 * 100 - 558 * 28000 = 265895953.76 - 15624000 -> 250271953
//   X   = 250271953 / 15192416 * 1100 = 18120.7 -> 18120
//   135 = 18120 * 97 / 100 -> 17576;  133 = 18120 * 35 / 1000 -> 634
//   131 = 418878 / 23799 / 2 / 50 * 18210 / 314159 * 15192416 / 1000 = 154.9 -> 154
TEST(MotorCalc, MotorTableWithinTheMastersLimits) {
  const struct {
    const char* what;
    int64_t p120;
    int32_t U, f, I, n, z;
    const char* cos;
    const char *rs, *v131, *v133, *v135;
  } motors[] = {
      {"460 V 280 A 150 kW", 15000, 460, 50, 28000, 1480, 4, "0.85", "0.0558", "0.0154", "0.0634", "1.7576"},
      {"500 V 300 A 200 kW", 20000, 500, 50, 30000, 1485, 4, "0.86", "0.0286", "0.012", "0.0683", "1.8933"},
      {"400 V 160 A 90 kW 60 Hz", 9000, 400, 60, 16000, 1760, 4, "0.82", "0.0034", "0.0431", "0.0946", "2.623"},
      {"400 V 23.5 A 11 kW", 1100, 400, 50, 2350, 1440, 4, "0.8", "0.4043", "0.5214", "0.6053", "16.7777"},
  };
  for (const auto& m : motors) {
    MotorInputs in;
    in.P = m.p120 * 10;
    in.U = m.U;
    in.f = m.f;
    in.I = m.I;
    in.n = m.n;
    in.z = m.z;
    in.d130 = in.d131 = in.d133 = in.d135 = 10000;
    const MotorResult r = ComputeMotorData(m.cos, true, "", in);
    ASSERT_EQ(r.status, MotorResult::Ok) << m.what;
    EXPECT_EQ(r.ew130, m.rs) << m.what;
    EXPECT_EQ(r.ew131, m.v131) << m.what;
    EXPECT_EQ(r.ew133, m.v133) << m.what;
    EXPECT_EQ(r.ew134, m.v133) << m.what;
    EXPECT_EQ(r.ew135, m.v135) << m.what;
  }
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

// The equivalent-circuit values of two motors, worked out by hand from the formulas; the
// texts are the raw values divided by the parameters' divisors.
TEST(MotorCalc, HandWorkedValuesOfTwoMotors) {
  // Motor 1: the 11 kW motor above, cos phi 0.8 (sine table entry 10 = 6000000), Rs computed.
  //   A   = 400 * 173 * 2350 * 0.8              = 162620000 * 0.8 = 130096000
  //   B   = 11000 * 10000                       = 110000000
  //   Rs  = (A - B) / (9 * 2350 * 2350 / 10000) = 20096000 / 4970.25 = 4043.257 -> 4043
  //   S   = 2 * 50 * 314159 - 4 * 1440 / 10 * 314159 / 6 = 31415900 - 30159264 = 1256636
  //   Is  = 6000000 / 100 * 2350 / 100          = 1410000
  //   Ic  = 0.8 * 100 * 2350 / 100              = 1880
  //   E   = 400000000 / 173 * 100 - 4043 * 2350 = 231213872.83 - 9501050 = 221712822.83 -> 221712822
  //   X   = 221712822 / 1410000 * 1100          = 172967.45 -> 172967
  //   135 = 172967 * 97 / 100                   = 16777799 / 100 = 167777.99 -> 167777
  //   133 = 172967 * 35 / 1000                  = 6053845 / 1000 = 6053.845 -> 6053
  //   131 = 1256636 / 1880 / 2 / 50 * (6053 + 167777) / 314159 * 1410000 / 1000
  //       = 4 * 750 * 173830 / 100000 (1256636 = 4 * 314159, 1410000 = 750 * 1880) = 5214.9 -> 5214
  //   divisors 10000: 0.4043, 0.5214, 0.6053, 16.7777
  MotorInputs m1 = motor();
  const MotorResult r1 = ComputeMotorData("0.8", true, "", m1);
  ASSERT_EQ(r1.status, MotorResult::Ok);
  EXPECT_EQ(r1.ew130, "0.4043");
  EXPECT_EQ(r1.ew131, "0.5214");
  EXPECT_EQ(r1.ew133, "0.6053");
  EXPECT_EQ(r1.ew134, "0.6053");
  EXPECT_EQ(r1.ew135, "16.7777");

  // Motor 2: 5.5 kW (120 = 550), 380 V, 50 Hz, 12.40 A, 1420 rpm, 4 poles, cos phi 0.75 (entry 5
  // = 6614378), Rs typed as 1.25 with divisor 1000; divisors 1000, 1000, 1000 and 100.
  //   A   = 380 * 173 * 1240 * 0.75             = 81517600 * 0.75 = 61138200 > B = 5500 * 10000
  //   Rs  = 1.25 * 1000                         = 1250
  //   S   = 2 * 50 * 314159 - 4 * 1420 / 10 * 314159 / 6 = 31415900 - 29740385.33 = 1675514.67 -> 1675514
  //   Is  = 6614378 / 100 * 1240 / 100          = 820182.87 -> 820182
  //   Ic  = 0.75 * 100 * 1240 / 100             = 930
  //   E   = 380000000 / 173 * 100 - 1250 * 1240 = 219653179.19 - 1550000 = 218103179.19 -> 218103179
  //   X   = 218103179 / 820182 * 1100           = 292512.51 -> 292512
  //   135 = 292512 * 97 / 100                   = 28373664 / 100 = 283736.64 -> 283736
  //   133 = 292512 * 35 / 1000                  = 10237920 / 1000 = 10237.92 -> 10237
  //   131 = 1675514 / 930 / 2 / 50 * (10237 + 283736) / 314159 * 820182 / 1000
  //       = 18.016279 * 293973 / 314159 * 820.182 = 13827.17 -> 13827
  //   texts: 131 13827 / 1000, 133 10237 / 1000, 135 283736 / 100
  MotorInputs m2;
  m2.P = 550 * 10;
  m2.U = 380;
  m2.f = 50;
  m2.I = 1240;
  m2.n = 1420;
  m2.z = 4;
  m2.d130 = 1000;
  m2.d131 = 1000;
  m2.d133 = 1000;
  m2.d135 = 100;
  const MotorResult r2 = ComputeMotorData("0.75", false, "1.25", m2);
  ASSERT_EQ(r2.status, MotorResult::Ok);
  EXPECT_TRUE(r2.ew130.empty());
  EXPECT_EQ(r2.ew131, "13.827");
  EXPECT_EQ(r2.ew133, "10.237");
  EXPECT_EQ(r2.ew134, "10.237");
  EXPECT_EQ(r2.ew135, "2837.36");
}

TEST(MotorCalc, ValueFieldsRoundToTheDivisorsStep) {
  // Decimal texts that a double holds just below their value still give their own raw value.
  const struct { const char* text; uint32_t divisor; int32_t raw; } cases[] = {
      {"4,8", 100, 480},          {"4.8", 100, 480},          {"0.475", 10000, 4750},
      {"0.6969", 10000, 6969},    {"0.47506", 10000, 4751},   {"0.47504", 10000, 4750},
      {"-0.475", 10000, -4750},   {"19.3167", 10000, 193167}, {"214748.3647", 10000, 2147483647},
  };
  for (const auto& c : cases) {
    int32_t raw = 0;
    ASSERT_TRUE(ParseScaledValue(c.text, c.divisor, &raw)) << c.text;
    EXPECT_EQ(raw, c.raw) << c.text;
  }
  int32_t raw = 0;
  EXPECT_FALSE(ParseScaledValue("214748.3648", 10000, &raw));  // beyond 32 bits
  // What a refusal says: too large is not "no number".
  EXPECT_EQ(ReadScaledValue("99999999", 10000, &raw), ScaledEntry::TooLarge);
  EXPECT_EQ(ReadScaledValue("9999x", 10000, &raw), ScaledEntry::NotANumber);
  EXPECT_EQ(ScaledValueLimitText(10000), "214748.3647");
}

}  // namespace
}  // namespace vesk
