// What a HID report descriptor says about a device's reports, and the report-id byte that
// follows from it on the way out and in.
#pragma once

#include <cstdint>
#include <vector>

namespace vesk {

struct HidReportLayout {
  bool numbered = false;       // reports carry a report-id byte
  int outputReportLength = 0;  // longest output report in bytes, one byte for the id included
                               // also when the device does not number its reports
};

// Parses a report descriptor; an unreadable one gives numbered = true and 65 bytes, the
// adapter's usual layout.
HidReportLayout ParseReportDescriptor(const std::vector<uint8_t>& descriptor);

// The bytes to hand to hidapi for REPORT (LENGTH bytes, report id first, as the exchange
// builds it): a device without numbered reports gets 0 in place of the id, which the kernel
// takes off before the report goes out.
std::vector<uint8_t> OutputReportBytes(const HidReportLayout& layout, const uint8_t* report, int length);

// The bytes after the report id of an input report as hidapi read it (N bytes): a numbered
// device puts its id first, another starts with the data.
std::vector<uint8_t> InputReportData(const HidReportLayout& layout, const uint8_t* read, int n);

}  // namespace vesk
