// Where a COM port number lives on this machine. Ports are found by looking at the file
// system and sysfs, never by opening them.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vesk {

// COMn -> device path from the [PORTS] section of the settings file in SETTINGSFOLDER.
std::map<int, std::string> ReadPortMap(const std::string& settingsFolder);

// The device of COM port N, or empty when it is not present: an explicit map entry wins;
// otherwise COM1..COM4 are /dev/ttyS0..3 where the kernel reports a real UART, and COM5 on
// are the USB serial devices in /dev/serial/by-id order.
std::string ProbeComPort(int n, const std::map<int, std::string>& portMap);

// A friendly text for a port's device: the device's model and vendor as udev knows them,
// then its bus ("usb", "platform", ...). Empty when udev knows nothing.
std::string PortFriendlyName(const std::string& device);
std::string PortBusName(const std::string& device);

}  // namespace vesk
