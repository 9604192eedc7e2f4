// What a HID report descriptor says about a device's reports.
#pragma once

#include <cstdint>
#include <vector>

namespace vesk {

struct HidReportLayout {
  bool numbered = false;       // reports carry a report-id byte
  int outputReportLength = 0;  // longest output report in bytes, the id byte included
};

// Parses a report descriptor; an unreadable one gives numbered = true and 65 bytes, the
// adapter's usual layout.
HidReportLayout ParseReportDescriptor(const std::vector<uint8_t>& descriptor);

}  // namespace vesk
