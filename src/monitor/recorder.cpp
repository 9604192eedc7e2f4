#include "monitor/recorder.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "link/clock.h"
#include "link/exchange.h"
#include "link/telegram.h"
#include "model/global.h"
#include "model/settings.h"
#include "monitor/channels.h"

namespace vesk {

namespace {

TMessPunkt& appendSample(uint8_t kanal) {
  ++Recorder.NodeCount;
  return Samples.append({Recorder.CurrentTime, Recorder.CurrentValue, kanal});
}

}  // namespace

int AssignSlots() {
  Recorder.SlotMask.fill(0);
  int n = 0;
  for (size_t k = 1; k <= 8; ++k) {
    TKanal& ch = CfgRec.CH[k];
    if (!ch.Aktiv) continue;
    size_t owner = 0;
    for (size_t j = 1; j < k && owner == 0; ++j)
      if (CfgRec.CH[j].Aktiv && CfgRec.CH[j].PNum == ch.PNum) owner = j;
    if (owner != 0) {
      ch.Slot = CfgRec.CH[owner].Slot;
      Recorder.SlotMask[ch.Slot] |= BitMask[k];
      continue;
    }
    ++n;
    BuildTelegram(Recorder.MessTelegramme[static_cast<size_t>(n)], kCmdReadPara, ch.Adresse,
                  static_cast<uint16_t>(ch.PNum), 0, 0);
    ch.Slot = static_cast<uint8_t>(n);
    Recorder.MessDivisor[static_cast<size_t>(n)] = ch.Divisor;
    Recorder.SlotMask[static_cast<size_t>(n)] = BitMask[k];
  }
  Recorder.SlotCount = n;
  return n;
}

bool MeasureDeadlinePassed() { return NowMs() > Recorder.MessDeadline; }

void SendMeasureTelegram(int slot) {
  if (slot < 1 || slot > 8) return;
  const auto& tel = Recorder.MessTelegramme[static_cast<size_t>(slot)];
  Link.BusyFlag = true;
  // Until an answer is checked, the try counts as timed out (a port that is not open as such).
  Link.CommStatus = !Link.UsbMode && Drive().serial == &Drive().SerCom && !Drive().SerCom.Active() ? kCommPortClosed
                                                                                                 : kCommTimeout;
  if (Frame.DumpOn) WriteTrace("\r\n" + TraceRequestLine(NowMs() - Link.StartTime, tel.data()));
  if (Link.UsbMode) {
    Recorder.MessDeadline = NowMs() + CfgRec.Timeout;
    if (!SendUsbReport(tel.data(), static_cast<int>(tel.size())) && Drive().usb) Link.CommStatus = kCommUsbWrite;
    return;
  }
  ByteTransport& t = *Drive().serial;
  PrepareLine(t, tel.data());
  std::fill(Link.RecvBuf.begin(), Link.RecvBuf.begin() + 17, 0);
  t.writeBuf(tel.data(), kRequestLength);
  Recorder.MessDeadline = NowMs() + CfgRec.Timeout;
}

bool ReceiveMeasureAnswer(int slot, RecorderHost& host) {
  const uint8_t* tel = Recorder.MessTelegramme[static_cast<size_t>(std::clamp(slot, 1, 8))].data();
  // The answer check leaves the echo to the recorder, which knows the telegram it sent: an
  // answer that names another parameter is not this slot's.
  const auto check = [tel] {
    CheckAnswer(Recorder.MessungAktiv);
    if (StaleAnswer(tel)) {
      Link.CommStatus = kCommEcho;
      Link.BusyFlag = true;
    }
  };
  // The sample's time is when its answer came in, not when it was looked at.
  int64_t arrived = 0;
  if (Link.UsbMode) {
    AwaitUsbAnswer(Recorder.MessDeadline, tel, {}, [&host] { host.pump(); });
    arrived = Link.UsbAnswerMs;
    if (Link.UsbAnswerFlag) check();
  } else if (ReceiveAnswer(*Drive().serial, Recorder.MessDeadline, tel) != Answer::None) {
    arrived = NowMs();
    check();
  } else if (const int32_t gone = LineGoneStatus(*Drive().serial)) {
    Link.CommStatus = gone;
  }
  if (Frame.DumpOn) WriteTrace(TraceAnswerLine(NowMs() - Link.StartTime));
  if (!Link.BusyFlag && slot >= 1 && slot <= 8) {
    const int32_t divisor = Recorder.MessDivisor[static_cast<size_t>(slot)];
    // A channel without a signal record has no divisor: its raw value is stored.
    Recorder.CurrentValue = static_cast<double>(AnswerPWE()) / (divisor != 0 ? divisor : 1);
    Recorder.CurrentTime = static_cast<double>(arrived - Link.StartTime) / 1000.0;
    return true;
  }
  Recorder.CurrentValue = 0;
  return false;
}

void RecordSamples(RecorderHost& host) {
  if (!Samples.empty()) FreeSamples();
  Recorder.NodeCount = 0;
  const int n = AssignSlots();
  bool anyAnalog = false, anyDigital = false;
  uint8_t digitalMask = 0;
  for (size_t k = 1; k <= 8; ++k) {
    if (!CfgRec.CH[k].Aktiv) continue;
    if (k <= 4) {
      anyAnalog = true;
    } else {
      anyDigital = true;
      digitalMask |= static_cast<uint8_t>(1u << (k - 5));
    }
  }
  host.setupLiveChart(digitalMask);
  if (n == 0) return;

  OpenSerialPort();
  Link.StartTime = NowMs();
  std::array<TPoint, 9> previous{};
  std::array<bool, 9> hasPrevious{};  // a channel's first stored sample starts its trace
  // A failed answer is no sample: nothing is stored or drawn for it, and the host says once
  // that the drive does not answer, until it answers again.
  bool silent = false, lineGone = false;
  auto answered = [&](bool ok) {
    // A stop by the user may close the port under the answer's wait: no failure of the drive.
    if (!Recorder.MessungAktiv) return;
    // Nothing can come over a line that is gone: the recording ends here, saying why, instead
    // of polling the dead line.
    if (!ok && (Link.CommStatus == kCommLineLost || Link.CommStatus == kCommPortClosed)) {
      Recorder.MessungAktiv = false;
      lineGone = true;
      host.showNoAnswer(CommErrorMessage());
      return;
    }
    if (ok == !silent) return;
    silent = !ok;
    host.showNoAnswer(ok ? std::string() : CommErrorMessage());
  };

  // First pass: one answer per slot, stored but not drawn.
  bool answerOk = false;
  for (int s = 1; s <= n && !lineGone; ++s) {
    SendMeasureTelegram(s);
    answerOk = ReceiveMeasureAnswer(s, host);
    answered(answerOk);
    if (!answerOk) continue;
    for (size_t k = 1; k <= 8; ++k) {
      if (!(Recorder.SlotMask[static_cast<size_t>(s)] & BitMask[k])) continue;
      const TMessPunkt& node = appendSample(static_cast<uint8_t>(k));
      previous[k] = {node.Time, node.Value};
      hasPrevious[k] = true;
    }
  }

  // The first store of the loop finds slot n's answer already stored by the first pass: it
  // takes over that newest node instead of storing the answer twice.
  bool reuse = answerOk;
  auto loopSample = [&reuse](size_t k) {
    TMessPunkt* node = nullptr;
    if (reuse && !Samples.empty()) node = &Samples.items().back();
    else node = &appendSample(static_cast<uint8_t>(k));
    reuse = false;
    node->Kanal = static_cast<uint8_t>(k);
    return TPoint{node->Time, node->Value};
  };

  const char sep = SystemDecimalSeparator();
  int s = 1;
  int window = 10;
  while (Recorder.MessungAktiv) {
    SendMeasureTelegram(s);
    const int p = n == 1 ? 1 : (s == 1 ? n : s - 1);
    const uint8_t mask = answerOk ? Recorder.SlotMask[static_cast<size_t>(p)] : 0;
    if (!answerOk) reuse = false;
    if (anyAnalog) {
      for (size_t k = 1; k <= 4; ++k) {
        if (!(mask & BitMask[k])) continue;
        const TPoint pt = loopSample(k);
        if (!hasPrevious[k]) previous[k] = pt, hasPrevious[k] = true;
        host.drawAnalog(static_cast<int>(k), previous[k], pt);
        host.showValue(static_cast<int>(k), FormatReadout(pt.v, CfgRec.CH[k].Flag, sep));
        previous[k] = pt;
      }
    }
    if (anyDigital) {
      for (size_t k = 5; k <= 8; ++k) {
        if (!(mask & BitMask[k])) continue;
        const TPoint pt = loopSample(k);
        if (!hasPrevious[k]) previous[k] = pt, hasPrevious[k] = true;
        const int32_t base = DigitalTrackBase[k - 4];
        const int bit = CfgRec.CH[k].Bit;
        const double oldLevel = DigitalLevel(previous[k].v, bit, base);
        const double newLevel = DigitalLevel(pt.v, bit, base);
        host.showValue(static_cast<int>(k), newLevel > base ? "ON" : "OFF");
        host.drawDigital(static_cast<int>(k), previous[k].t, oldLevel, pt.t, newLevel);
        previous[k] = pt;
      }
    }
    host.showNodeCount(Recorder.NodeCount);
    if (!Samples.empty() && Samples.items().back().Time > window) {
      window += 10;
      host.moveWindow(window);
    }
    answerOk = ReceiveMeasureAnswer(s, host);
    answered(answerOk);
    s = s % n + 1;
    host.pump();
  }
  if (Recorder.NodeCount > 0) Recorder.DatenVorhanden = true;
}

}  // namespace vesk
