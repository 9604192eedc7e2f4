// The HID layer as the window sees it: a list of the devices present, opening one as the
// adapter's report port, and a signal when devices come or go. The program runs on hidapi;
// tests install a bus of their own with the drive simulator behind it.
#pragma once

#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/usb_report_port.h"

namespace vesk {

struct HidDeviceInfo {
  std::string path;
  std::string manufacturer;
  std::string product;
  std::string serial;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
};

// "product", else "Device VID=xxxx PID=xxxx"; then " (Serial=...)" when there is a serial number.
std::string HidDeviceText(const HidDeviceInfo& info);

// An opened device. It emits OnData with each input report (the bytes after the report id),
// from a reader thread of its own or at once; the window takes the signal queued, with the
// device as context, so reports still queued when the device is freed are dropped with it.
class HidPort : public QObject, public UsbReportPort {
  Q_OBJECT
 public:
  using QObject::QObject;

 signals:
  void OnData(QByteArray data);
};

// Why the node of a device cannot be opened, as far as the node tells: the adapter's rule gives
// its node to a group (a node left to root means the rule did not apply: it is not installed),
// and a user outside that group, not at the seat, has no access.
struct HidAccess {
  enum Kind { Unknown, RuleMissing, NotInGroup };
  Kind kind = Unknown;
  std::string group;  // NotInGroup: the node's group
  std::string user;   // NotInGroup: the user the program runs as
};
// The node at PATH as the user the program runs as finds it.
HidAccess NodeAccess(const std::string& path);

class HidBackend : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual std::vector<HidDeviceInfo> enumerate() = 0;
  // The opened device, or nullptr when it cannot be opened (no access to its node, gone).
  virtual std::unique_ptr<HidPort> open(const HidDeviceInfo& info) = 0;
  // Why the last open failed, in the system's words; empty when it is not known.
  virtual std::string openError() const { return {}; }
  // Why INFO's node cannot be opened (see HidAccess).
  virtual HidAccess access(const HidDeviceInfo& info) const { return NodeAccess(info.path); }

 signals:
  // A HID device arrived or was removed.
  void devicesChanged();
};


}  // namespace vesk
