// The motor database "_Motordaten.csv" as the program reads it at start, then every motor
// applied to a set the way the motor dialog applies the chosen row.
#include "fuzz_support.h"
#include "base/conv.h"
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
    const std::vector<std::string> fields = SplitFields(line, 50);
    ParamSet.SelectedMotorName = fields.at(0);
    for (int k = 1; k <= Motors.MotorHeaderCount && k < static_cast<int>(fields.size()); ++k) {
      if (fields[static_cast<size_t>(k)].empty()) continue;
      if (FindDescription(Motors.MotorColumnParam.at(static_cast<size_t>(k)), 0, false)) {
        TParamDesc& d = *Descriptions.current();
        d.Value1 = d.Value2 = d.Value3 = d.Value4 = StrToIntLoose(fields[static_cast<size_t>(k)]);
      }
    }
  }
  return 0;
}
