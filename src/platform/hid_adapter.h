// HID devices through hidapi (hidraw): listing, and the drive maker's USB adapter with its
// input reports read off the GUI thread.
#pragma once

#include <atomic>
#include <thread>

#include "platform/hid_backend.h"
#include "platform/hid_report.h"

struct hid_device_;

namespace vesk {

std::vector<HidDeviceInfo> EnumerateHidDevices();

// An opened HID device. Input reports are read by a thread of its own and handed to the GUI
// thread as queued OnData signals.
class HidDevice : public HidPort {
  Q_OBJECT
 public:
  explicit HidDevice(const HidDeviceInfo& info, QObject* parent = nullptr);
  ~HidDevice() override;

  bool isOpen() const { return dev_ != nullptr; }
  const HidDeviceInfo& info() const { return info_; }
  int outputReportLength() const override { return layout_.outputReportLength; }
  bool writeReport(const uint8_t* report, int length) override;

 private:
  void readLoop();
  HidDeviceInfo info_;
  HidReportLayout layout_;
  hid_device_* dev_ = nullptr;
  std::thread reader_;
  std::atomic<bool> stop_{false};
};

// hidapi with plug and unplug from a udev monitor of the hidraw subsystem.
class HidapiBackend : public HidBackend {
  Q_OBJECT
 public:
  explicit HidapiBackend(QObject* parent = nullptr);
  std::vector<HidDeviceInfo> enumerate() override { return EnumerateHidDevices(); }
  std::unique_ptr<HidPort> open(const HidDeviceInfo& info) override;
  std::string openError() const override { return openError_; }

 private:
  std::string openError_;
};

}  // namespace vesk
