// The simulator behind the drive maker's USB adapter, on the adapter's own side of a USB HID
// gadget (/dev/hidgN): output reports from the host carry telegrams to the drive, and each
// answer goes back as an input report. A machine that runs such a gadget on its dummy host
// controller sees a real adapter on a hidraw node, plugged in and pulled out with the gadget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "drive_sim.h"

namespace vesk::sim {

// The adapter's reports: the host's output report with this id carries a telegram, and the
// adapter answers with an input report of its own id. Both are 64 bytes after the id.
constexpr uint8_t kUsbTelegramReportId = 4;
constexpr uint8_t kUsbAnswerReportId = 1;
constexpr size_t kUsbReportLength = 65;  // id included

// The telegram in an output report of N bytes: the id, its length, the telegram (as much of it
// as the report holds). Nothing for a report of another id.
std::optional<std::vector<uint8_t>> TelegramOfOutputReport(const uint8_t* report, size_t n);

class HidgServer {
 public:
  explicit HidgServer(DriveSim& sim) : sim_(sim) {}
  HidgServer(const HidgServer&) = delete;
  HidgServer& operator=(const HidgServer&) = delete;

  enum class End { Stopped, Lost };
  // Answers the output reports read from FD (one report per read) until STOPFD is readable,
  // or WATCHFD (when >= 0) is readable and at its end: Stopped. Lost when FD fails or ends, or
  // when PRESENT (asked now and then) says the node has gone. The simulator is served under
  // mutex().
  End serve(int fd, int stopFd, int watchFd = -1, const std::function<bool()>& present = {});
  // The gadget's node at PATH: opened whenever it is there, served, and let go when it goes (the
  // gadget unbound), until stopped. 0, or 1 when the node cannot be opened.
  int run(const std::string& path, int stopFd, int watchFd = -1);
  std::mutex& mutex() { return mutex_; }

 private:
  DriveSim& sim_;
  std::mutex mutex_;
};

}  // namespace vesk::sim
