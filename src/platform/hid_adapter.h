// HID devices through hidapi (hidraw): listing, and the drive maker's USB adapter with its
// input reports read off the GUI thread.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "link/exchange.h"
#include "platform/hid_report.h"

struct hid_device_;

namespace vesk {

struct HidDeviceInfo {
  std::string path;
  std::string manufacturer;
  std::string product;
  std::string serial;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
};

std::vector<HidDeviceInfo> EnumerateHidDevices();

// "product", else "Device VID=xxxx PID=xxxx"; then " (Serial=...)" when there is a serial number.
std::string HidDeviceText(const HidDeviceInfo& info);

// An opened HID device. Input reports are read by a thread of its own and handed to the GUI
// thread as queued calls of OnData (the bytes after the report id).
class HidDevice : public QObject, public UsbReportPort {
  Q_OBJECT
 public:
  explicit HidDevice(const HidDeviceInfo& info, QObject* parent = nullptr);
  ~HidDevice() override;

  bool isOpen() const { return dev_ != nullptr; }
  const HidDeviceInfo& info() const { return info_; }
  int outputReportLength() const override { return layout_.outputReportLength; }
  bool writeReport(const uint8_t* report, int length) override;

 signals:
  void OnData(QByteArray data);

 private:
  void readLoop();
  HidDeviceInfo info_;
  HidReportLayout layout_;
  hid_device_* dev_ = nullptr;
  std::thread reader_;
  std::atomic<bool> stop_{false};
};

}  // namespace vesk
