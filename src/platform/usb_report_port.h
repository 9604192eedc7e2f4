// The USB adapter's output side as the exchange uses it; the HID backend implements it.
#pragma once

#include <cstdint>

namespace vesk {

class UsbReportPort {
 public:
  virtual ~UsbReportPort() = default;
  // The output report length the device declares (report id included).
  virtual int outputReportLength() const = 0;
  virtual bool writeReport(const uint8_t* report, int length) = 0;
};

}  // namespace vesk
