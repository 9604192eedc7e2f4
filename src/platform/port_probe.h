// Where a COM port number lives on this machine. Ports are found by looking at the file
// system and sysfs, never by opening them. COM1..COM4 are the real UARTs ttyS0..3; every
// other serial device gets the lowest free number from 5 when it is first seen, recorded in
// [PORTS] of the settings file by a name that survives plugs and restarts, so a saved COM
// number always reaches the same device. An entry of [PORTS] wins over everything else.
// The numbers offered run from COM1 to COM20, or up to the highest number [PORTS] holds
// (at most COM99); a new device gets a number only within them, so every number given is
// offered.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vesk {

// Where the probe looks; tests build a tree of their own.
struct PortRoots {
  std::string sys = "/sys";
  std::string dev = "/dev";
  bool nodesMayBeFiles = false;  // regular files stand for device nodes (test trees)
};

// A serial device that is present.
struct SerialDevice {
  std::string name;    // kernel name: ttyUSB0
  std::string node;    // its device file
  std::string stable;  // the name it keeps: its by-id link, else its by-path link, else the node
};

using PortMap = std::map<int, std::string>;  // COM number -> device path

// The ports offered at least: COM1..COM20.
constexpr int kOfferedPorts = 20;
// The highest port number: two digits.
constexpr int kLastPortNumber = 99;

// The highest number offered with MAP: COM20, or the highest number MAP holds.
int OfferedPortExtent(const PortMap& map);

// The serial devices present, ordered by stable name: ttys with a device behind them (a ttyS
// only with a UART behind it) and rfcomm links, whose device file exists.
std::vector<SerialDevice> ListSerialDevices(const PortRoots& roots = {});

// Gives each of DEVICES that no entry of MAP names (by its stable name or its node) the
// lowest free number from 5 up to LASTNUMBER and adds it to MAP; ttyS0..3 keep COM1..4.
// Returns what it added; the devices left without a number go to UNNUMBERED.
PortMap NumberNewDevices(PortMap& map, const std::vector<SerialDevice>& devices, int lastNumber,
                         std::vector<SerialDevice>* unnumbered = nullptr);

// The device of COM port N, or empty when it is not present: the entry of MAP when there is
// one, else for COM1..COM4 ttyS0..3 where the kernel reports a UART.
std::string ProbeComPort(int n, const PortMap& map, const PortRoots& roots = {});

// A friendly text for a port's device: the device's model and vendor as udev knows them,
// then its bus ("usb", "platform", ...). Empty when udev knows nothing.
std::string PortFriendlyName(const std::string& device);
std::string PortBusName(const std::string& device);

}  // namespace vesk
