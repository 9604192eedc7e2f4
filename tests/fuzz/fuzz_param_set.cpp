// A parameter-set file (*.RXP) as the load command reads it, then the loaded set's lists,
// value texts, printout, and the set saved and loaded again.
#include "fuzz_support.h"
#include "model/global.h"
#include "param/param_files.h"

#include <algorithm>

using namespace vesk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::FreshState fresh;
  const std::string path = fuzz::WriteInput("Set.RXP", data, size);
  DriveInfo info;
  const int code = ReadParameterSetFile(path, info);
  ParamFileMessage(code, path);
  if (code != kFileOk) return 0;
  const auto& items = Descriptions.items();
  ParamSet.HydMaster = std::any_of(items.begin(), items.end(), [](const TParamDesc& d) { return d.Number == 3209; });
  ParamSet.ParamSetValid = true;
  fuzz::UseLoadedSet(info);
  fuzz::SaveAndLoadSet(info);
  return 0;
}
