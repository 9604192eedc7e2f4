/*
 * Converts chart range values to dialog text by trimming FloatToStr43's output, and typed text
 * back to a number with a whole-text parse.
 */
#include "monitor/scaling.h"

#include <charconv>

#include "base/conv.h"

namespace vesk {

std::string ScaleFieldText(double x) {
  std::string s = FloatToStr43(x);
  // Zeros are cut only after a decimal point, so 1000 stays as it is, while 12.500 becomes 12.5
  // and 0.000 becomes 0.
  if (s.find('.') != std::string::npos || s.find(',') != std::string::npos)
    while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

double ScaleFieldValue(const std::string& text) {
  std::string s = text;
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  if (const size_t comma = s.find(','); comma != std::string::npos) s[comma] = '.';
  if (!s.empty() && s.back() == '.') s += '0';
  // from_chars takes no leading plus, so "+2,5" reads as 2.5 only once it is dropped here.
  if (!s.empty() && s.front() == '+') s.erase(0, 1);
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // Only a number as a whole counts; "1.5 mm" or "abc" are no range.
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return 0;
  return v;
}

}  // namespace vesk
