// The motor's equivalent-circuit values from its nameplate data and cos phi.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

extern const std::array<int32_t, 18> SinPhiTable;

struct MotorInputs {
  int64_t P = 0;  // rated power: value of 120 times 10
  int32_t U = 0;  // 122
  int32_t f = 0;  // 123
  int32_t I = 0;  // 124
  int32_t n = 0;  // 125
  int32_t z = 0;  // 139
  uint32_t d130 = 1, d131 = 1, d133 = 1, d135 = 1;  // divisors
};

// The inputs from data set 1 of the set in memory (the last description of a number counts).
MotorInputs CollectMotorInputs();

struct MotorResult {
  enum Status { Ok, CosNotNumber, CosOutOfRange, PowerTooHigh, MathError } status = Ok;
  bool rsComputed = false;
  int zeroParam = 0;  // MathError: the parameter whose value 0 made a division by zero; 0: too large
  std::vector<int> causes;  // MathError, too large: the parameters the too large value comes from
  std::string ew130, ew131, ew133, ew134, ew135;  // new texts of the value fields
};

// COSTEXT as typed; EW130 the current text of the 130 field (used when Rs is not computed).
MotorResult ComputeMotorData(const std::string& cosText, bool computeRs, const std::string& ew130,
                             const MotorInputs& in);

// The text of a computed value: four decimals, trimmed.
std::string MotorValueText(long double x);

// A value field's text as a raw value for divisor DIVISOR, rounded to the nearest step of the
// divisor: false when it is no number or does not fit 32 bits.
bool ParseScaledValue(const std::string& text, uint32_t divisor, int32_t* raw);
// The same, saying why a text is refused.
enum class ScaledEntry { Ok, NotANumber, TooLarge };
ScaledEntry ReadScaledValue(const std::string& text, uint32_t divisor, int32_t* raw);
// The largest value a field of divisor DIVISOR takes, as the field shows it.
std::string ScaledValueLimitText(uint32_t divisor);

}  // namespace vesk
