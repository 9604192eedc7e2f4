/*
 * Keeps COM numbering stable: Scan rereads [PORTS], puts back this run's unsaved numbers that the
 * file has not reused, and gives new devices free numbers; Record writes the pending numbers once
 * the settings file exists.
 */
#include "link/port_registry.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>

#include "base/conv.h"
#include "model/ini_file.h"
#include "model/settings.h"

namespace vesk {

PortMap ReadPortMap(const std::string& settingsFolder) {
  PortMap map;
  if (settingsFolder.empty()) return map;
  const IniFile ini(SettingsFilePath(settingsFolder));
  for (const auto& [key, device] : ini.entries("PORTS")) {
    // Keys match case-insensitively: "com3" counts, while "COM" alone or "LPT1" is skipped.
    if (key.size() < 4 || ::strncasecmp(key.c_str(), "COM", 3) != 0) continue;
    int64_t n;
    // The suffix must parse strictly and lie in 1..kLastPortNumber.
    if (!StrToIntStrict(key.substr(3), n) || n < 1 || n > kLastPortNumber) continue;
    map[static_cast<int>(n)] = device;
  }
  return map;
}

void PortNumbering::Scan(const std::string& settingsFolder) {
  map_ = ReadPortMap(settingsFolder);
  // Numbers given earlier this run and not yet written keep their place, unless the file
  // has given that number to something else meanwhile.
  for (auto it = unrecorded_.begin(); it != unrecorded_.end();) {
    // emplace fails when the file already holds that number: the file wins and the pending entry
    // is dropped.
    if (map_.emplace(it->first, it->second).second) ++it;
    else it = unrecorded_.erase(it);
  }
  std::vector<SerialDevice> left;
  unrecorded_.merge(NumberNewDevices(map_, ListSerialDevices(roots_), Extent(), &left));
  unnumbered_.clear();
  for (const SerialDevice& d : left) unnumbered_.push_back(d.stable);
  Record(settingsFolder);
}

std::vector<std::string> PortNumbering::TakeUnnumbered() {
  std::vector<std::string> out;
  for (const std::string& d : unnumbered_) {
    if (std::find(named_.begin(), named_.end(), d) != named_.end()) continue;
    named_.push_back(d);
    out.push_back(d);
  }
  return out;
}

void PortNumbering::Record(const std::string& settingsFolder) {
  if (unrecorded_.empty() || settingsFolder.empty()) return;
  const std::string path = SettingsFilePath(settingsFolder);
  struct stat st;
  // Without a settings file the entries stay pending for a later Record.
  if (::stat(path.c_str(), &st) != 0) return;
  IniFile ini(path);
  for (const auto& [n, device] : unrecorded_) ini.writeString("PORTS", "COM" + std::to_string(n), device);
  // Cleared only on a successful save, so a failed write is retried at the next Record.
  if (ini.save()) unrecorded_.clear();
}

}  // namespace vesk
