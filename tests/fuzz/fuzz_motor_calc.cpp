// The equivalent-circuit calculation of the motor dialog over any nameplate values, divisors,
// cos phi and resistance texts: a set file may hold any 32-bit value, and the calculation
// must end in a result or a refusal, never in an overflow.
#include <cstdlib>
#include <cstring>
#include <string>

#include "param/motor_calc.h"

using namespace vesk;

namespace {

template <class T>
T take(const uint8_t*& data, size_t& size) {
  T v{};
  const size_t n = size < sizeof v ? size : sizeof v;
  std::memcpy(&v, data, n);
  data += n;
  size -= n;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MotorInputs in;
  in.P = take<int64_t>(data, size);
  in.U = take<int32_t>(data, size);
  in.f = take<int32_t>(data, size);
  in.I = take<int32_t>(data, size);
  in.n = take<int32_t>(data, size);
  in.z = take<int32_t>(data, size);
  in.d130 = take<uint32_t>(data, size);
  in.d131 = take<uint32_t>(data, size);
  in.d133 = take<uint32_t>(data, size);
  in.d135 = take<uint32_t>(data, size);
  const bool computeRs = take<uint8_t>(data, size) & 1;
  // The rest: the cos phi text, then after a NUL the text of the resistance field.
  const std::string rest(reinterpret_cast<const char*>(data), size);
  const size_t nul = rest.find('\0');
  const std::string cos = rest.substr(0, nul);
  const std::string ew130 = nul == std::string::npos ? "" : rest.substr(nul + 1);
  const MotorResult r = ComputeMotorData(cos, computeRs, ew130, in);
  // A refusal for a too large value always names where it comes from.
  if (r.status == MotorResult::MathError && r.zeroParam == 0 && r.causes.empty()) std::abort();
  if (r.status == MotorResult::Ok && r.ew134 != r.ew133) std::abort();
  int32_t raw;
  ParseScaledValue(ew130, in.d130, &raw);
  return 0;
}
