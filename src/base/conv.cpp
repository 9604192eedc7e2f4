/*
 * Converts between numbers and text: padding and fixed-point formatting, a loose integer reader
 * that clamps and ignores trailing text, strict integer and float readers that accept nothing but
 * a number, a float reader that takes a comma as the decimal point, trimming of number text,
 * splitting into up to five parts, case changes, and a check of which parameter numbers apply to a
 * drive. The functions hold no state of their own.
 */
#include "base/conv.h"

#include "base/drive_rules.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <charconv>
#include <cstdlib>

namespace vesk {

// Adds the whole PAD again and again until WIDTH is reached, so a longer pad may overshoot: "7"
// padded on the right with "ab" to width 4 gives "7abab". Text already at or beyond WIDTH comes
// back unchanged.
std::string PadString(const std::string& s, int width, bool left, const std::string& pad) {
  std::string r = s;
  if (pad.empty()) return r;  // an empty pad could never reach the width
  while (static_cast<int>(r.size()) < width) r = left ? pad + r : r + pad;
  return r;
}

std::string FormatFixed(double x, int decimals, int width) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  // Right-aligned with spaces: FormatFixed(1.5, 3, 8) gives "   1.500".
  return PadString(std::string(buf, r.ptr), width, true, " ");
}

// With three decimals the text is at least five characters ("0.000"), so a width of 4 never adds
// padding.
std::string FloatToStr43(double x) { return FormatFixed(x, 3, 4); }

std::string IntToText(int32_t n) { return std::to_string(n); }

namespace {
// Gives -1 for any character that is not a digit of BASE ('a' in base 10, for example). That ends
// the loose reader's number and makes the strict reader fail.
int digitValue(char c, int base) {
  int v;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  else return -1;
  return v < base ? v : -1;
}
}  // namespace

// Skips spaces only, not tabs. A hex prefix ('$', 'x', 'X' or "0x") counts only when no sign came
// first: "-0x10" reads the '0' in base 10, stops at 'x' and returns 0 with NUMBER true. No digits
// at all returns 0 with NUMBER false.
int32_t StrToIntLoose(const std::string& s, bool* fits, bool* number) {
  if (fits) *fits = true;
  if (number) *number = false;
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false, signSeen = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    signSeen = true;
    ++i;
  }
  int base = 10;
  if (!signSeen && i < s.size()) {
    if (s[i] == '$' || s[i] == 'x' || s[i] == 'X') {
      base = 16;
      ++i;
    } else if (s[i] == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
      base = 16;
      i += 2;
    }
  }
  // A number beyond its 32 bits is never cut or wrapped into another number: it goes to the
  // nearest end of the signed range, and FITS says so. Up to 4294967295 the 32-bit pattern
  // counts (unsigned parameters are written so).
  const uint64_t limit = neg ? uint64_t{1} << 31 : 0xFFFFFFFFull;
  uint64_t value = 0;
  size_t digits = 0;
  bool over = false;
  for (; i < s.size(); ++i) {
    const int d = digitValue(s[i], base);
    if (d < 0) break;
    if (!over) value = value * base + d;
    // Once past the limit the value stops growing, so the 64-bit sum cannot wrap. "4294967295"
    // gives -1 as a bit pattern, "4294967296" gives INT32_MAX with FITS false, and "-2147483648"
    // is exactly at the limit and gives INT32_MIN.
    over = over || value > limit;
    ++digits;
  }
  if (digits == 0) return 0;
  if (number) *number = true;
  if (over) {
    if (fits) *fits = false;
    return neg ? INT32_MIN : INT32_MAX;
  }
  // A number followed by other text keeps its sign: "-12 mm" is -12.
  return neg ? static_cast<int32_t>(0u - static_cast<uint32_t>(value)) : static_cast<int32_t>(static_cast<uint32_t>(value));
}

// Unlike the loose reader, this one takes a hex prefix after a sign ("-$1F" is -31) and fails on
// any other character, so "12 mm" is rejected. VALUE is written only on success.
bool StrToIntStrict(const std::string& text, int64_t& value) {
  // Blanks and control characters around the number do not count.
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  const std::string s = text.substr(b, e - b);
  if (s.empty()) return false;
  size_t i = 0;
  bool neg = false;
  if (s[i] == '+' || s[i] == '-') neg = s[i++] == '-';
  int base = 10;
  if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  } else if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  }
  if (i >= s.size()) return false;
  const uint64_t limit = neg ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    const int d = digitValue(s[i], base);
    if (d < 0) return false;
    // Tests v*base+d <= limit without overflowing. A minus sign allows one more, so INT64_MIN can
    // be reached through 0 - v.
    if (v > (limit - d) / base) return false;  // beyond 64 bits
    v = v * base + d;
  }
  value = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

// Fixed notation only: "1e3" fails because parsing stops at 'e' before the end. Infinity and NaN
// are turned down by the isfinite test, and text that is empty after trimming fails.
bool StrToFloatStrict(const std::string& text, double& value) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  if (b < e && text[b] == '+') ++b;  // from_chars takes a minus sign only
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data() + b, text.data() + e, v, std::chars_format::fixed);
  if (b == e || ec != std::errc() || end != text.data() + e || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// Commas become points first, so "1,5 A" reads 1.5. An exponent counts only with a digit after it:
// "2e" reads 2, "2e3" reads 2000. No digits before the exponent gives 0.0.
double StrToFloatComma(const std::string& text) {
  const std::string s = ReplaceChar(text, ',', '.');
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  const size_t start = i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  if (digits == 0) return 0.0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    size_t expDigits = 0;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j, ++expDigits;
    if (expDigits > 0) i = j;
  }
  // Trailing characters are ignored: users type "1,5 A" and mean 1.5, so the number's own
  // value counts, with its sign and decimal point.
  std::string number = s.substr(start, i - start);
  if (!number.empty() && number[0] == '+') number.erase(0, 1);
  double v = 0;
  std::from_chars(number.data(), number.data() + number.size(), v);
  return v;
}

// Leading spaces go but at least one character stays. Trailing zeros go only when there is a
// decimal separator, then a bare separator goes too: "12.50" becomes "12.5", "3.000" becomes "3",
// and "100" is left as it is.
void TrimNumberText(std::string& s) {
  while (s.size() >= 2 && s[0] == ' ') s.erase(0, 1);
  if (s.find('.') != std::string::npos || s.find(',') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
  }
  if (!s.empty() && (s.back() == '.' || s.back() == ',')) s.pop_back();
}

// Fills parts[1..5] and never touches parts[0]. When there are five or more separators, the text
// after the fifth is dropped: "a;b" gives "a" and "b", and parts past N that are not reached keep
// their old content.
void SplitMax6(std::string s, char sep, int n, std::array<std::string, 6>& parts) {
  for (int k = 1; k <= n && k <= 5; ++k) parts[k].clear();
  int k = 1;
  size_t p;
  while ((p = s.find(sep)) != std::string::npos && k <= 5) {
    parts[k] = s.substr(0, p);
    s = s.substr(p + 1);
    ++k;
  }
  if (k <= 5) parts[k] = s;
}

std::string ReplaceChar(std::string s, char oldChar, char newChar) {
  std::replace(s.begin(), s.end(), oldChar, newChar);
  return s;
}

// Some numbers apply only to a motor110 drive and others only to any other drive. A number that
// passes that test is still unusable when it is an index-page parameter.
bool IsParameterUsable(int32_t number, bool motor110, bool hydMaster) {
  auto in = [number](std::initializer_list<int32_t> l) {
    return std::find(l.begin(), l.end(), number) != l.end();
  };
  if (motor110 && in({120, 122, 123, 129, kPnuRotorResistance, kPnuStatorLeakage, kPnuRotorLeakage, kPnuMainReactance,
                      kPnuMagnetisingCurrent}))
    return false;
  if (!motor110 && in({126, 137, 140, 141})) return false;
  return !IsIndexPageParameter(number, hydMaster);
}

std::string UpperCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string LowerCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace vesk
