// The process-wide registry of the COM ports present on the machine. The serial component
// takes only port numbers it knows and records itself as the owner of the port it opened;
// when a port's device goes away, its owner is told.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/port_registry.h"

namespace vesk {

// The holder of a port, told when the port's device vanishes.
class PortOwner {
 public:
  virtual ~PortOwner() = default;
  virtual void COMRemoved() = 0;
};

struct TComPortEntry {
  int32_t PortNumber = 0;
  PortOwner* Owner = nullptr;
  std::string Device;  // the device file behind the port
};

class TCOMManager {
 public:
  // Probe: the device of port N, empty when it is not present.
  using Probe = std::function<std::string(int)>;

  // BEGINSCAN runs before each walk over the numbers (a rescan is one walk).
  explicit TCOMManager(Probe probe, std::function<void()> beginScan = {});
  // The machine's numbering in SETTINGSFOLDER (a function: the folder is known late).
  TCOMManager(std::shared_ptr<PortNumbering> numbering, std::function<std::string()> settingsFolder);

  int32_t LastScannedPort = 0;
  std::vector<std::pair<std::string, TComPortEntry>> Ports;  // "COM3" and its entry, ascending
  std::function<void(TCOMManager&)> OnPortsAdded, OnPortsRemoved;
  std::vector<std::function<void()>> NotifyList;

  // Probes the ports above LastScannedPort up to MAXPORT (at most 99). With the machine's
  // numbering, a walk that reaches the offered ports (kOfferedPorts) goes on to the highest
  // number the numbering holds, so every recorded device present is listed.
  void EnumerateComPorts(int32_t maxPort);
  // Probes ports 1 to LastScannedPort again; tells owners of vanished ports. True on a change.
  bool RescanComPorts();
  bool PortExists(int32_t portNo) const;
  int IndexOfPort(int32_t portNo) const;
  std::string DevicePath(int32_t portNo) const;
  // Records OWNER (null: none) as the holder of COMPORT.
  void UpdatePortOwner(int comPort, PortOwner* owner);
  // A serial device was added (ARRIVAL) or removed.
  void DeviceChange(bool arrival);

 private:
  void notify();
  Probe probe_;
  std::function<void()> beginScan_;
  std::shared_ptr<PortNumbering> numbering_;
};

// The registry of this process, created on first use (which probes COM1 to COM4) with the
// machine's own probe.
TCOMManager& COMManager();
// Replaces the registry, with PROBE instead of the machine's (tests, simulator ports).
void ResetCOMManager(TCOMManager::Probe probe = {});
// Replaces the registry with the machine's numbering looking at the tree under ROOTS.
void ResetCOMManagerOn(const PortRoots& roots);
// Writes the port numbers given to new devices this run into the settings file, once it
// exists (nothing while a test's probe is installed).
void RecordPortNumbers();
// The serial devices present that got no number because none was free, each named once per
// run (stable names; empty while a test's probe is installed).
std::vector<std::string> TakeUnnumberedPorts();

}  // namespace vesk
