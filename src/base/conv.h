// Text and number conversions with the program's own leniency rules.
// All texts are byte strings; positions count from 1 where the callers expect it.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <string>

namespace vesk {

// Fills S up to Width by putting Pad in front (Left) or behind it; never shortens.
std::string PadString(const std::string& s, int width, bool left, const std::string& pad);

// Fixed point with three decimals, "." as point, padded left with blanks to 4 characters.
std::string FloatToStr43(double x);

// X in fixed-point notation with DECIMALS decimals and "." as the point, whatever the
// locale, right-aligned in WIDTH characters.
std::string FormatFixed(double x, int decimals, int width = 0);

// Plain decimal text of N.
std::string IntToText(int32_t n);

// The integer at the start of S: leading blanks skipped, optional sign, "$", "x" or "0x"
// introduce hexadecimal digits; reading stops at the first other character. Never fails: a
// number beyond 32 bits (above 4294967295, which counts as its 32-bit pattern, or below
// -2147483648) gives the nearest end of the signed range, and FITS, when given, false.
// NUMBER, when given, tells whether the text begins with a number at all (else the result is 0).
int32_t StrToIntLoose(const std::string& s, bool* fits = nullptr, bool* number = nullptr);

// Strict integer: the whole text, less blanks and control characters around it, must be one
// signed 64-bit number (optional sign, decimal digits, or hexadecimal after "$" or "0x").
// Returns false when it is not. Used for file fields that must be exact.
bool StrToIntStrict(const std::string& s, int64_t& value);

// Strict real number: the whole text, less blanks and control characters around it, must be
// one finite decimal number with "." as the point (optional sign, no exponent). Returns false
// when it is not. Used for numbers the user types.
bool StrToFloatStrict(const std::string& s, double& value);

// Real number with "," accepted as decimal point. Never fails.
double StrToFloatComma(const std::string& s);

// Cleans a formatted number text in place: leading blanks, trailing zeros, trailing point.
void TrimNumberText(std::string& s);

// Splits a file line at Sep into Parts[1..5]; Parts[1..N] are emptied first.
void SplitMax6(std::string s, char sep, int n, std::array<std::string, 6>& parts);

// Copy of S with every OldChar replaced by NewChar.
std::string ReplaceChar(std::string s, char oldChar, char newChar);

// Whether a parameter is offered for the motor type (parameter 110 = 1) and the model of
// the loaded set (hydraulic or standard).
bool IsParameterUsable(int32_t number, bool motor110, bool hydMaster);

// ASCII upper and lower case of a byte string (the program's texts compare without case this way).
std::string UpperCase(std::string s);
std::string LowerCase(std::string s);

}  // namespace vesk
