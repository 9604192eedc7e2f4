// The motor database "_Motordaten.csv" as the program reads it at start, then every motor
// applied to a set the way the motor dialog applies the chosen row.
#include "fuzz_support.h"
#include "model/global.h"
#include "model/reference_files.h"
#include "param/param_set.h"

#include <cstdlib>

using namespace vesk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::FreshState fresh;
  fuzz::WriteInput(kMotorFileName, data, size);
  const int count = LoadMotorData(fuzz::WorkDir());
  if (count != static_cast<int>(Motors.MotorLines.size())) std::abort();
  if (Motors.MotorHeaderCount >= static_cast<int32_t>(Motors.MotorColumnParam.size())) std::abort();
  for (int n : {120, 122, 123, 124, 125, 130, 139}) Descriptions.append().Number = static_cast<uint16_t>(n);
  for (const std::string& line : Motors.MotorLines) {
    for (const RefusedMotorField& f : ApplyMotorLine(line))
      if (f.text.empty()) std::abort();  // an empty field leaves its parameter alone
  }
  return 0;
}
