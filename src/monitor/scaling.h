// The number texts of the scaling dialog: a chart range shown with at most three decimals,
// and a typed range read back with "," or "." as decimal point.
#pragma once

#include <string>

namespace vesk {

// X with three decimals and "." as point, less trailing zeros and a trailing point:
// 1000 as "1000", 12.5 as "12.5", 0 as "0".
std::string ScaleFieldText(double x);

// The value of a typed range: its first "," read as ".", a trailing "." completed by "0";
// a text that is not a number as a whole gives 0.
double ScaleFieldValue(const std::string& text);

}  // namespace vesk
