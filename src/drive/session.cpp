#include "drive/session.h"

#include "base/drive_rules.h"
#include "link/exchange.h"
#include "link/telegram.h"
#include "model/global.h"
#include "drive/transfer.h"

namespace vesk {

namespace {

// The status monitor's cycle, by step (none at 0).
constexpr int32_t kCyclicPnus[7] = {0, kPnuInputs, 3441, 1660, 1614, 3458, kPnuStatus};

// One read of NUMBER; false with the error shown when it failed.
bool read(uint16_t number, int32_t& value) {
  BuildSendTelegram(kCmdReadPara, 1, number, 0, 0);
  Transfer();
  if (Link.BusyFlag) {
    ShowCommError();
    return false;
  }
  value = AnswerPWE();
  return true;
}

template <size_t N>
void bits(std::array<bool, N>& to, size_t first, uint32_t word, int from, int count) {
  for (int b = 0; b < count; ++b) to[first + static_cast<size_t>(b)] = word & (1u << (from + b));
}

}  // namespace

bool StatusMonitor::identify() {
  if (DriveTypeTest()) return true;
  ShowCommError();
  return false;
}

bool StatusMonitor::readScales(StatusScales& s) {
  s = {};
  int32_t v;
  if (!read(451, v)) return false;
  s.currentMax = v < 1000 ? 10 : v < 2000 ? 20 : v < 3000 ? 30 : v < 6000 ? 60 : v < 10000 ? 100 : v < 30000 ? 300 : 600;
  s.currentPlaces = s.currentMax < 12 ? 1 : 0;
  s.read = 1;
  if (!read(124, v)) return false;
  s.ratedCurrent = v / 100.0;
  s.read = 2;
  if (!read(416, v)) return false;
  s.overloadCurrent = v / 1000.0 * s.ratedCurrent;
  s.read = 3;
  if (!read(kPnuMaxSpeed, v)) return false;
  s.speedLimit = v;
  s.read = 4;
  return true;
}

bool StatusMonitor::next(StatusSnapshot& s) {
  s.step = step_;
  step_ = step_ + 1 > cycle_ ? 1 : step_ + 1;
  int32_t v;
  if (!read(static_cast<uint16_t>(kCyclicPnus[s.step]), v)) return false;
  const auto word = static_cast<uint32_t>(v);
  switch (s.step) {
    case StatusSnapshot::Inputs: bits(s.inputs, 0, word, 0, 8); break;
    case StatusSnapshot::Outputs: bits(s.outputs, 0, word, 0, 8); break;
    case StatusSnapshot::MoreIo:
      s.inputs[9] = word & 1;
      s.inputs[8] = word & 2;
      s.outputs[8] = word & 4;
      break;
    case StatusSnapshot::Current: s.current = v / 100.0; break;
    case StatusSnapshot::Speed: s.speed = v / 100.0; break;
    case StatusSnapshot::StatusWord:
      bits(s.statusBits, 0, word, 0, 32);
      for (int state = 1; state <= 7; ++state) s.states[static_cast<size_t>(state - 1)] = (v & 7) == state;
      break;
  }
  return true;
}

bool DcpQuery::next(DcpSnapshot& s) {
  s.step = step_;
  step_ = step_ == DcpSnapshot::Commands ? DcpSnapshot::Status : DcpSnapshot::Commands;
  int32_t v;
  if (!read(s.step == DcpSnapshot::Commands ? 1973 : 1974, v)) return false;
  const auto word = static_cast<uint32_t>(v);
  if (s.step == DcpSnapshot::Commands) {
    bits(s.commands, 0, word, 0, 8);
    bits(s.commands, 8, word, 24, 8);
    s.db1 = (word >> 16) & 0xFF;
    s.db2 = (word >> 8) & 0xFF;
    s.distance = s.db1 * 256 + s.db2;
  } else {
    bits(s.status, 0, word, 8, 24);
    s.statusByte = word & 0xFF;
  }
  return true;
}

}  // namespace vesk
