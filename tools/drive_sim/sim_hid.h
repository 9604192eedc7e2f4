// The drive maker's USB adapter with the simulator behind it, on a HID bus of its own for
// in-process tests: an output report 4 carries a telegram to the drive, and the drive's
// answer comes back as an input report, queued to the GUI thread like the real adapter's.
// Plugging and pulling an adapter is announced the way the udev monitor announces it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drive_sim.h"
#include "platform/hid_backend.h"

namespace vesk::sim {

// How the adapter spoils its answers, on every report while it is set.
enum class UsbFault {
  WriteFails,   // the output report is not taken; nothing reaches the drive
  ShortReport,  // the input report ends four bytes before the answer its LGE announces
  LongAnswer,   // the answer runs two bytes past its LGE, so the BCC the LGE points at is wrong
  Malformed,    // the input report carries no answer: the report id and one byte
};

class SimHidPort;

struct SimUsbAdapter {
  HidDeviceInfo info;
  DriveSim* drive = nullptr;
  int reportLength = 65;  // declared output report length and input report length, id included
  std::optional<UsbFault> fault;
  int writes = 0;         // output reports offered to the adapter
  int lastLength = 0;     // length of the last one
  bool plugged = true;    // a pulled adapter stays here for the test to look at
  bool accessible = true; // false: opening it fails as a node without access rights does
  HidAccess access;       // what its node tells of the missing access
  // Sends an input report (report id first) to the program, as if it came unasked.
  void sendReport(const std::vector<uint8_t>& report);
  bool isOpen() const { return port != nullptr; }
  SimHidPort* port = nullptr;
};

class SimHidBus : public HidBackend {
  Q_OBJECT
 public:
  // Plugs in an adapter answering for DRIVE; the program hears of it at once.
  SimUsbAdapter& plug(DriveSim& drive, const std::string& manufacturer = "ORVANTA DRIVES",
                      const std::string& serial = {}, bool accessible = true);
  // Pulls the adapter out; it stays readable for the test, and its port's writes fail.
  void unplug(SimUsbAdapter& adapter);
  std::vector<HidDeviceInfo> enumerate() override;
  std::unique_ptr<HidPort> open(const HidDeviceInfo& info) override;
  std::string openError() const override { return openError_; }
  HidAccess access(const HidDeviceInfo& info) const override;

 private:
  std::string openError_;
  std::vector<std::shared_ptr<SimUsbAdapter>> devices_;
  int nextNode_ = 0;
};

// An opened adapter. Once it is pulled out, writes fail.
class SimHidPort : public HidPort {
  Q_OBJECT
 public:
  explicit SimHidPort(std::weak_ptr<SimUsbAdapter> adapter);
  ~SimHidPort() override;
  int outputReportLength() const override;
  bool writeReport(const uint8_t* report, int length) override;
  void deliver(const std::vector<uint8_t>& report);

 private:
  std::weak_ptr<SimUsbAdapter> adapter_;
};

}  // namespace vesk::sim
