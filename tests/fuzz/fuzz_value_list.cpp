// A value-list file (*.olo) as the load command reads it, then the list saved and read back.
#include "fuzz_support.h"
#include "model/global.h"
#include "model/text_file.h"
#include "param/param_files.h"

#include <cstdlib>

using namespace vesk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::FreshState fresh;
  const std::string path = fuzz::WriteInput("Values.olo", data, size);
  std::vector<std::pair<int32_t, int32_t>> rows;
  if (!ReadValueListFile(path, rows)) return 0;
  ParamSet.ValueListMode = true;
  const std::string saved = fuzz::WorkDir() + "/saved.olo";
  if (!WriteTextLines(saved, ValueListFileLines())) std::abort();
  std::vector<std::pair<int32_t, int32_t>> again;
  // What was saved must come back: the rows a technician saw are the rows the file holds.
  if (!ReadValueListFile(saved, again)) std::abort();
  std::vector<std::pair<int32_t, int32_t>> kept;
  for (const auto& r : rows)
    if (r.first != 0) kept.push_back(r);
  if (again != kept) std::abort();
  return 0;
}
