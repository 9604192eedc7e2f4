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
  // The adapter to use: of the devices whose manufacturer text is the maker's (case aside), the
  // last listed that opens. None: the COM port stays in use.
  std::unique_ptr<HidPort> adapter;
  // One of the maker's that could not be opened (no access to its node), the first met from the
  // end of the list, and why, in the system's words (empty when not known).
  std::optional<HidDeviceInfo> refused;
  std::string reason;
};

AdapterChoice ChooseAdapter(HidBackend& hid);

// The exchange talks through PORT from its next try on (the COM port when null). Only the adapter
// in use answers: its reports reach the exchange while it waits, and those still queued when
// the port is freed go with it.
void UseAdapter(HidPort* port);

}  // namespace vesk
