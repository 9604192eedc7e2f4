#include "platform/hid_report.h"

#include <cstddef>
#include <map>

namespace vesk {

HidReportLayout ParseReportDescriptor(const std::vector<uint8_t>& d) {
  HidReportLayout out;
  if (d.empty()) return {true, 65};
  uint32_t reportSize = 0, reportCount = 0, reportId = 0;
  std::vector<std::pair<uint32_t, uint32_t>> globalsStack;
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
    const size_t size = sizeCode == 3 ? 4 : static_cast<size_t>(sizeCode);
    if (i + size > d.size()) return {true, 65};
    uint32_t value = 0;
    for (size_t k = 0; k < size; ++k) value |= uint32_t(d[i + k]) << (8 * k);
    i += size;
    const uint8_t tag = prefix & 0xFC;
    switch (tag) {
      case 0x74: reportSize = value; break;   // Report Size
      case 0x94: reportCount = value; break;  // Report Count
      case 0x84:                              // Report ID
        reportId = value;
        out.numbered = true;
        break;
      case 0xA4: globalsStack.push_back({reportSize, reportCount}); break;  // Push
      case 0xB4:                                                             // Pop
        if (!globalsStack.empty()) {
          reportSize = globalsStack.back().first;
          reportCount = globalsStack.back().second;
          globalsStack.pop_back();
        }
        break;
      case 0x90: outputBits[reportId] += reportSize * reportCount; break;  // Output
      default: break;
    }
  }
  for (const auto& [id, bits] : outputBits) {
    const int bytes = static_cast<int>((bits + 7) / 8) + (out.numbered ? 1 : 0);
    if (bytes > out.outputReportLength) out.outputReportLength = bytes;
  }
  if (out.outputReportLength == 0) out.outputReportLength = 65;
  return out;
}

}  // namespace vesk
