/*
 * Checks that scale-range values become text with at most three decimals, and that typed range
 * text reads back as a number, with 0 for text that is not one whole number.
 */
#include <gtest/gtest.h>

#include "monitor/scaling.h"

namespace vesk {
namespace {

TEST(ScalingText, RangeShownWithAtMostThreeDecimals) {
  const std::pair<double, const char*> cases[] = {
      {1000, "1000"}, {12.5, "12.5"}, {0, "0"}, {-3.25, "-3.25"}, {0.0004, "0"}, {2.12345, "2.123"}, {-0.5, "-0.5"},
  };
  // 0.0004 has nothing left at three decimals and shows as plain 0.
  for (auto [v, text] : cases) EXPECT_EQ(ScaleFieldText(v), text) << v;
}

TEST(ScalingText, TypedRangeKeepsSignAndPoint) {
  const std::pair<const char*, double> cases[] = {
      {"1,5", 1.5}, {"1.5", 1.5}, {"-7", -7}, {"2.", 2}, {"-0,25", -0.25}, {" 12 ", 12},
      {"abc", 0},   {"", 0},      {"1.5 mm", 0}, {"1e3", 1000}, {"+4", 4},
  };
  // A comma works as the decimal point and blanks around the number are ignored, but trailing text
  // such as a unit makes the whole entry 0, not its leading number.
  for (auto [text, v] : cases) EXPECT_DOUBLE_EQ(ScaleFieldValue(text), v) << text;
}

}  // namespace
}  // namespace vesk
