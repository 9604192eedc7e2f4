// The machine's port numbering as the settings file keeps it: [PORTS] maps COM numbers to the
// names devices keep across plugs and restarts; devices seen for the first time get the
// lowest free number and are recorded there.
#pragma once

#include <string>
#include <vector>

#include "platform/port_probe.h"

namespace vesk {

// COMn -> device path from the [PORTS] section of the settings file in SETTINGSFOLDER.
PortMap ReadPortMap(const std::string& settingsFolder);

// The port numbering of a machine, kept in [PORTS] of the settings file.
class PortNumbering {
 public:
  explicit PortNumbering(PortRoots roots = {}) : roots_(std::move(roots)) {}
  // Reads [PORTS] of the settings file in SETTINGSFOLDER, numbers the devices seen for the
  // first time and records them (see Record).
  void Scan(const std::string& settingsFolder);
  // Writes the numbers given this run into the settings file. Until the file exists (the
  // first start, before the licence is accepted) they are kept here and written later.
  void Record(const std::string& settingsFolder);
  std::string Probe(int n) const { return ProbeComPort(n, map_, roots_); }
  const PortMap& Map() const { return map_; }
  // The highest number offered (OfferedPortExtent of the map as last read).
  int Extent() const { return OfferedPortExtent(map_); }
  // The devices present that found no free number and have not been named before: each is
  // named once per run.
  std::vector<std::string> TakeUnnumbered();

 private:
  PortRoots roots_;
  PortMap map_, unrecorded_;
  std::vector<std::string> unnumbered_;  // stable names, in the order seen
  std::vector<std::string> named_;       // those already taken
};

}  // namespace vesk
