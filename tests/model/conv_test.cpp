/*
 * Checks the shared conversion helpers one table case at a time: loose integer and comma-tolerant
 * float parsing, three-decimal formatting, padding, trimming trailing zeros, splitting into at
 * most six fields, the parameter filter, Windows-1252 round trips, and walking the global sample
 * and description lists. Each failure message carries the input that caused it. The list test
 * resets the globals first, because it expects them empty.
 */
#include <gtest/gtest.h>

#include "drive/reset.h"
#include "base/conv.h"
#include "base/cp1252.h"
#include "model/global.h"

namespace vesk {
namespace {

TEST(Conversions, StrToIntLooseTable) {
  // A number beyond its 32 bits is neither cut to the digits before the overflow nor wrapped
  // into another number: it goes to the end of the range, and the caller hears of it.
  const struct { const char* in; int32_t out; bool fits = true; } cases[] = {
      {"", 0}, {"12", 12}, {"  12", 12}, {"12.7", 12}, {"123|", 123}, {"$1F", 31},
      {"0x10", 16}, {"X1a", 26}, {"-5", -5}, {"+7", 7}, {"abc", 0}, {"|x", 0},
      {"-12a", -12},  // a trailing unit keeps the sign
      {"4294967295", -1}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      {"4294967346", INT32_MAX, false}, {"12345678901", INT32_MAX, false}, {"99999999999", INT32_MAX, false},
      {"4294967296;x", INT32_MAX, false}, {"-2147483649", INT32_MIN, false}, {"$1FFFFFFFF", INT32_MAX, false},
      {"123456789012345678901234567890", INT32_MAX, false},
  };
  for (const auto& c : cases) {
    // The flag starts as the opposite of the expected value, so a case passes only if
    // StrToIntLoose writes it; for "12" it starts false and must become true.
    bool fits = !c.fits;
    EXPECT_EQ(StrToIntLoose(c.in, &fits), c.out) << '"' << c.in << '"';
    EXPECT_EQ(fits, c.fits) << '"' << c.in << '"';
  }
}

TEST(Conversions, StrToFloatCommaTable) {
  const struct { const char* in; double out; } cases[] = {
      {"1,5", 1.5}, {"1.5", 1.5}, {"", 0.0}, {"  -0,25", -0.25}, {"1e3", 1000.0},
      {"12.5x", 12.5}, {"-3,75 A", -3.75}, {"abc", 0.0}, {"7", 7.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(StrToFloatComma(c.in), c.out) << '"' << c.in << '"';
}

TEST(Conversions, FormattingTable) {
  EXPECT_EQ(FloatToStr43(1), "1.000");
  EXPECT_EQ(FloatToStr43(-0.5), "-0.500");
  EXPECT_EQ(FloatToStr43(1234.5678), "1234.568");
  // 0.0005 comes out as "0.001", so the value is rounded at three places, not cut.
  EXPECT_EQ(FloatToStr43(0.0005), "0.001");
  EXPECT_EQ(IntToText(-42), "-42");
  EXPECT_EQ(PadString("COM3", 6, false, " "), "COM3  ");
  EXPECT_EQ(PadString("7", 3, true, "0"), "007");
  // A text longer than the width comes back whole; a two-character fill repeats whole, so "a"
  // padded to 4 with "xy" reaches five characters.
  EXPECT_EQ(PadString("123456789", 6, true, " "), "123456789");
  EXPECT_EQ(PadString("a", 4, true, "xy"), "xyxya");
}

TEST(Conversions, TrimNumberTextTable) {
  // Zeros after a point or comma are dropped, and so is the separator if nothing follows it; "10"
  // and "100" keep their zeros because they have no separator.
  const struct { const char* in; const char* out; } cases[] = {
      {"   1.500", "1.5"}, {"2.000", "2"}, {"-0.000", "-0"}, {"12,50", "12,5"},
      {"0.000", "0"}, {"10", "10"}, {"100", "100"}, {" ", " "}, {"", ""},
  };
  for (const auto& c : cases) {
    std::string s = c.in;
    TrimNumberText(s);
    EXPECT_EQ(s, c.out) << '"' << c.in << '"';
  }
}

TEST(Conversions, SplitMax6) {
  std::array<std::string, 6> p;
  // Parts are filled from index 1; missing parts become empty, and parts past the count are
  // dropped, so seven fields with count 5 yield a to e.
  SplitMax6("a;b", ';', 2, p);
  EXPECT_EQ(p[1], "a");
  EXPECT_EQ(p[2], "b");
  SplitMax6("a", ';', 2, p);
  EXPECT_EQ(p[1], "a");
  EXPECT_EQ(p[2], "");
  SplitMax6("a;b;c;d;e;f;g", ';', 5, p);
  EXPECT_EQ((std::vector<std::string>{p[1], p[2], p[3], p[4], p[5]}),
            (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(ReplaceChar("a|b|c", '|', ';'), "a;b;c");
}

TEST(Conversions, ParameterFilter) {
  // 126 is usable only with the motor flag, 1977 only with the hydraulic flag, 1986 and 120 only
  // without theirs, and 1000 in every case.
  const struct { int32_t n; bool motor; bool hyd; bool usable; } cases[] = {
      {120, true, false, false}, {120, false, false, true}, {126, false, false, false},
      {126, true, false, true},  {1977, false, false, false}, {1977, false, true, true},
      {1986, false, true, false}, {1986, false, false, true}, {1000, true, true, true},
      {1000, false, false, true}, {141, false, true, false}, {136, true, true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsParameterUsable(c.n, c.motor, c.hyd), c.usable) << c.n << ' ' << c.motor << ' ' << c.hyd;
}

TEST(Conversions, Windows1252RoundTrip) {
  const std::string cp = "\xC4\xD6\xDC\xE4\xF6\xFC\xDF \x80 \xB0";  // ÄÖÜäöüß € °
  const std::string utf = Cp1252ToUtf8(cp);
  EXPECT_EQ(utf, "ÄÖÜäöüß € °");
  EXPECT_EQ(Utf8ToCp1252(utf), cp);
  // A character with no Windows-1252 byte becomes "?".
  EXPECT_EQ(Utf8ToCp1252("漢"), "?");
}

TEST(CursorLists, WalksAndFrees) {
  ResetGlobals();
  FreeSamples();  // empty: nothing happens
  EXPECT_EQ(Samples.current(), nullptr);
  FirstDescription();
  EXPECT_TRUE(Descriptions.atNone());
  for (int k = 0; k < 3; ++k) Samples.append({k * 0.1, double(k), uint8_t(k + 1)});
  // Appending leaves the cursor on the new sample, whose Kanal is k+1 = 3.
  EXPECT_EQ(Samples.current()->Kanal, 3);  // append point is the newest sample
  FirstSample();
  EXPECT_EQ(Samples.current()->Kanal, 1);
  // The count starts at 1 because FirstSample already stands on a sample; next() fails at the end
  // without moving off the last one.
  int visited = 1;
  while (Samples.next()) ++visited;
  EXPECT_EQ(visited, 3);
  EXPECT_EQ(Samples.current()->Kanal, 3);  // a walk ends on the last sample
  FreeSamples();
  EXPECT_EQ(Samples.current(), nullptr);
  EXPECT_TRUE(Samples.empty());
}

}  // namespace
}  // namespace vesk
