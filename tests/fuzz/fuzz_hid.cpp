// The USB adapter's report descriptor and its input reports, as the adapter layer and the
// exchange read them: the output report sent with the length the descriptor declares, then
// each input report taken as the drive's answer, checked, read and traced.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "link/clock.h"
#include "link/exchange.h"
#include "link/telegram.h"
#include "model/global.h"
#include "platform/hid_report.h"

using namespace vesk;

namespace {

// The adapter as the hidraw device sends reports: without the id byte when the descriptor
// has no report ids. Reads every byte it is handed, so a short buffer shows.
class Adapter : public UsbReportPort {
 public:
  explicit Adapter(HidReportLayout layout) : layout_(layout) {}
  int outputReportLength() const override { return layout_.outputReportLength; }
  bool writeReport(const uint8_t* report, int length) override {
    const int skip = layout_.numbered ? 0 : 1;
    if (length - skip < 0) std::abort();
    sent_.assign(report + skip, report + length);
    return true;
  }

 private:
  HidReportLayout layout_;
  std::vector<uint8_t> sent_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::FreshState fresh;
  FuzzedDataProvider in(data, size);
  const std::vector<uint8_t> descriptor = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 512));
  const HidReportLayout layout = ParseReportDescriptor(descriptor);
  Adapter adapter(layout);
  DriveView view;
  TCOMManager ports;  // no port is present
  DriveLink link(SystemClock(), view, ports);
  link.usb = &adapter;
  link.Link.UsbMode = true;
  while (in.remaining_bytes() > 0) {
    link.Link.BuildSendTelegram(in.ConsumeBool() ? kCmdFetchText : kCmdReadPara, 1, in.ConsumeIntegral<uint16_t>() & 0x0FFF,
                      in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<int32_t>());
    link.SendUsbReport(link.Link.SendBuf.data(), static_cast<int>(link.Link.SendBuf.size()));
    // What the reader thread hands on: at most its 256-byte buffer, less the id byte.
    const std::vector<uint8_t> report = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 256));
    const size_t skip = layout.numbered ? 1 : 0;
    if (report.size() <= skip) continue;
    link.HidDataReceived(report.data() + skip, static_cast<int>(report.size() - skip));
    link.Link.CheckAnswer(false);
    link.Link.AnswerPWE();
    link.Link.AnswerText();
    link.TraceAnswerLine(12);
    link.CommErrorMessage();
  }
  return 0;
}
