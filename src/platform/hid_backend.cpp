#include "platform/hid_backend.h"

#include <cstdio>

namespace vesk {

namespace {
HidBackend* installed = nullptr;
}  // namespace

std::string HidDeviceText(const HidDeviceInfo& info) {
  std::string s;
  if (!info.product.empty()) {
    s = info.product;
  } else {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Device VID=%.4X PID=%.4X", info.vendorId, info.productId);
    s = buf;
  }
  if (!info.serial.empty()) s += " (Serial=" + info.serial + ")";
  return s;
}

HidBackend* InstallHidBackend(HidBackend* backend) {
  HidBackend* old = installed;
  installed = backend;
  return old;
}

HidBackend* InstalledHidBackend() { return installed; }

}  // namespace vesk
