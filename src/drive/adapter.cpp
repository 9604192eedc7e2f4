#include "drive/adapter.h"

#include <QByteArray>
#include <QObject>

#include "base/conv.h"
#include "link/exchange.h"
#include "model/global.h"

namespace vesk {

namespace {
constexpr const char* kAdapterManufacturer = "ORVANTA DRIVES";
}  // namespace

AdapterChoice ChooseAdapter(HidBackend& hid) {
  AdapterChoice choice;
  choice.devices = hid.enumerate();
  for (auto it = choice.devices.rbegin(); it != choice.devices.rend() && !choice.adapter; ++it) {
    if (UpperCase(it->manufacturer) != kAdapterManufacturer) continue;
    choice.adapter = hid.open(*it);
    if (!choice.adapter && !choice.refused) {
      choice.refused = *it;
      choice.reason = hid.openError();
    }
  }
  return choice;
}

void UseAdapter(HidPort* port) {
  Drive().usb = port;
  Link.UsbMode = port != nullptr;
  if (!port) return;
  QObject::connect(
      port, &HidPort::OnData, port,
      [](const QByteArray& data) {
        HidDataReceived(reinterpret_cast<const uint8_t*>(data.constData()), static_cast<int>(data.size()));
      },
      Qt::QueuedConnection);
}

}  // namespace vesk
