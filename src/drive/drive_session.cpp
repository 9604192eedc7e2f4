/*
 * Covers DriveSession's single-telegram exchanges and its two repeating polls, the status monitor
 * and the DCP query. Each poll object keeps its own step counter, and runPoll drives it: BEGIN's
 * reads, then one NEXT telegram per pass while the poll's running flag holds and Link.BusyFlag is
 * clear, with the window served between passes. TogglePoll and StopEveryRun change those flags
 * from click handlers. loopsOnStack_ tells whether a loop for a flag is already running, so a
 * click made while the window is served does not start a nested one.
 */
#include "drive/drive_session.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/drive_rules.h"
#include "link/clock.h"
#include "link/telegram.h"
#include "model/global.h"

namespace vesk {

DriveSession::DriveSession(Clock& clock, DriveView& view, TCOMManager& ports)
    : DriveLink(clock, view, ports), recording(*this) {}

DriveSession::DriveSession(ByteTransport& line, Clock& clock, DriveView& view)
    : DriveLink(line, clock, view), recording(*this) {}

// Builds the telegram and runs one transfer; the result tells whether the drive answered and what
// it returned.
ExchangeResult DriveSession::exchange(uint8_t command, uint16_t number, uint8_t index, int64_t value) {
  Link.BuildSendTelegram(command, 1, number, index, value);
  return Transfer();
}

bool DriveSession::read(uint16_t number, int32_t* value, uint8_t index) {
  const ExchangeResult r = exchange(kCmdReadPara, number, index);
  // VALUE is written only when the drive answered, so on failure the caller's variable keeps its
  // old content.
  if (r.answered) *value = r.value();
  return r.answered;
}

namespace {

// The status monitor's cycle, by step (none at 0).
constexpr int32_t kCyclicPnus[7] = {0, kPnuInputs, kPnuOutputs, kPnuMoreIo, kPnuCurrent, kPnuSpeed, kPnuStatus};

// Holds a running poll's flag in loopsOnStack_ for its own lifetime; because it pushes and pops,
// registrations must end in reverse order, which scoped use gives.
class LoopOnStack {
 public:
  LoopOnStack(std::vector<const bool*>& loops, const bool& flag) : loops_(loops) { loops_.push_back(&flag); }
  ~LoopOnStack() { loops_.pop_back(); }
  LoopOnStack(const LoopOnStack&) = delete;
  LoopOnStack& operator=(const LoopOnStack&) = delete;

 private:
  std::vector<const bool*>& loops_;
};

template <size_t N>
void bits(std::array<bool, N>& to, size_t first, uint32_t word, int from, int count) {
  for (int b = 0; b < count; ++b) to[first + static_cast<size_t>(b)] = word & (1u << (from + b));
}

}  // namespace

bool DriveSession::readOrSay(uint16_t number, int32_t& value) {
  if (read(number, &value)) return true;
  ShowCommError();
  return false;
}

// A poll as one operation: BEGIN's telegrams (false: one failed), then one telegram of NEXT a
// pass while RUNNING holds and none failed, the window served after each, then the end.
template <class Snapshot, class Begin, class Next>
void DriveSession::runPoll(bool& running, Begin begin, Next next, const PollView<Snapshot>& pollView) {
  DriveOperation op(*this);
  // Held in an optional so the flag can be unregistered before the port is released instead of at
  // scope end.
  std::optional<LoopOnStack> loop(std::in_place, loopsOnStack_, running);
  Link.StartTime = NowMs();
  OpenSerialPort();
  if (begin()) {
    // The snapshot lives across passes, so fields a step does not read keep their values from
    // earlier steps.
    Snapshot snapshot;
    // The loop ends when running is cleared, as by a stop click handled in ServeWindow, or when
    // Link.BusyFlag is set, which is read below as failure.
    while (running && !Link.BusyFlag) {
      if (next(snapshot) && pollView.shown) pollView.shown(snapshot);
      ServeWindow();
    }
  }
  loop.reset();  // from here a start click begins a new run
  ReleasePort();
  const bool failed = Link.BusyFlag;
  // After a failure the caller's flag is cleared too, and the window is served once more after
  // ended has been told.
  if (failed) running = false;
  if (pollView.ended) pollView.ended(failed);
  if (failed) ServeWindow();
}

void DriveSession::RunStatusMonitor(bool statusWord, const StatusMonitorView& pollView) {
  StatusMonitor monitor(*this);
  monitor.run(statusWord, pollView);
}

void DriveSession::RunDcpQuery(const PollView<DcpSnapshot>& pollView) {
  DcpQuery query(*this);
  query.run(pollView);
}

void StatusMonitor::run(bool statusWord, const StatusMonitorView& view) {
  const auto begin = [&] {
    if (!identify()) return false;
    if (view.identified) view.identified(s_.Link.HydDrive);
    includeStatusWord(statusWord);
    StatusScales scales;
    const bool scaled = readScales(scales);
    if (view.scaled) view.scaled(scales);
    // After a successful read of the scales, the window is served once so the view can apply them
    // before the first cyclic step.
    if (scaled) s_.ServeWindow();
    return scaled;
  };
  s_.runPoll(s_.Link.Polling, begin, [this](StatusSnapshot& s) { return next(s); }, view);
}

bool StatusMonitor::identify() {
  if (s_.DriveTypeTest()) return true;
  s_.ShowCommError();
  return false;
}

bool StatusMonitor::readScales(StatusScales& s) {
  s = {};
  int32_t v;
  if (!s_.readOrSay(kPnuRatedPower, v)) return false;
  // The rated power picks the current meter's full scale; for example, 2500 gives 30. Only the
  // scale of 10 gets one decimal place.
  s.currentMax = v < 1000 ? 10 : v < 2000 ? 20 : v < 3000 ? 30 : v < 6000 ? 60 : v < 10000 ? 100 : v < 30000 ? 300 : 600;
  s.currentPlaces = s.currentMax < 12 ? 1 : 0;
  // read counts the scales obtained so far, so a view can tell how many are valid after a failure.
  s.read = 1;
  if (!s_.readOrSay(kPnuRatedCurrent, v)) return false;
  s.ratedCurrent = v / 100.0;
  s.read = 2;
  if (!s_.readOrSay(kPnuOverload, v)) return false;
  // The overload is in 0.1 % of the rated current: 1500 with 12.5 A gives 1.5 × 12.5 = 18.75 A.
  s.overloadCurrent = v / 1000.0 * s.ratedCurrent;
  s.read = 3;
  if (!s_.readOrSay(kPnuMaxSpeed, v)) return false;
  s.speedLimit = v;
  s.read = 4;
  return true;
}

bool StatusMonitor::next(StatusSnapshot& s) {
  s.step = step_;
  // The step taken now is recorded first; step_ then wraps from cycle_ back to 1, so steps above
  // cycle_ are never read.
  step_ = step_ + 1 > cycle_ ? 1 : step_ + 1;
  int32_t v;
  if (!s_.readOrSay(static_cast<uint16_t>(kCyclicPnus[s.step]), v)) return false;
  const auto word = static_cast<uint32_t>(v);
  switch (s.step) {
    case StatusSnapshot::Inputs: bits(s.inputs, 0, word, 0, 8); break;
    case StatusSnapshot::Outputs: bits(s.outputs, 0, word, 0, 8); break;
    case StatusSnapshot::MoreIo:
      // Bit 0 is input 9 and bit 1 is input 8, in that order.
      s.inputs[9] = word & 1;
      s.inputs[8] = word & 2;
      s.outputs[8] = word & 4;
      break;
    case StatusSnapshot::Current: s.current = v / 100.0; break;
    case StatusSnapshot::Speed: s.speed = v / 100.0; break;
    case StatusSnapshot::StatusWord:
      bits(s.statusBits, 0, word, 0, 32);
      // The low three bits hold a state number; states[k] is true only for state k + 1, so 0
      // leaves all seven false.
      for (int state = 1; state <= 7; ++state) s.states[static_cast<size_t>(state - 1)] = (v & 7) == state;
      break;
  }
  return true;
}

void DcpQuery::run(const PollView<DcpSnapshot>& view) {
  // The DCP query has no reads before its cycle, so its begin always succeeds.
  s_.runPoll(s_.Link.DcpPolling, [] { return true; }, [this](DcpSnapshot& s) { return next(s); }, view);
}

bool DcpQuery::next(DcpSnapshot& s) {
  s.step = step_;
  // The steps alternate between the command word and the status word.
  step_ = step_ == DcpSnapshot::Commands ? DcpSnapshot::Status : DcpSnapshot::Commands;
  int32_t v;
  if (!s_.readOrSay(s.step == DcpSnapshot::Commands ? kPnuDcpCommands : kPnuDcpStatus, v)) return false;
  const auto word = static_cast<uint32_t>(v);
  if (s.step == DcpSnapshot::Commands) {
    bits(s.commands, 0, word, 0, 8);
    // Bits 0..7 and 24..31 form the 16 command bits; the middle bytes are DB1 (bits 16..23) and
    // DB2 (bits 8..15), read together with DB1 high: 3 and 232 give 1000.
    bits(s.commands, 8, word, 24, 8);
    s.db1 = (word >> 16) & 0xFF;
    s.db2 = (word >> 8) & 0xFF;
    s.distance = s.db1 * 256 + s.db2;
  } else {
    // Bits 8..31 are the 24 status bits; the low byte is the status byte.
    bits(s.status, 0, word, 8, 24);
    s.statusByte = word & 0xFF;
  }
  return true;
}

void DriveSession::StopEveryRun() {
  // Unlike Close, this also cancels the current operation; Close instead deactivates the serial
  // connection.
  operation.cancel();
  Link.Polling = false;
  Link.DcpPolling = false;
  Link.MessungAktiv = false;
}

void DriveSession::Close() {
  Link.Polling = Link.DcpPolling = Link.MessungAktiv = false;
  SerCom.SetActive(false);
}

bool DriveSession::TogglePoll(bool& running, const std::function<void(bool start)>& show) {
  const bool start = !running;
  // The flag first: a click handled while the window is served sees the state it shows.
  running = start;
  if (show) show(start);
  ServeWindow();
  if (!start || !running) return false;  // stopped again meanwhile
  const auto& loops = loopsOnStack_;
  // True only when no loop for this flag is on the stack, so the caller should start one; when a
  // loop for it is already running further up, setting the flag is enough.
  return std::find(loops.begin(), loops.end(), &running) == loops.end();
}

void DriveSession::SendSingleTelegram(const SingleRequest& request, const std::function<void()>& sending,
                                      const std::function<void(const SingleAnswer&)>& answered) {
  // The index is clamped to 0..3, so an out-of-range command sends the first or last of these.
  static const uint8_t commands[4] = {kCmdReadPara, kCmdWritePara, kCmdEEWrite, kCmdFetchText};
  DriveOperation op(*this);
  OpenSerialPort();
  if (sending) sending();
  ServeWindow();
  Link.BuildSendTelegram(commands[std::clamp(request.command, 0, 3)], 1, request.number, request.index, request.value);
  const ExchangeResult r = Transfer();
  if (!r) {
    // On failure, answered gets an empty SingleAnswer before the error is shown.
    if (answered) answered(SingleAnswer{});
    ShowCommError();
  } else {
    if (answered) answered(DecodeSingleAnswer(r));
    ServeWindow();
  }
  ReleasePort();
}

}  // namespace vesk
