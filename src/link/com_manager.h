// The registry of the COM ports present on the machine. Whoever builds the program (or a test)
// makes one and hands it to the serial component and to the windows that list ports. The serial
// component takes only port numbers it knows and records itself as the owner of the port it
// opened; when a port's device goes away, its owner is told.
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

  // BEGINSCAN runs before each walk over the numbers (a rescan is one walk). Without PROBE no
  // port is present.
  explicit TCOMManager(Probe probe = {}, std::function<void()> beginScan = {});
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
  // Writes the port numbers given to new devices this run into the settings file, once it
  // exists (nothing without the machine's numbering).
  void RecordPortNumbers();
  // The serial devices present that got no number because none was free, each named once per
  // run (stable names; empty without the machine's numbering).
  std::vector<std::string> TakeUnnumberedPorts();

 private:
  void notify();
  Probe probe_;
  std::function<void()> beginScan_;
  std::shared_ptr<PortNumbering> numbering_;
  std::function<std::string()> folder_;
};

// The machine's registry: its numbering looks at the tree under ROOTS (the system's by default)
// and keeps [PORTS] in the settings folder. Making it probes COM1 to COM4.
TCOMManager MachineCOMManager(const PortRoots& roots = {});

}  // namespace vesk
