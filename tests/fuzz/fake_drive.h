// A drive whose every answer comes from the fuzz input, behind both transports, on a clock
// that only moves when the program waits. Each request takes one answer: a well-formed one
// (echo, value or text, error answer) with a value from the input, a broken one, raw bytes,
// or none; once the input is used up the drive is silent, so every operation ends. A target
// builds its drive session on it, the drive being the session's line and clock
// (DriveSession session(drive, drive, view)), and attach() makes it the adapter too.
#pragma once
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <vector>

#include "link/clock.h"
#include "link/exchange.h"
#include "link/telegram.h"
#include "link/transport.h"
#include "platform/usb_report_port.h"
#include "model/global.h"

namespace vesk::fuzz {

class FakeDrive : public Clock, public ByteTransport, public UsbReportPort {
 public:
  explicit FakeDrive(FuzzedDataProvider& in) : in_(in) {}
  FakeDrive(const FakeDrive&) = delete;
  FakeDrive& operator=(const FakeDrive&) = delete;

  // Puts the drive behind LINK, which was built on it as its line and clock: with USB it is the
  // adapter too; waits move the clock, the window's pump delivers USB reports. The input may
  // switch the telegram trace on.
  void attach(DriveLink& link, bool usb) {
    link_ = &link;
    if (link.serial != this || &link.clock() != this) std::abort();
    if (usb) link.usb = this;
    link.Link.UsbMode = usb;
    link.view.sleep = [this](int ms) { advance(ms); };
    link.view.pump = [this] {
      advance(1);
      deliver();
    };
    if (in_.ConsumeIntegralInRange<int>(0, 7) == 0) {
      link.DumpOn = true;
      link.DumpFile = std::fopen("/dev/null", "wb");
    }
  }

  // Clock.
  int64_t nowMs() override { return now_; }
  void advance(int64_t ms) { now_ += ms; }

  // The serial line.
  bool isOpen() const override { return true; }
  int inQueCount() override { return static_cast<int>(line_.size()); }
  int outQueCount() override { return 0; }
  int readBuf(uint8_t* buf, int count) override {
    int n = 0;
    for (; n < count && !line_.empty(); ++n) {
      buf[n] = line_.front();
      line_.pop_front();
    }
    return n;
  }
  int writeBuf(const uint8_t* buf, int count) override {
    if (count >= kRequestLength) {
      const std::vector<uint8_t> a = answer(buf);
      // Noise before the answer, as a line may carry.
      if (!a.empty() && in_.ConsumeIntegralInRange<int>(0, 15) == 0)
        for (uint8_t b : in_.ConsumeBytes<uint8_t>(in_.ConsumeIntegralInRange<size_t>(0, 8))) line_.push_back(b);
      line_.insert(line_.end(), a.begin(), a.end());
    }
    return count;
  }
  bool waitReadable(int timeoutMs) override {
    if (line_.empty()) advance(std::max(timeoutMs, 1));
    return !line_.empty();
  }

  // The USB adapter: the input report waits until the window is served (pump()).
  int outputReportLength() const override { return 65; }
  bool writeReport(const uint8_t* report, int length) override {
    if (length < 2 + kRequestLength || report[0] != 4) std::abort();
    const std::vector<uint8_t> a = answer(report + 2);
    if (a.empty()) return true;
    // The report as the reader thread hands it on: the adapter's length byte, then the answer,
    // padded to the report's size unless the input asks for a short report.
    std::vector<uint8_t> r = {static_cast<uint8_t>(a.size())};
    r.insert(r.end(), a.begin(), a.end());
    if (in_.ConsumeIntegralInRange<int>(0, 7) != 0) r.resize(std::max<size_t>(r.size(), 64), 0);
    report_ = r;
    return true;
  }
  // Delivers a waiting input report; true when one came.
  bool deliver() {
    if (!report_) return false;
    const std::vector<uint8_t> r = *report_;
    report_.reset();
    if (link_) link_->HidDataReceived(r.data(), static_cast<int>(r.size()));
    return true;
  }
  bool reportWaiting() const { return report_.has_value(); }

 private:
  std::vector<uint8_t> frame(const uint8_t* req, uint8_t code, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> a = {kSTX, 0, req[2], static_cast<uint8_t>((code << 4) | (req[3] & 0x0F)), req[4], req[5], req[6]};
    a.insert(a.end(), payload.begin(), payload.end());
    a.resize(std::max<size_t>(a.size(), 15) + 0, 0);
    a[1] = static_cast<uint8_t>(a.size() - 1);
    a.push_back(Bcc(a.data(), static_cast<int>(a.size())));
    return a;
  }
  int32_t value(const uint8_t* req) {
    switch (in_.ConsumeIntegralInRange<int>(0, 3)) {
      case 0: return in_.ConsumeIntegral<int32_t>();
      case 1: return in_.ConsumeIntegralInRange<int32_t>(-300, 3000);
      case 2: return req[6] * 1000000 + in_.ConsumeIntegralInRange<int32_t>(-1000, 1000);  // an indexed element
      default: return static_cast<int32_t>(1u << in_.ConsumeIntegralInRange<int>(0, 31));  // one status bit
    }
  }
  std::vector<uint8_t> answer(const uint8_t* req) {
    if (in_.remaining_bytes() == 0) return {};
    const uint8_t code = req[3] >> 4;
    switch (in_.ConsumeIntegralInRange<int>(0, 9)) {
      case 0: return {};  // no answer
      case 1: {  // a text
        const std::vector<uint8_t> text = in_.ConsumeBytes<uint8_t>(in_.ConsumeIntegralInRange<size_t>(0, 40));
        std::vector<uint8_t> p(text);
        p.resize(text.size() + 4, 0);
        return frame(req, 15, p);
      }
      case 2: {  // an error answer
        std::vector<uint8_t> p = {0, 0, 0, in_.ConsumeIntegral<uint8_t>()};
        return frame(req, 7, p);
      }
      case 3: {  // bytes as they come
        return in_.ConsumeBytes<uint8_t>(in_.ConsumeIntegralInRange<size_t>(0, 110));
      }
      case 4: {  // a well-formed answer with one byte changed
        const int32_t v = value(req);
        std::vector<uint8_t> a = frame(req, code, {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
        a[in_.ConsumeIntegralInRange<size_t>(1, a.size() - 1)] ^= in_.ConsumeIntegralInRange<uint8_t>(1, 255);
        return a;
      }
      default: {
        const int32_t v = value(req);
        return frame(req, code, {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
      }
    }
  }

  FuzzedDataProvider& in_;
  DriveLink* link_ = nullptr;
  int64_t now_ = 1000;
  std::deque<uint8_t> line_;
  std::optional<std::vector<uint8_t>> report_;
};

}  // namespace vesk::fuzz
