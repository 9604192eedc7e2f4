#include "platform/port_probe.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <libudev.h>
#include <strings.h>
#include <sys/stat.h>

#include "model/conv.h"
#include "model/ini_file.h"
#include "model/settings.h"
#include "platform/paths.h"

namespace vesk {

namespace {
bool isCharDevice(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// A ttyS device exists for every possible UART; sysfs "type" 0 means no chip behind it.
bool realUart(int index) {
  std::ifstream f("/sys/class/tty/ttyS" + std::to_string(index) + "/type");
  int type = 0;
  return f >> type && type != 0;
}

std::vector<std::string> usbSerialDevices() {
  std::vector<std::string> names;
  if (DIR* d = ::opendir("/dev/serial/by-id")) {
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> out;
  for (const auto& n : names) {
    char real[PATH_MAX];
    if (::realpath(("/dev/serial/by-id/" + n).c_str(), real)) out.push_back(real);
  }
  return out;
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

std::map<int, std::string> ReadPortMap(const std::string& settingsFolder) {
  std::map<int, std::string> map;
  if (settingsFolder.empty()) return map;
  const IniFile ini(SettingsFilePath(settingsFolder));
  for (const auto& [key, device] : ini.entries("PORTS")) {
    if (key.size() < 4 || ::strncasecmp(key.c_str(), "COM", 3) != 0) continue;
    int64_t n;
    if (!StrToIntStrict(key.substr(3), n) || n < 1 || n > 99) continue;
    map[static_cast<int>(n)] = device;
  }
  return map;
}

std::string ProbeComPort(int n, const std::map<int, std::string>& portMap) {
  if (auto it = portMap.find(n); it != portMap.end()) return isCharDevice(it->second) ? it->second : std::string();
  if (n >= 1 && n <= 4) {
    const std::string dev = "/dev/ttyS" + std::to_string(n - 1);
    return isCharDevice(dev) && realUart(n - 1) ? dev : std::string();
  }
  const auto usb = usbSerialDevices();
  const size_t i = static_cast<size_t>(n - 5);
  return n >= 5 && i < usb.size() && isCharDevice(usb[i]) ? usb[i] : std::string();
}

std::string PortFriendlyName(const std::string& device) {
  const std::string model = udevProperty(device, {"ID_MODEL_FROM_DATABASE", "ID_MODEL"});
  const std::string vendor = udevProperty(device, {"ID_VENDOR_FROM_DATABASE", "ID_VENDOR"});
  if (model.empty() && vendor.empty()) return {};
  return vendor.empty() ? model : model.empty() ? vendor : vendor + " " + model;
}

std::string PortBusName(const std::string& device) { return udevProperty(device, {"ID_BUS", "SUBSYSTEM"}); }

}  // namespace vesk
