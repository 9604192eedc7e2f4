/*
 * Reads just enough of a HID report descriptor to size output reports and to tell whether reports
 * are numbered. It also adds or strips the report-id byte where data meets hidapi. The parser
 * walks the short items, tracks Report Size, Report Count and Report ID through Push and Pop, and
 * sums each Output item's bits per report id.
 */
#include "platform/hid_report.h"

#include <cstddef>
#include <map>

namespace vesk {

HidReportLayout ParseReportDescriptor(const std::vector<uint8_t>& d) {
  HidReportLayout out;
  // An empty descriptor, one that could not be read, gives the default numbered 65-byte layout.
  if (d.empty()) return {true, 65};
  // The global items a Push saves and a Pop brings back; the report id is one of them.
  struct Globals {
    uint32_t reportSize = 0, reportCount = 0, reportId = 0;
  } g;
  std::vector<Globals> globalsStack;
  std::map<uint32_t, uint32_t> outputBits;  // report id -> bits
  size_t i = 0;
  while (i < d.size()) {
    const uint8_t prefix = d[i++];
    if (prefix == 0xFE) {  // long item: skip it whole
      if (i + 1 >= d.size()) break;
      i += 2u + d[i];
      continue;
    }
    const int sizeCode = prefix & 0x03;
    // The low two prefix bits give a data size of 0, 1, 2 or 4 bytes, read little-endian; a
    // truncated item gives the default layout.
    const size_t size = sizeCode == 3 ? 4 : static_cast<size_t>(sizeCode);
    if (i + size > d.size()) return {true, 65};
    uint32_t value = 0;
    for (size_t k = 0; k < size; ++k) value |= uint32_t(d[i + k]) << (8 * k);
    i += size;
    const uint8_t tag = prefix & 0xFC;
    switch (tag) {
      case 0x74: g.reportSize = value; break;   // Report Size
      case 0x94: g.reportCount = value; break;  // Report Count
      case 0x84:                                // Report ID
        g.reportId = value;
        out.numbered = true;
        break;
      case 0xA4: globalsStack.push_back(g); break;  // Push
      case 0xB4:                                    // Pop
        if (!globalsStack.empty()) {
          g = globalsStack.back();
          globalsStack.pop_back();
        }
        break;
      case 0x90: outputBits[g.reportId] += g.reportSize * g.reportCount; break;  // Output
      default: break;
    }
  }
  for (const auto& [id, bits] : outputBits) {
    // Example: Report Size 8 and Report Count 64 under one id give 512 bits, that is 64 bytes,
    // plus the id byte, for 65.
    const int bytes = static_cast<int>((bits + 7) / 8) + 1;
    if (bytes > out.outputReportLength) out.outputReportLength = bytes;
  }
  if (out.outputReportLength == 0) out.outputReportLength = 65;
  return out;
}

std::vector<uint8_t> OutputReportBytes(const HidReportLayout& layout, const uint8_t* report, int length) {
  if (length <= 0) return {};
  std::vector<uint8_t> bytes(report, report + length);
  // The caller's first byte is the id slot, and a device without numbered reports gets 0 there.
  if (!layout.numbered) bytes[0] = 0;
  return bytes;
}

std::vector<uint8_t> InputReportData(const HidReportLayout& layout, const uint8_t* read, int n) {
  const int skip = layout.numbered ? 1 : 0;
  if (n <= skip) return {};
  return std::vector<uint8_t>(read + skip, read + n);
}

}  // namespace vesk
