// The settings file as the program reads it at start, with its port map, then what the
// program does with it: the channel slots of a recording, the COM port registry, and the
// file saved back (a second save must change nothing).
#include "fuzz_support.h"
#include "link/com_manager.h"
#include "link/telegram.h"
#include "model/global.h"
#include "model/settings.h"
#include "model/text_file.h"
#include "monitor/channels.h"
#include "monitor/recorder.h"
#include "link/port_registry.h"

#include <cstdlib>

using namespace vesk;

namespace {
std::string fileText(const std::string& path) {
  std::vector<std::string> lines;
  ReadTextLines(path, lines, {.stopAtCtrlZ = false, .decode = false});
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::FreshState fresh;
  const std::string path = fuzz::WriteInput(kSettingsFileName, data, size);
  LoadSettings(fuzz::WorkDir());
  ApplyDefaultChannelColours(CfgRec);
  BaudTable.at(static_cast<size_t>(CfgRec.Baudrate));
  Lang.LanguageNames.at(static_cast<size_t>(CfgRec.Sprache));
  for (size_t k = 1; k <= 8; ++k) BitMaskOf(CfgRec.CH[k].Bit);
  AssignSlots();

  const std::map<int, std::string> ports = ReadPortMap(fuzz::WorkDir());
  for (const auto& [n, device] : ports) ProbeComPort(n, ports);
  TCOMManager registry([&ports](int n) {
    const auto it = ports.find(n);
    return it == ports.end() ? std::string() : it->second;
  });
  registry.EnumerateComPorts(99);
  registry.PortExists(CfgRec.Port);
  registry.DevicePath(CfgRec.Port);

  if (!SaveSettings()) std::abort();
  const std::string first = fileText(path);
  LoadSettings(fuzz::WorkDir());
  if (!SaveSettings()) std::abort();
  if (fileText(path) != first) std::abort();
  return 0;
}
