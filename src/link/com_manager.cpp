/*
 * Keeps the list of serial ports found by probing port numbers one by one; each entry holds its
 * name, number, device path and owner. Construction probes the first four numbers,
 * EnumerateComPorts continues the walk past LastScannedPort, and RescanComPorts rebuilds the list
 * from scratch. A rescan carries owners over to unchanged ports and tells owners whose device
 * vanished. DeviceChange runs a rescan and, only on a change, the added or removed handler and
 * then the NotifyList callbacks. With a PortNumbering, probing, scanning and recording go through
 * it and the settings folder.
 */
#include "link/com_manager.h"

#include <algorithm>
#include <memory>

#include "model/global.h"
#include "base/paths.h"
#include "link/port_registry.h"

namespace vesk {

namespace {
std::string settingsFolder() {
  // The registry is made before the main window knows the settings folder; it finds the
  // folder itself then.
  return Frame.SettingsFolder.empty() ? GetSettingsFolder() : Frame.SettingsFolder;
}
}  // namespace

TCOMManager::TCOMManager(Probe probe, std::function<void()> beginScan)
    : probe_(std::move(probe)), beginScan_(std::move(beginScan)) {
  EnumerateComPorts(4);
}

TCOMManager::TCOMManager(std::shared_ptr<PortNumbering> numbering, std::function<std::string()> folder)
    : probe_([numbering](int n) { return numbering->Probe(n); }),
      // Each walk over the numbers starts from one look at [PORTS] and the devices present.
      beginScan_([numbering, folder] { numbering->Scan(folder()); }),
      numbering_(std::move(numbering)),
      folder_(std::move(folder)) {
  EnumerateComPorts(4);
}

void TCOMManager::EnumerateComPorts(int32_t maxPort) {
  maxPort = std::min<int32_t>(maxPort, kLastPortNumber);
  // Numbers up to maxPort already probed are not probed again, so a repeated call with the same
  // bound neither scans nor notifies.
  if (LastScannedPort + 1 > maxPort) return;
  if (beginScan_) beginScan_();
  // Once the walk reaches kOfferedPorts, the bound grows to the numbering's extent, so numbers
  // assigned beyond it are probed too.
  if (numbering_ && maxPort >= kOfferedPorts) maxPort = std::max(maxPort, numbering_->Extent());
  for (int32_t n = LastScannedPort + 1; n <= maxPort; ++n) {
    const std::string dev = probe_ ? probe_(n) : std::string();
    // An empty device string means no port under that number.
    if (!dev.empty()) Ports.push_back({"COM" + std::to_string(n), TComPortEntry{n, nullptr, dev}});
  }
  LastScannedPort = maxPort;
  notify();
}

void TCOMManager::notify() {
  for (auto& f : NotifyList) {
    try {
      f();
    } catch (...) {
      break;  // a failing notification ends the walk
    }
  }
}

bool TCOMManager::RescanComPorts() {
  // The old list is kept for comparison, and LastScannedPort drops to 0 so the walk restarts at 1:
  // with last = 4, numbers 1 to 4 are probed afresh.
  auto old = std::move(Ports);
  const int32_t last = LastScannedPort;
  Ports.clear();
  LastScannedPort = 0;
  EnumerateComPorts(last);
  // Equal sizes with every old entry found unchanged means the same set, so a size difference
  // alone already counts as a change.
  bool changed = old.size() != Ports.size();
  for (auto& [name, entry] : old) {
    const int i = IndexOfPort(entry.PortNumber);
    if (i >= 0 && Ports[static_cast<size_t>(i)].second.Device == entry.Device) {
      Ports[static_cast<size_t>(i)].second.Owner = entry.Owner;
    } else {
      // Gone, or another device under the same number: the owner's device has vanished.
      if (entry.Owner) entry.Owner->COMRemoved();
      changed = true;
    }
  }
  return changed;
}

bool TCOMManager::PortExists(int32_t portNo) const { return IndexOfPort(portNo) >= 0; }

int TCOMManager::IndexOfPort(int32_t portNo) const {
  for (size_t i = 0; i < Ports.size(); ++i)
    if (Ports[i].second.PortNumber == portNo) return static_cast<int>(i);
  return -1;
}

std::string TCOMManager::DevicePath(int32_t portNo) const {
  const int i = IndexOfPort(portNo);
  return i < 0 ? std::string() : Ports[static_cast<size_t>(i)].second.Device;
}

void TCOMManager::UpdatePortOwner(int comPort, PortOwner* owner) {
  const int i = IndexOfPort(comPort);
  if (i >= 0) Ports[static_cast<size_t>(i)].second.Owner = owner;
}

void TCOMManager::DeviceChange(bool arrival) {
  // A device event that leaves the list as it was calls neither handler nor notifications.
  if (!RescanComPorts()) return;
  // The handler is taken by reference, so clearing it after a throw clears the stored member
  // itself.
  auto& handler = arrival ? OnPortsAdded : OnPortsRemoved;
  if (handler) {
    try {
      handler(*this);
    } catch (...) {
      handler = nullptr;  // a handler that failed is not called again
    }
  }
  notify();
}

void TCOMManager::RecordPortNumbers() {
  if (numbering_) numbering_->Record(folder_());
}

std::vector<std::string> TCOMManager::TakeUnnumberedPorts() {
  return numbering_ ? numbering_->TakeUnnumbered() : std::vector<std::string>{};
}

// The folder function is called each time numbers are recorded, not at construction.
TCOMManager MachineCOMManager(const PortRoots& roots) {
  return TCOMManager(std::make_shared<PortNumbering>(roots), settingsFolder);
}

}  // namespace vesk
