// The drive maker's USB adapter among the HID devices present: which one the exchange uses, and
// handing it to the exchange.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/hid_backend.h"

namespace vesk {

struct AdapterChoice {
  std::vector<HidDeviceInfo> devices;  // every device present, in the backend's order
  // The adapter in use is still listed: it stays in use, and nothing is opened.
  bool kept = false;
  // The adapter to use: the one in use while it is listed; else, of the devices whose
  // manufacturer text is the maker's (case aside), the last listed that opens. None: the COM
  // port stays in use.
  std::unique_ptr<HidPort> adapter;
  std::optional<HidDeviceInfo> chosen;  // the adapter to use (kept or opened)
  // The maker's other devices present, which are not used while the chosen one is.
  std::vector<HidDeviceInfo> others;
  // One of the maker's that could not be opened (no access to its node), the first met from the
  // end of the list, and why, in the system's words (empty when not known).
  std::optional<HidDeviceInfo> refused;
  std::string reason;
};

// IN_USE: the path of the adapter in use (empty: none).
AdapterChoice ChooseAdapter(HidBackend& hid, const std::string& inUse = {});
// How messages name an adapter: its text and its node.
std::string AdapterName(const HidDeviceInfo& info);
// What tells two adapters apart across plugs: the serial number, else the node.
std::string AdapterIdentity(const HidDeviceInfo& info);

}  // namespace vesk
