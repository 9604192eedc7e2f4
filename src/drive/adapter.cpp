/*
 * Picks the maker's USB adapter among the HID devices and routes a chosen port's data into the
 * drive session. ChooseAdapter first keeps the adapter in use when it is still listed. Otherwise
 * it opens candidates from the end of the list, and it then collects the maker's remaining
 * devices.
 */
#include "drive/adapter.h"

#include <QByteArray>
#include <QObject>

#include "base/conv.h"
#include "drive/drive_session.h"
#include "link/exchange.h"
#include "model/global.h"

namespace vesk {

namespace {
constexpr const char* kAdapterManufacturer = "ORVANTA DRIVES";
}  // namespace

AdapterChoice ChooseAdapter(HidBackend& hid, const std::string& inUse) {
  AdapterChoice choice;
  choice.devices = hid.enumerate();
  // A device is the maker's when its manufacturer text, upper-cased, equals kAdapterManufacturer.
  const auto ours = [](const HidDeviceInfo& d) { return UpperCase(d.manufacturer) == kAdapterManufacturer; };
  for (const HidDeviceInfo& d : choice.devices) {
    // Only a listed device with IN_USE's path and the maker's text is kept; adapter stays null,
    // and because chosen is now set, the open loop below does nothing.
    if (inUse.empty() || d.path != inUse || !ours(d)) continue;
    choice.kept = true;
    choice.chosen = d;
  }
  // The loop walks backwards and stops at the first device that opens; of the devices that fail to
  // open, only the first met is recorded as refused, with its reason.
  for (auto it = choice.devices.rbegin(); it != choice.devices.rend() && !choice.chosen; ++it) {
    if (!ours(*it)) continue;
    choice.adapter = hid.open(*it);
    if (choice.adapter) {
      choice.chosen = *it;
    } else if (!choice.refused) {
      choice.refused = *it;
      choice.reason = hid.openError();
    }
  }
  // Chosen and refused devices are left out; an absent one compares as the path of a default
  // HidDeviceInfo.
  for (const HidDeviceInfo& d : choice.devices)
    if (ours(d) && d.path != choice.chosen.value_or(HidDeviceInfo{}).path &&
        d.path != choice.refused.value_or(HidDeviceInfo{}).path)
      choice.others.push_back(d);
  return choice;
}

std::string AdapterName(const HidDeviceInfo& info) { return HidDeviceText(info) + " (" + info.path + ")"; }

// The "#" keeps a serial number apart from a node path.
std::string AdapterIdentity(const HidDeviceInfo& info) { return info.serial.empty() ? info.path : "#" + info.serial; }

void DriveSession::UseAdapter(HidPort* port, const std::string& name) {
  SetAdapter(port, name);
  if (!port) return;
  // A queued connection delivers the bytes from the event loop rather than inside the port's
  // signal. Because the port is the context object, the connection ends with the port; the
  // captured session must stay alive while the port can emit.
  QObject::connect(
      port, &HidPort::OnData, port,
      [this](const QByteArray& data) {
        HidDataReceived(reinterpret_cast<const uint8_t*>(data.constData()), static_cast<int>(data.size()));
      },
      Qt::QueuedConnection);
}

}  // namespace vesk
