/*
 * Finds the serial ports of a Linux system and ties them to COM numbers. ListSerialDevices walks
 * the tty class in sysfs and drops entries with no hardware behind them. It names each remaining
 * node by its /dev/serial/by-id or by-path link when one exists. NumberNewDevices gives each
 * unnamed device the lowest free number from 5 in the shared PortMap. ProbeComPort turns a number
 * back into a node, with unmapped COM1 to COM4 falling back to ttyS0 to ttyS3. PortRoots moves the
 * sysfs and /dev roots, and the udev helpers give display names.
 */
#include "platform/port_probe.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <libudev.h>
#include <strings.h>
#include <sys/stat.h>


namespace vesk {

namespace {
// Numbers 1 to 4 stay reserved for the built-in ttyS0 to ttyS3.
constexpr int kFirstFreeNumber = 5;

bool isNode(const std::string& path, const PortRoots& roots) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  // Regular files count as nodes only when the roots allow it.
  return S_ISCHR(st.st_mode) || (roots.nodesMayBeFiles && S_ISREG(st.st_mode));
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string realPath(const std::string& path) {
  char real[PATH_MAX];
  return ::realpath(path.c_str(), real) ? std::string(real) : std::string();
}

std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ttyFolder(const PortRoots& roots, const std::string& name) { return roots.sys + "/class/tty/" + name; }

// The UART type the kernel reports for a serial-core tty: 0 means no chip behind it (a ttyS
// exists for every possible UART); -1 when the tty has no such attribute.
int uartType(const PortRoots& roots, const std::string& name) {
  std::ifstream f(ttyFolder(roots, name) + "/type");
  int type = -1;
  // A missing or unreadable attribute reads as -1.
  return f >> type ? type : -1;
}

// ttyS0..3: COM1..COM4.
int builtInNumber(const std::string& name) {
  if (name.size() != 5 || name.compare(0, 4, "ttyS") != 0 || name[4] < '0' || name[4] > '3') return 0;
  // For example, "ttyS2" gives 3 (COM3), while "ttyS4" or "ttyS10" give 0.
  return name[4] - '0' + 1;
}

// The link in FOLDER that leads to NODE, empty when none does.
std::string linkTo(const std::string& folder, const std::string& realNode) {
  for (const std::string& n : entries(folder))
    if (realPath(folder + "/" + n) == realNode) return folder + "/" + n;
  return {};
}

std::string udevProperty(const std::string& device, std::initializer_list<const char*> keys) {
  struct stat st;
  if (::stat(device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return {};
  udev* u = udev_new();
  if (!u) return {};
  std::string value;
  if (udev_device* dev = udev_device_new_from_devnum(u, 'c', st.st_rdev)) {
    for (const char* k : keys) {
      const char* v = udev_device_get_property_value(dev, k);
      // The first key with a non-empty value wins, so a database name is preferred to the device's
      // own.
      if (v && *v) {
        value = v;
        break;
      }
    }
    udev_device_unref(dev);
  }
  udev_unref(u);
  return value;
}
}  // namespace

std::vector<SerialDevice> ListSerialDevices(const PortRoots& roots) {
  std::vector<SerialDevice> out;
  for (const std::string& name : entries(roots.sys + "/class/tty")) {
    // Consoles and pseudo-terminals have no device behind them; an rfcomm link has one only
    // while it is connected, and is offered all the same.
    if (!exists(ttyFolder(roots, name) + "/device") && name.compare(0, 6, "rfcomm") != 0) continue;
    const int type = uartType(roots, name);
    // Type 0 is a ttyS slot with no chip behind it. A ttyS0 to ttyS3 without the type attribute is
    // left out as well, while other ttys without it stay.
    if (type == 0 || (type < 0 && builtInNumber(name) > 0)) continue;
    const std::string node = roots.dev + "/" + name;
    if (!isNode(node, roots)) continue;
    const std::string real = realPath(node);
    std::string stable = linkTo(roots.dev + "/serial/by-id", real);
    if (stable.empty()) stable = linkTo(roots.dev + "/serial/by-path", real);
    if (stable.empty()) stable = node;
    out.push_back({name, node, stable});
  }
  std::sort(out.begin(), out.end(), [](const SerialDevice& a, const SerialDevice& b) { return a.stable < b.stable; });
  return out;
}

int OfferedPortExtent(const PortMap& map) {
  int last = kOfferedPorts;
  for (const auto& [n, device] : map)
    if (n <= kLastPortNumber) last = std::max(last, n);
  return last;
}

PortMap NumberNewDevices(PortMap& map, const std::vector<SerialDevice>& devices, int lastNumber,
                         std::vector<SerialDevice>* unnumbered) {
  lastNumber = std::min(lastNumber, kLastPortNumber);
  PortMap added;
  for (const SerialDevice& d : devices) {
    if (builtInNumber(d.name) > 0) continue;
    const std::string real = realPath(d.node);
    // A device counts as numbered when an entry holds its stable name, its node, or a path
    // resolving to the same node.
    const bool named = std::any_of(map.begin(), map.end(), [&](const auto& e) {
      return e.second == d.stable || e.second == d.node || (!real.empty() && realPath(e.second) == real);
    });
    if (named) continue;
    // Example: with 5 and 6 taken, the device gets 7; when lastNumber is 6, it goes into
    // unnumbered instead.
    int n = kFirstFreeNumber;
    while (n <= lastNumber && map.count(n)) ++n;
    if (n > lastNumber) {
      // A number beyond the ones offered would never be listed: none is given.
      if (unnumbered) unnumbered->push_back(d);
      continue;
    }
    map[n] = d.stable;
    added[n] = d.stable;
  }
  return added;
}

std::string ProbeComPort(int n, const PortMap& map, const PortRoots& roots) {
  // A mapped number resolves to the real node, even for 1 to 4. It resolves to nothing when that
  // node is gone, with no fallback to ttyS.
  if (auto it = map.find(n); it != map.end()) return isNode(it->second, roots) ? realPath(it->second) : std::string();
  if (n < 1 || n > 4) return {};
  const std::string name = "ttyS" + std::to_string(n - 1);
  const std::string node = roots.dev + "/" + name;
  return isNode(node, roots) && uartType(roots, name) > 0 ? node : std::string();
}

std::string PortFriendlyName(const std::string& device) {
  const std::string model = udevProperty(device, {"ID_MODEL_FROM_DATABASE", "ID_MODEL"});
  const std::string vendor = udevProperty(device, {"ID_VENDOR_FROM_DATABASE", "ID_VENDOR"});
  if (model.empty() && vendor.empty()) return {};
  // When both are found the result is "vendor model"; otherwise it is whichever one was found.
  return vendor.empty() ? model : model.empty() ? vendor : vendor + " " + model;
}

std::string PortBusName(const std::string& device) { return udevProperty(device, {"ID_BUS", "SUBSYSTEM"}); }

}  // namespace vesk
