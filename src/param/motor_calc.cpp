#include "param/motor_calc.h"

#include <cmath>

#include "model/conv.h"
#include "model/global.h"

namespace vesk {

const std::array<int32_t, 18> SinPhiTable = {7141428, 7042016, 6939740, 6834471, 6726068, 6614378,
                                             6499230, 6380438, 6257795, 6131068, 6000000, 5864298,
                                             5723635, 5577633, 5425863, 5267826, 5102940, 4930517};

namespace {

using ext = long double;  // the calculation runs in 80-bit extended precision

// An integer product that keeps its low 32 bits, as the drive's own firmware computes it.
int32_t mul32(int64_t a, int64_t b) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(a * b))); }

struct MathFault {};

// Toward zero, then the low 32 bits; beyond 64 bits is an arithmetic fault.
int32_t trunc32(ext x) {
  if (!std::isfinite(x) || x >= 9.2233720368547758e18L || x <= -9.2233720368547758e18L) throw MathFault{};
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(std::trunc(x)))));
}

ext div(ext a, ext b) {
  if (b == 0) throw MathFault{};
  return a / b;
}

}  // namespace

MotorInputs CollectMotorInputs() {
  MotorInputs in;
  for (const TParamDesc& d : Descriptions.items()) {
    switch (d.Number) {
      case 120: in.P = mul32(d.Value1, 10); break;
      case 122: in.U = d.Value1; break;
      case 123: in.f = d.Value1; break;
      case 124: in.I = d.Value1; break;
      case 125: in.n = d.Value1; break;
      case 139: in.z = d.Value1; break;
      case 130: in.d130 = d.Divisor; break;
      case 131: in.d131 = d.Divisor; break;
      case 133: in.d133 = d.Divisor; break;
      case 135: in.d135 = d.Divisor; break;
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

bool ParseScaledValue(const std::string& text, uint32_t divisor, int32_t* raw) {
  double v;
  if (!StrToFloatStrict(ReplaceChar(text, ',', '.'), v)) return false;
  // Rounded to the divisor's step: "4.8" is 4.79999... as a double, and must still be 480.
  const ext x = std::round(static_cast<ext>(v) * divisor);
  if (!std::isfinite(x) || x > 2147483647.0L || x < -2147483648.0L) return false;
  *raw = static_cast<int32_t>(x);
  return true;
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
    const ext A = static_cast<ext>(mul32(mul32(in.U, 173), in.I)) * c;
    const ext B = mul32(in.P, 10000);
    if (B >= A) {
      r.status = MotorResult::PowerTooHigh;
      return r;
    }
    int32_t Rs;
    if (computeRs) {
      Rs = trunc32(div(A - B, div(mul32(mul32(9, in.I), in.I), 10000)));
      r.rsComputed = true;
      r.ew130 = MotorValueText(div(Rs, in.d130));
    } else {
      Rs = trunc32(static_cast<ext>(StrToFloatComma(ew130)) * in.d130);
    }
    const int32_t S = trunc32(static_cast<ext>(mul32(mul32(2, in.f), 314159)) -
                              div(mul32(in.z, in.n), 10) * 314159 / 6);
    // The hundredfold cos phi is formed exactly; from 0.699 up to 0.70 it falls below the
    // table's first entry, which then serves.
    int k = static_cast<int>(std::trunc(static_cast<ext>(c) * 100)) - 70;
    if (k < 0) k = 0;
    const int32_t Is = trunc32(static_cast<ext>(SinPhiTable[static_cast<size_t>(k)]) / 100 * in.I / 100);
    const int32_t Ic = trunc32(static_cast<ext>(c) * 100 * in.I / 100);
    const int32_t E = trunc32(div(mul32(in.U, 1000000), 173) * 100 - mul32(Rs, in.I));
    const int32_t X = trunc32(div(E, Is) * 1100);
    const int32_t V135 = trunc32(div(mul32(X, 97), 100));
    const int32_t V133 = trunc32(div(mul32(X, 35), 1000));
    const int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(V133) + static_cast<uint32_t>(V135));
    const int32_t V131 = trunc32(div(div(div(div(S, Ic), 2), in.f) * sum, 314159) * Is / 1000);
    r.ew131 = MotorValueText(div(V131, in.d131));
    r.ew133 = MotorValueText(div(V133, in.d133));
    r.ew134 = r.ew133;
    r.ew135 = MotorValueText(div(V135, in.d135));
  } catch (const MathFault&) {
    r.status = MotorResult::MathError;
  }
  return r;
}

}  // namespace vesk
