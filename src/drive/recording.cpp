#include "drive/recording.h"

#include <algorithm>

#include "base/memory.h"
#include "link/exchange.h"
#include "link/telegram.h"
#include "link/wait.h"
#include "model/global.h"
#include "model/language.h"
#include "model/settings.h"
#include "monitor/channels.h"
#include "monitor/chart_data.h"
#include "monitor/recorder.h"

namespace vesk {

namespace {

// A serve that took this long held the recorder up: what it stores next does not join the
// samples before.
constexpr int64_t kStallMs = 250;
constexpr int64_t kMemoryLookMs = 1000;

}  // namespace

TMessPunkt& Recording::appendSample(uint8_t kanal) {
  ++NodeCount;
  return samples_->append({CurrentTime, CurrentValue, kanal});
}

bool Recording::MeasureDeadlinePassed() const { return s_.NowMs() > MessDeadline; }

void Recording::SendMeasureTelegram(int slot) {
  if (slot < 1 || slot > 8) return;
  const auto& tel = plan.MessTelegramme[static_cast<size_t>(slot)];
  s_.Link.BusyFlag = true;
  // The recording stays on the line it opened: with its adapter gone nothing goes out.
  const TryLine line = s_.LineOfTry();
  if (line == TryLine::AdapterGone) return s_.NoteAdapterGone();
  // Until an answer is checked, the try counts as timed out (a port that is not open as such).
  s_.Link.CommStatus = line == TryLine::Com && s_.serial == &s_.SerCom && !s_.SerCom.Active() ? kCommPortClosed
                                                                                                       : kCommTimeout;
  if (s_.DumpOn) s_.WriteTrace("\r\n" + s_.TraceRequestLine(s_.NowMs() - s_.Link.StartTime, tel.data()));
  if (line == TryLine::Usb) {
    MessDeadline = s_.NowMs() + CfgRec.Timeout;
    if (!s_.SendUsbReport(tel.data(), static_cast<int>(tel.size())) && s_.usb) s_.Link.CommStatus = kCommUsbWrite;
    return;
  }
  ByteTransport& t = *s_.serial;
  s_.PrepareLine(t, tel.data());
  std::fill(s_.Link.RecvBuf.begin(), s_.Link.RecvBuf.begin() + 17, 0);
  t.writeBuf(tel.data(), kRequestLength);
  MessDeadline = s_.NowMs() + CfgRec.Timeout;
}

bool Recording::ReceiveMeasureAnswer(int slot, const std::function<void()>& serve, int64_t arrivedMs) {
  const uint8_t* tel = plan.MessTelegramme[static_cast<size_t>(std::clamp(slot, 1, 8))].data();
  // The answer check leaves the echo to the recorder, which knows the telegram it sent: an
  // answer that names another parameter is not this slot's.
  const auto check = [this, tel] {
    s_.Link.CheckAnswer(s_.Link.MessungAktiv);
    if (s_.Link.StaleAnswer(tel)) {
      s_.Link.CommStatus = kCommEcho;
      s_.Link.BusyFlag = true;
    }
  };
  // The sample's time is when its answer came in, not when it was looked at.
  int64_t arrived = 0;
  const TryLine line = s_.LineOfTry();
  if (line == TryLine::AdapterGone) {
    s_.NoteAdapterGone();
  } else if (line == TryLine::Usb) {
    s_.AwaitUsbAnswer(MessDeadline, tel, {}, serve);
    arrived = s_.Link.UsbAnswerMs;
    if (s_.LineOfTry() != TryLine::Usb) s_.NoteAdapterGone();  // pulled out while the answer was awaited
    else if (s_.Link.UsbAnswerFlag) check();
  } else if (s_.ReceiveAnswer(*s_.serial, MessDeadline, tel) != Answer::None) {
    arrived = arrivedMs >= 0 ? std::min(arrivedMs, s_.NowMs()) : s_.NowMs();
    check();
  } else if (const int32_t gone = s_.LineGoneStatus(*s_.serial)) {
    s_.Link.CommStatus = gone;
  }
  if (s_.DumpOn) s_.WriteTrace(s_.TraceAnswerLine(s_.NowMs() - s_.Link.StartTime));
  if (!s_.Link.BusyFlag && slot >= 1 && slot <= 8) {
    const int32_t divisor = plan.MessDivisor[static_cast<size_t>(slot)];
    // A channel without a signal record has no divisor: its raw value is stored.
    CurrentValue = static_cast<double>(s_.Link.AnswerPWE()) / (divisor != 0 ? divisor : 1);
    CurrentTime = static_cast<double>(arrived - s_.Link.StartTime) / 1000.0;
    return true;
  }
  CurrentValue = 0;
  return false;
}

bool Recording::start() {
  if (running_) return false;
  s_.Link.MessungAktiv = true;
  stopped_ = false;
  s_.SerCom.SetActive(true);
  return true;
}

void Recording::stop() {
  s_.Link.MessungAktiv = false;
  stopped_ = true;
}

void Recording::releaseLine() {
  // A stop clicked while the drive answers (the window is served then): the answer on its way
  // is taken first, and the line closed when the pass is over.
  if (running_) {
    releaseAfterRun_ = true;
    return;
  }
  releaseAfterRun_ = false;
  if (s_.SerCom.Active()) s_.SerCom.SetActive(false);
}

void Recording::breakTraces(double t) {
  if (!gaps_.empty() && gaps_.back() >= t) return;
  gaps_.push_back(t);
  ++snap_.changes;
}

// Says so, once, while there is still the memory to stop, redraw and save the recording.
void Recording::watchMemory() {
  if (snap_.memoryLow || !nextMemoryLook_.passed()) return;
  nextMemoryLook_.set(s_.clock(), kMemoryLookMs);
  snap_.memoryLow = RecordingMemoryLow(AvailableMemoryBytes(), samples_->size());
}

bool Recording::serve(bool answerOnItsWay) {
  snap_.answerAwaited = s_.Link.UsbMode && !s_.Link.UsbAnswerFlag && !MeasureDeadlinePassed();
  if (show_ && *show_) (*show_)(snap_);
  const int64_t before = s_.NowMs();
  s_.ServeWindow();
  // The pause lies after the newest answer, which may not be stored yet (it is stored in the
  // next pass): the traces break after it, whatever the number of slots.
  const bool stalled = s_.NowMs() - before >= kStallMs && !samples_->empty();
  if (stalled && !answerOnItsWay) breakTraces(newestAnswerTime());
  watchMemory();
  return stalled;
}

double Recording::newestAnswerTime() const { return std::max(samples_->items().back().Time, CurrentTime); }

// Why SLOT's answer failed, naming the recorded parameter (SendBuf holds the last request of
// another operation, not the recorder's).
std::string Recording::slotFailure(int slot) const {
  const uint8_t* tel = plan.MessTelegramme[static_cast<size_t>(std::clamp(slot, 1, 8))].data();
  std::string m = s_.CommErrorMessage(tel);
  if (!(s_.Link.CommStatus & kCommErrorAnswer)) m += "\r" + Texts(267) + "  " + std::to_string(TelegramParam(tel));
  return m;
}

int64_t Recording::serveWhileAnswering() {
  // Without a window to serve there is nothing to wait for, and nothing to watch the line for.
  const bool watch = show_ && *show_;
  ByteTransport& line = *s_.serial;
  if (watch) line.watchArrival(kRequestLength);  // a value answer is as long as its request
  const int64_t before = s_.NowMs();
  const bool stalled = serve(true);
  // The answer's time-out counts the time spent waiting for it, not the window's (a save
  // dialog opened meanwhile, say): an answer that came in the meantime is taken.
  MessDeadline += s_.NowMs() - before;
  const int64_t arrived = watch ? line.arrivalMs() : -1;
  if (stalled) {
    // The answer on its way may have come in before or during the pause: the traces break
    // after it. Not seen come, it is stamped after the pause, and the break goes before it.
    double t = newestAnswerTime();
    if (arrived >= 0) t = std::max(t, static_cast<double>(std::min(arrived, s_.NowMs()) - s_.Link.StartTime) / 1000.0);
    breakTraces(t);
  }
  return arrived;
}

// A failed answer is no sample: nothing is stored or drawn for it, and the window is told once
// that the drive does not answer, until it answers again.
void Recording::answered(bool ok, int slot) {
  // A stop by the user may close the port under the answer's wait: no failure of the drive.
  if (!s_.Link.MessungAktiv) return;
  // Nothing can come over a line that is gone: the recording ends here, saying why, instead of
  // polling the dead line.
  if (!ok && (s_.Link.CommStatus == kCommLineLost || s_.Link.CommStatus == kCommPortClosed ||
              s_.Link.CommStatus == kCommDeviceRemoved)) {
    s_.Link.MessungAktiv = false;
    lineGone_ = true;
    snap_.noAnswer = s_.CommErrorMessage();  // the line, not a parameter, failed
    if (!samples_->empty()) breakTraces(samples_->items().back().Time);
    return;
  }
  if (ok == snap_.noAnswer.empty()) return;
  snap_.noAnswer = ok ? std::string() : slotFailure(slot);
  // Nothing is known of the time without answers: the traces do not bridge it.
  if (!ok && !samples_->empty()) breakTraces(samples_->items().back().Time);
}

RecordingEnd Recording::run(CursorList<TMessPunkt>& samples, const Show& show) {
  // The recording is one operation for its whole length (the window refuses what may not act
  // meanwhile); its line is released once the loop has returned.
  DriveOperation operation(s_);
  struct OnStack {
    Recording& r;
    OnStack(Recording& rec, CursorList<TMessPunkt>& samples, const Show& s) : r(rec) {
      r.running_ = true;
      r.show_ = &s;
      r.samples_ = &samples;
    }
    ~OnStack() {
      r.running_ = false;
      r.show_ = nullptr;
      if (r.releaseAfterRun_) r.releaseLine();
    }
  } onStack(*this, samples, show);
  snap_ = {};
  gaps_.clear();
  lineGone_ = false;
  releaseAfterRun_ = false;
  nextMemoryLook_.clear();

  if (!samples_->empty()) samples_->clear();
  NodeCount = 0;
  plan = AssignSlots();
  const int n = plan.SlotCount;
  bool anyAnalog = false, anyDigital = false;
  for (size_t k = 1; k <= 8; ++k) {
    if (!CfgRec.CH[k].Aktiv) continue;
    (k <= 4 ? anyAnalog : anyDigital) = true;
  }
  if (n == 0) return stopped_ ? RecordingEnd::Stopped : RecordingEnd::Ended;

  s_.OpenSerialPort();
  s_.Link.StartTime = s_.NowMs();
  const std::function<void()> serving = [this] { serve(); };  // while an adapter's answer is awaited
  // First pass: one answer per slot, stored but not drawn.
  bool answerOk = false;
  for (int s = 1; s <= n && !lineGone_; ++s) {
    SendMeasureTelegram(s);
    answerOk = ReceiveMeasureAnswer(s, serving);
    answered(answerOk, s);
    if (!answerOk) continue;
    for (size_t k = 1; k <= 8; ++k)
      if (plan.SlotMask[static_cast<size_t>(s)] & BitMask[k]) appendSample(static_cast<uint8_t>(k));
  }

  // The first store of the loop finds slot n's answer already stored by the first pass: it
  // takes over that newest node instead of storing the answer twice.
  bool reuse = answerOk;
  // Stores the answer of the previous slot for channel K, drawn on K's trace; its value.
  auto loopSample = [&](size_t k) {
    TMessPunkt* node = nullptr;
    if (reuse && !samples_->empty()) node = &samples_->items().back();
    else node = &appendSample(static_cast<uint8_t>(k));
    reuse = false;
    node->Kanal = static_cast<uint8_t>(k);
    snap_.traced[k] = true;
    ++snap_.changes;
    return node->Value;
  };

  const char sep = SystemDecimalSeparator();
  int s = 1;
  while (s_.Link.MessungAktiv) {
    SendMeasureTelegram(s);
    const int p = n == 1 ? 1 : (s == 1 ? n : s - 1);
    const uint8_t mask = answerOk ? plan.SlotMask[static_cast<size_t>(p)] : 0;
    if (!answerOk) reuse = false;
    if (anyAnalog) {
      for (size_t k = 1; k <= 4; ++k) {
        if (!(mask & BitMask[k])) continue;
        snap_.readouts[k] = FormatReadout(loopSample(k), CfgRec.CH[k].Flag, sep);
      }
    }
    if (anyDigital) {
      for (size_t k = 5; k <= 8; ++k) {
        if (!(mask & BitMask[k])) continue;
        snap_.readouts[k] = DigitalBitSet(loopSample(k), CfgRec.CH[k].Bit) ? "ON" : "OFF";
      }
    }
    snap_.nodeCount = NodeCount;
    // The list holds data to draw (zoom all) and to save, while the recording goes on.
    if (NodeCount > 0) Recorder.DatenVorhanden = true;
    // The window follows by one step of 10 s a pass at most.
    if (!samples_->empty() && samples_->items().back().Time > snap_.window) snap_.window += 10;
    // On the serial line the window is served while the drive answers; the adapter's answer
    // wait serves it by itself, and the pass ends with a serve as before.
    const bool overUsb = s_.LineOfTry() != TryLine::Com;
    const int64_t arrived = overUsb ? -1 : serveWhileAnswering();
    answerOk = ReceiveMeasureAnswer(s, serving, arrived);
    answered(answerOk, s);
    s = s % n + 1;
    if (overUsb) serve();
  }
  if (NodeCount > 0) Recorder.DatenVorhanden = true;
  return lineGone_ ? RecordingEnd::LineGone : stopped_ ? RecordingEnd::Stopped : RecordingEnd::Ended;
}

}  // namespace vesk
