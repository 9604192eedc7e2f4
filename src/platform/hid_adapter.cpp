/*
 * Lists HID devices and opens one through hidapi. Opening first reads the hidraw node's report
 * descriptor from sysfs to learn whether reports carry an id byte. It then starts a reader thread
 * whose input reports go out as OnData. HidapiBackend forwards udev hidraw events as
 * devicesChanged, and keeps the system's reason when an open fails.
 */
#include "platform/hid_adapter.h"

#include <hidapi/hidapi.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/udev_monitor.h"

namespace vesk {

namespace {
// Encodes each wide character as UTF-8 of one to three bytes; a null string gives an empty result.
std::string narrow(const wchar_t* w) {
  std::string s;
  if (!w) return s;
  for (; *w; ++w) {
    const wchar_t c = *w;
    if (c < 0x80) s += static_cast<char>(c);
    else if (c < 0x800) { s += static_cast<char>(0xC0 | (c >> 6)); s += static_cast<char>(0x80 | (c & 0x3F)); }
    else { s += static_cast<char>(0xE0 | ((c >> 12) & 0x0F)); s += static_cast<char>(0x80 | ((c >> 6) & 0x3F)); s += static_cast<char>(0x80 | (c & 0x3F)); }
  }
  return s;
}

// The report descriptor of a hidraw device, from sysfs.
std::vector<uint8_t> reportDescriptor(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string node = slash == std::string::npos ? path : path.substr(slash + 1);
  // The sysfs folder is named after the node: "/dev/hidraw3" gives
  // "/sys/class/hidraw/hidraw3/...". A missing file yields no bytes, which the parser takes as the
  // default layout.
  std::ifstream f("/sys/class/hidraw/" + node + "/device/report_descriptor", std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

bool hidInit() {
  // hid_init runs once, on first use, and its result holds for every later call.
  static const bool ok = hid_init() == 0;
  return ok;
}
}  // namespace

std::vector<HidDeviceInfo> EnumerateHidDevices() {
  std::vector<HidDeviceInfo> out;
  if (!hidInit()) return out;
  hid_device_info* list = hid_enumerate(0, 0);
  for (hid_device_info* d = list; d; d = d->next)
    out.push_back({d->path ? d->path : "", narrow(d->manufacturer_string), narrow(d->product_string),
                   narrow(d->serial_number), d->vendor_id, d->product_id});
  hid_free_enumeration(list);
  return out;
}

HidDevice::HidDevice(const HidDeviceInfo& info, QObject* parent) : HidPort(parent), info_(info) {
  layout_ = ParseReportDescriptor(reportDescriptor(info.path));
  if (hidInit()) dev_ = hid_open_path(info.path.c_str());
  // The reader thread starts only for an opened device, so readLoop never runs on a null handle.
  if (dev_) reader_ = std::thread([this] { readLoop(); });
}

HidDevice::~HidDevice() {
  stop_ = true;
  // The reader sees stop_ within one 50 ms read timeout, and the handle is closed only after the
  // reader has ended.
  if (reader_.joinable()) reader_.join();
  if (dev_) hid_close(dev_);
}

bool HidDevice::writeReport(const uint8_t* report, int length) {
  if (!dev_) return false;
  const std::vector<uint8_t> bytes = OutputReportBytes(layout_, report, length);
  return !bytes.empty() && hid_write(dev_, bytes.data(), bytes.size()) >= 0;
}

void HidDevice::readLoop() {
  unsigned char buf[256];
  while (!stop_) {
    const int n = hid_read_timeout(dev_, buf, sizeof buf, 50);
    // A timeout gives n == 0, for which InputReportData returns nothing, so no signal goes out.
    if (n < 0) break;  // the device is gone; the next device change forgets it
    const std::vector<uint8_t> data = InputReportData(layout_, buf, n);
    if (!data.empty()) emit OnData(QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size())));
  }
}

HidapiBackend::HidapiBackend(QObject* parent) : HidBackend(parent) {
  auto* monitor = new UdevMonitor("hidraw", this);
  connect(monitor, &UdevMonitor::deviceChanged, this, &HidBackend::devicesChanged);
}

std::unique_ptr<HidPort> HidapiBackend::open(const HidDeviceInfo& info) {
  openError_.clear();
  auto dev = std::make_unique<HidDevice>(info);
  if (dev->isOpen()) return dev;
  // hidapi keeps the reason to itself; the node's access says what a user can mend.
  if (::access(info.path.c_str(), R_OK | W_OK) != 0) openError_ = std::strerror(errno);
  return nullptr;
}

}  // namespace vesk
