#include "param/motor_calc.h"

#include <cmath>
#include <utility>
#include <vector>

#include "base/conv.h"
#include "base/drive_rules.h"
#include "model/global.h"

namespace vesk {

const std::array<int32_t, 18> SinPhiTable = {7141428, 7042016, 6939740, 6834471, 6726068, 6614378,
                                             6499230, 6380438, 6257795, 6131068, 6000000, 5864298,
                                             5723635, 5577633, 5425863, 5267826, 5102940, 4930517};

namespace {

using ext = long double;  // the calculation runs in 80-bit extended precision

// ZEROPARAM names the nameplate parameter whose value makes a divisor 0; otherwise CAUSES
// names the parameters whose values make a result too large to go on with.
struct MathFault {
  int zeroParam = 0;
  std::vector<int> causes;
};

// The integer products are formed in 64 bits: a motor within the master's limits (500 V at
// 300 A) takes U x 173 x I and 9 x I x I beyond 32 bits. Where a product fits 32 bits the
// result is the same as a 32-bit product's. Nameplate values far beyond any motor (a set file
// may hold any 32-bit value) would not fit even 64 bits: that ends the calculation, naming
// the parameters the product is made of.
int64_t mul(int64_t a, int64_t b, std::vector<int> causes = {}) {
  int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) throw MathFault{0, std::move(causes)};
  return r;
}

// Toward zero. A value the drive cannot hold in 32 bits is no result: it ends the calculation,
// naming the parameters it comes from (instead of a wrapped number shown as if it were right).
int32_t trunc32(ext x, std::vector<int> causes) {
  if (!std::isfinite(x) || x >= 2147483648.0L || x <= -2147483649.0L) throw MathFault{0, std::move(causes)};
  return static_cast<int32_t>(std::trunc(x));
}

ext div(ext a, ext b, int zeroParam) {
  if (b == 0) throw MathFault{zeroParam, {}};
  return a / b;
}
constexpr int kPower = 120, kVoltage = 122, kFrequency = 123, kCurrent = 124, kSpeed = 125, kPoles = 139;

}  // namespace

MotorInputs CollectMotorInputs() {
  MotorInputs in;
  for (const TParamDesc& d : Descriptions.items()) {
    switch (d.Number) {
      case 120: in.P = mul(d.Value1, 10); break;
      case 122: in.U = d.Value1; break;
      case 123: in.f = d.Value1; break;
      case 124: in.I = d.Value1; break;
      case 125: in.n = d.Value1; break;
      case 139: in.z = d.Value1; break;
      case kPnuStatorResistance: in.d130 = d.Divisor; break;
      case kPnuRotorResistance: in.d131 = d.Divisor; break;
      case kPnuStatorLeakage: in.d133 = d.Divisor; break;
      case kPnuMainReactance: in.d135 = d.Divisor; break;
      default: break;
    }
  }
  return in;
}

std::string MotorValueText(long double x) {
  std::string s = FormatFixed(static_cast<double>(x), 4, 13);
  TrimNumberText(s);
  return s;
}

ScaledEntry ReadScaledValue(const std::string& text, uint32_t divisor, int32_t* raw) {
  double v;
  if (!StrToFloatStrict(ReplaceChar(text, ',', '.'), v)) return ScaledEntry::NotANumber;
  // Rounded to the divisor's step: "4.8" is 4.79999... as a double, and must still be 480.
  const ext x = std::round(static_cast<ext>(v) * divisor);
  if (!std::isfinite(x) || x > 2147483647.0L || x < -2147483648.0L) return ScaledEntry::TooLarge;
  *raw = static_cast<int32_t>(x);
  return ScaledEntry::Ok;
}

bool ParseScaledValue(const std::string& text, uint32_t divisor, int32_t* raw) {
  return ReadScaledValue(text, divisor, raw) == ScaledEntry::Ok;
}

std::string ScaledValueLimitText(uint32_t divisor) {
  return MotorValueText(static_cast<ext>(2147483647) / (divisor ? divisor : 1));
}

MotorResult ComputeMotorData(const std::string& cosText, bool computeRs, const std::string& ew130,
                             const MotorInputs& in) {
  MotorResult r;
  double c;
  if (!StrToFloatStrict(cosText, c)) {
    r.status = MotorResult::CosNotNumber;
    return r;
  }
  if (static_cast<ext>(c) < 0.699L || static_cast<ext>(c) > 0.86L) {
    r.status = MotorResult::CosOutOfRange;
    return r;
  }
  try {
    const ext A = static_cast<ext>(mul(mul(in.U, 173), in.I, {kVoltage, kCurrent})) * c;
    const ext B = static_cast<ext>(mul(in.P, 10000, {kPower}));
    if (B >= A) {
      r.status = MotorResult::PowerTooHigh;
      return r;
    }
    int32_t Rs;
    if (computeRs) {
      Rs = trunc32(div(A - B, div(mul(mul(9, in.I), in.I, {kCurrent}), 10000, kCurrent), kCurrent),
                   {kPower, kVoltage, kCurrent});
      r.rsComputed = true;
      r.ew130 = MotorValueText(div(Rs, in.d130, kPnuStatorResistance));
    } else {
      Rs = trunc32(static_cast<ext>(StrToFloatComma(ew130)) * in.d130, {kPnuStatorResistance});
    }
    const int32_t S = trunc32(static_cast<ext>(mul(mul(2, in.f), 314159)) -
                                  div(mul(in.z, in.n), 10, 0) * 314159 / 6,
                              {kFrequency, kSpeed, kPoles});
    // The hundredfold cos phi is formed exactly; from 0.699 up to 0.70 it falls below the
    // table's first entry, which then serves.
    int k = static_cast<int>(std::trunc(static_cast<ext>(c) * 100)) - 70;
    if (k < 0) k = 0;
    const int32_t Is = trunc32(static_cast<ext>(SinPhiTable[static_cast<size_t>(k)]) / 100 * in.I / 100, {kCurrent});
    const int32_t Ic = trunc32(static_cast<ext>(c) * 100 * in.I / 100, {kCurrent});
    const int32_t E = trunc32(div(mul(in.U, 1000000), 173, 0) * 100 - mul(Rs, in.I), {kVoltage, kCurrent, kPnuStatorResistance});
    const int32_t X = trunc32(div(E, Is, kCurrent) * 1100, {kVoltage, kCurrent});
    const int32_t V135 = trunc32(div(mul(X, 97), 100, 0), {kVoltage, kCurrent});
    const int32_t V133 = trunc32(div(mul(X, 35), 1000, 0), {kVoltage, kCurrent});
    const int64_t sum = int64_t{V133} + V135;
    const int32_t V131 = trunc32(div(div(div(div(S, Ic, kCurrent), 2, 0), in.f, kFrequency) * sum, 314159, 0) * Is / 1000,
                                 {kVoltage, kFrequency, kCurrent, kSpeed, kPoles});
    r.ew131 = MotorValueText(div(V131, in.d131, kPnuRotorResistance));
    r.ew133 = MotorValueText(div(V133, in.d133, kPnuStatorLeakage));
    r.ew134 = r.ew133;
    r.ew135 = MotorValueText(div(V135, in.d135, kPnuMainReactance));
  } catch (const MathFault& f) {
    r.status = MotorResult::MathError;
    r.zeroParam = f.zeroParam;
    r.causes = f.causes;
  }
  return r;
}

}  // namespace vesk
