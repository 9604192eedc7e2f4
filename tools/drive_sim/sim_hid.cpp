/*
 * Simulates a HID bus of USB adapters with a simulated drive behind each. SimHidBus owns every
 * adapter through shared pointers and keeps pulled ones for the test to inspect. A SimHidPort
 * holds only a weak pointer and registers itself as the adapter's port. That lets sendReport and
 * the port's own answers reach the program, and lets writes fail once the adapter is gone. A
 * written output report is served by the drive at once, and the answer comes back through
 * InputReport and deliver.
 */
#include "sim_hid.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "link/telegram.h"

namespace vesk::sim {

namespace {

// The input report around ANSWER as the adapter's FAULT shapes it.
std::vector<uint8_t> InputReport(std::vector<uint8_t> answer, std::optional<UsbFault> fault, int reportLength) {
  constexpr uint8_t kReportId = 1;
  // The Malformed report is the report id and a single zero byte, whatever the answer was.
  if (fault == UsbFault::Malformed) return {kReportId, 0};
  if (fault == UsbFault::LongAnswer && !answer.empty()) {
    const uint8_t bcc = answer.back();
    // Two bytes go before the check byte: its inverse, then 0x44. A 6-byte answer ending in BCC
    // becomes 8 bytes, and the byte where the LGE expects the check byte now holds BCC^0xFF.
    answer.insert(answer.end() - 1, {static_cast<uint8_t>(bcc ^ 0xFF), 0x44});
    // The new last byte is recomputed with Bcc over all bytes before it.
    answer.back() = Bcc(answer.data(), static_cast<int>(answer.size()) - 1);
  }
  // An answer longer than the usual report gets a report that holds it all.
  std::vector<uint8_t> r = UsbInputReport(answer, kReportId, std::max(static_cast<size_t>(reportLength), answer.size() + 2));
  // This cuts the report to four bytes fewer than the answer plus two. With a 6-byte answer, the
  // 65-byte report shrinks to 4.
  if (fault == UsbFault::ShortReport) r.resize(answer.size() + 2 - 4);
  return r;
}

}  // namespace

// Only an adapter with an open port can deliver; otherwise the report is dropped.
void SimUsbAdapter::sendReport(const std::vector<uint8_t>& report) {
  if (port) port->deliver(report);
}

SimUsbAdapter& SimHidBus::plug(DriveSim& drive, const std::string& manufacturer, const std::string& serial,
                               bool accessible) {
  auto a = std::make_shared<SimUsbAdapter>();
  a->accessible = accessible;
  // Each plug gets a new node path from a counter, so paths never repeat, even after an unplug.
  a->info = {"/dev/hidraw-sim" + std::to_string(nextNode_++), manufacturer, "USB Adapter", serial, 0x1234, 0x0745};
  a->drive = &drive;
  devices_.push_back(a);
  emit devicesChanged();
  return *a;
}

void SimHidBus::unplug(SimUsbAdapter& adapter) {
  adapter.plugged = false;
  emit devicesChanged();
}

HidAccess SimHidBus::access(const HidDeviceInfo& info) const {
  for (const auto& d : devices_)
    if (d->info.path == info.path) return d->access;
  return {};
}

std::vector<HidDeviceInfo> SimHidBus::enumerate() {
  std::vector<HidDeviceInfo> out;
  for (const auto& d : devices_)
    if (d->plugged) out.push_back(d->info);
  return out;
}

std::unique_ptr<HidPort> SimHidBus::open(const HidDeviceInfo& info) {
  openError_.clear();
  for (const auto& d : devices_) {
    // Pulled adapters are skipped, so opening one falls through to nullptr with openError_ left
    // empty.
    if (!d->plugged || d->info.path != info.path) continue;
    if (!d->accessible) {
      openError_ = std::strerror(EACCES);
      return nullptr;
    }
    return std::make_unique<SimHidPort>(d);
  }
  return nullptr;
}

SimHidPort::SimHidPort(std::weak_ptr<SimUsbAdapter> adapter) : adapter_(std::move(adapter)) {
  // A later port for the same adapter takes over from an earlier one.
  if (auto a = adapter_.lock()) a->port = this;
}

SimHidPort::~SimHidPort() {
  // Clears the adapter's port only if it still points here, so a newer port stays registered.
  if (auto a = adapter_.lock(); a && a->port == this) a->port = nullptr;
}

int SimHidPort::outputReportLength() const {
  const auto a = adapter_.lock();
  return a ? a->reportLength : 0;
}

bool SimHidPort::writeReport(const uint8_t* report, int length) {
  const auto a = adapter_.lock();
  if (!a || !a->plugged) return false;
  ++a->writes;
  a->lastLength = length;
  if (a->fault == UsbFault::WriteFails) return false;
  // Writes and lastLength are counted before this check, so ignored reports still show in them.
  if (length < 2 || report[0] != 4) return true;  // not a telegram report: the adapter ignores it
  // Byte 1 gives the telegram length, capped by the bytes actually written. A length of 9 in a
  // 65-byte report serves 9 bytes, and 200 serves 63.
  const Reply reply = a->drive->serve(report + 2, std::min<size_t>(report[1], static_cast<size_t>(length - 2)));
  if (!reply.bytes.empty()) deliver(InputReport(reply.bytes, a->fault, a->reportLength));
  return true;
}

void SimHidPort::deliver(const std::vector<uint8_t>& report) {
  // The report id (first byte) is stripped before emitting.
  if (report.empty()) return;
  // Emitted at once, as the real reader thread does; the program takes it queued.
  emit OnData(QByteArray(reinterpret_cast<const char*>(report.data()) + 1, static_cast<qsizetype>(report.size() - 1)));
}

}  // namespace vesk::sim
