// Files that grow: the [PORTS] section of the settings file read and written, and the values
// pass of the parameter-set reader. Each runs over a range of sizes and reports the fitted order of
// growth, which must stay linear (about N, not N^2).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "drive/reset.h"
#include "model/global.h"
#include "model/ini_file.h"
#include "model/settings.h"
#include "model/text_file.h"
#include "param/param_files.h"
#include "link/port_registry.h"

namespace {

using namespace vesk;

std::string tempFolder() {
  char tmpl[] = "/tmp/vesk-bench-XXXXXX";
  return ::mkdtemp(tmpl) ? tmpl : "/tmp";
}

// A settings file with N port keys, read as at start-up.
void BM_PortMap(benchmark::State& state) {
  const std::string folder = tempFolder() + "/";
  std::vector<std::string> lines = {"[GLOBAL]", "Sprache=1", "[PORTS]"};
  for (int64_t k = 0; k < state.range(0); ++k)
    lines.push_back("COM" + std::to_string(5 + k % 95) + "x" + std::to_string(k) + "=/dev/serial/by-id/usb-" + std::to_string(k));
  lines.push_back("COM5=/dev/ttyUSB0");
  WriteTextLines(SettingsFilePath(folder), lines);
  for (auto _ : state) benchmark::DoNotOptimize(ReadPortMap(folder));
  state.SetComplexityN(state.range(0));
  ::unlink(SettingsFilePath(folder).c_str());
  ::rmdir(folder.c_str());
}
BENCHMARK(BM_PortMap)->RangeMultiplier(2)->Range(2500, 20000)->Complexity();

// N new keys written into a settings file, as a first start or a long port map writes them,
// each read back at once.
void BM_NewKeys(benchmark::State& state) {
  for (auto _ : state) {
    IniFile f;
    for (int64_t k = 0; k < state.range(0); ++k) {
      const std::string key = "COM" + std::to_string(5 + k);
      f.writeString("PORTS", key, "/dev/serial/by-id/usb-" + std::to_string(k));
      benchmark::DoNotOptimize(f.readString("PORTS", key, ""));
    }
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NewKeys)->RangeMultiplier(2)->Range(2500, 20000)->Complexity();

// A parameter-set file with N descriptions and N values lines, the speed limits among them.
void BM_ParameterSetValues(benchmark::State& state) {
  const std::string folder = tempFolder();
  const int64_t n = state.range(0);
  std::vector<std::string> lines = {"&&", "Info", "&&"};
  for (int64_t k = 0; k < n; ++k) lines.push_back("!" + std::to_string(1 + k % 4095) + "_" + std::to_string(k / 4095) + ";1");
  for (int64_t k = 0; k < n; ++k) lines.push_back("!" + std::to_string(1 + k % 4095) + ";2");
  lines.push_back("**Bench");
  for (int64_t k = 0; k < n; ++k) {
    lines.insert(lines.end(), {"#" + std::to_string(1 + k % 4095) + ";" + std::to_string(k / 4095), "P", "0;0;0;0;0",
                               "0", "100000", "1", "15", "  "});
  }
  const std::string path = folder + "/bench.RXP";
  WriteTextLines(path, lines);
  for (auto _ : state) {
    ResetGlobals();
    DriveInfo info;
    benchmark::DoNotOptimize(ReadParameterSetFile(path, info));
  }
  state.SetComplexityN(n);
  ResetGlobals();
  ::unlink(path.c_str());
  ::rmdir(folder.c_str());
}
BENCHMARK(BM_ParameterSetValues)->RangeMultiplier(2)->Range(2500, 20000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
