/*
 * Checks the drive rules against fixed expectations. It covers the indexed parameter and its
 * selector for each model, which numbers belong on the index page, the speed-limited range, how a
 * hydraulic set or type text is recognised, how a divisor becomes a number of decimals, and the
 * motor data numbers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/drive_rules.h"

namespace vesk {
namespace {

TEST(DriveRules, IndexedParameterAndItsSelector) {
  EXPECT_EQ(IndexedParameter(false), 1978);
  EXPECT_EQ(IndexedParameter(true), 1987);
  EXPECT_EQ(SelectorParameter(IndexedParameter(false)), 1977);
  EXPECT_EQ(SelectorParameter(IndexedParameter(true)), 1986);
  // The index page holds the indexed parameter and its selector only for the model given by hyd,
  // and neither for the other model. 1979, one past the standard indexed number, is on no page.
  const struct { int32_t n; bool hyd; bool indexPage; } cases[] = {
      {1977, false, true}, {1978, false, true}, {1986, false, false}, {1987, false, false},
      {1986, true, true},  {1987, true, true},  {1977, true, false},  {1978, true, false}, {1979, false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsIndexPageParameter(c.n, c.hyd), c.indexPage) << c.n << ' ' << c.hyd;
}

TEST(DriveRules, SpeedLimitedParameters) {
  std::vector<int32_t> limited;
  // Scanning the whole range 1900 to 1999 makes the expected list also prove that no other number
  // there is limited.
  for (int32_t n = 1900; n < 2000; ++n)
    if (IsSpeedLimited(n)) limited.push_back(n);
  EXPECT_EQ(limited, (std::vector<int32_t>{1921, 1922, 1924, 1925}));  // not 1920 itself, not 1923
}

TEST(DriveRules, HydraulicModel) {
  struct D { int32_t Number; };
  // A local struct with only a Number field is accepted. A set holding 3209 counts as hydraulic,
  // while a set with 3208 or with no entries does not.
  EXPECT_TRUE(IsHydraulicSet(std::vector<D>{{110}, {3209}}));
  EXPECT_FALSE(IsHydraulicSet(std::vector<D>{{110}, {3208}}));
  EXPECT_FALSE(IsHydraulicSet(std::vector<D>{}));
  const struct { const char* text; bool hyd; } cases[] = {
      {"PNV_745 V4.12", true}, {"P_745", true}, {"PNV745", false}, {"RX745 V4.12", false}, {"", false}, {" P_", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsHydraulicTypeText(c.text), c.hyd) << c.text;
}

TEST(DriveRules, DivisorToDecimals) {
  const struct { uint32_t divisor; int decimals; } cases[] = {
      {1, 0}, {5, 0}, {10, 1}, {100, 2}, {1000, 3}, {10000, 4}, {100000, 0}, {3600000, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DecimalsOfDivisor(c.divisor), c.decimals) << c.divisor;
}

// The list sends 130 to 136 to the motor data dialog; the dialog has rows for six of them.
TEST(DriveRules, MotorDataParameters) {
  // 129 and 137 lie just outside the range, so both ends, 130 and 136, are checked as inclusive.
  for (int32_t n : {129, 130, 132, 136, 137}) EXPECT_EQ(IsMotorDataParameter(n), n >= 130 && n <= 136) << n;
  // 132 counts as a motor data parameter above, yet it has no row here, so the rows cannot be
  // derived from the parameter range.
  EXPECT_EQ(kMotorDataRows, (std::array<uint16_t, 6>{130, 131, 133, 134, 135, 136}));
}

}  // namespace
}  // namespace vesk
