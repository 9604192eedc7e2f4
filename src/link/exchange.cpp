#include "link/exchange.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "link/clock.h"
#include "link/telegram.h"
#include "link/wait.h"
#include "model/text_file.h"
#include "base/conv.h"
#include "model/global.h"
#include "model/settings.h"
#include "model/language.h"

namespace vesk {

namespace {

constexpr int kUsbReportBuffer = 65;
constexpr int kPollSliceMs = 10;  // how long one wait may block before the window is served

std::string hexByte(uint8_t b) {
  char s[4];
  std::snprintf(s, sizeof s, "%02X", b);
  return s;
}

std::string traceTime(int64_t ms) { return PadString(std::to_string(ms), 5, true, " "); }

}  // namespace

// Whether an answer is still owed that would be taken for REQUEST's. A clock set back (another
// line's time) owes nothing either. An owed answer of another kind (a read's, before a write) is
// never taken for REQUEST's: it need not be waited for.
bool DriveLink::owes(const uint8_t* request) {
  const int64_t now = NowMs();
  return state.owed.live && state.owed.from <= now && now <= state.owed.until && SameAnswer(state.owed.request.data(), request);
}

// A trace that cannot be written is switched off and reported once; the exchange goes on.
void DriveLink::traceFailed(int error) {
  DumpOn = false;
  if (view.showError)
    view.showError(Texts(462) + "\r" + Texts(269) + state.tracePath + "\r" + SystemReasonText(error));
}

void DriveLink::writeTrace(const std::string& line) {
  if (!DumpOn) return;
  if (!DumpFile) {
    if (state.traceOpenError != 0) traceFailed(state.traceOpenError);
    return;
  }
  errno = 0;
  if (std::fwrite(line.data(), 1, line.size(), DumpFile) != line.size() || std::fflush(DumpFile) != 0)
    traceFailed(errno != 0 ? errno : EIO);
}

void DriveLink::oneTry() {
  const TryLine line = LineOfTry();
  if (line == TryLine::AdapterGone) return NoteAdapterGone();  // nothing goes out
  if (DumpOn) writeTrace("\r\n" + TraceRequestLine(NowMs() - Link.StartTime));
  if (line == TryLine::Usb) UsbTransfer();
  else SerialTransfer();
}

void DriveLink::runTries(int tries) {
  Link.BusyFlag = true;
  for (int k = 0; k < tries && Link.BusyFlag; ++k) {
    oneTry();
    // The window is closing, or the operation's adapter is gone: no further try.
    if (Link.CommStatus == kCommCancelled || Link.CommStatus == kCommDeviceRemoved) break;
  }
}

void DriveLink::telegramDone() {
  ++Link.TelegramCounter;
  if (view.telegramDone) view.telegramDone();
}

DriveLink::DriveLink(Clock& clock, DriveView& view, TCOMManager* ports)
    : WaitHost(clock, view),
      ownPorts_(ports ? nullptr : std::make_unique<TCOMManager>()),
      SerCom(ports ? *ports : *ownPorts_, this),
      serial(&SerCom) {
  SerCom.SetCOMPort(0);
}

DriveLink::DriveLink(Clock& clock, DriveView& view, TCOMManager& ports) : DriveLink(clock, view, &ports) {}

DriveLink::DriveLink(ByteTransport& line, Clock& clock, DriveView& view) : DriveLink(clock, view, nullptr) {
  serial = &line;
}

DriveLink::~DriveLink() {
  SerCom.SetActive(false);
  CloseTrace();
}

void DriveLink::SetAdapter(UsbReportPort* port, const std::string& name) {
  usb = port;
  ++adapterCount;
  adapterName = port ? name : std::string();
  if (port) lastAdapterName = name;
  Link.UsbMode = port != nullptr;
}

TryLine DriveLink::LineOfTry() {
  const RunningOperation::Line& l = operation.line;
  if (!l.bound) return Link.UsbMode && usb ? TryLine::Usb : TryLine::Com;
  if (!l.usb) return TryLine::Com;
  return usb && adapterCount == l.adapter ? TryLine::Usb : TryLine::AdapterGone;
}

void DriveLink::NoteAdapterGone() {
  Link.CommStatus = kCommDeviceRemoved;
  Link.BusyFlag = true;
  state.removedAdapter = operation.line.bound ? operation.line.name : lastAdapterName;
}

void DriveLink::ReleasePort() {
  if (operation.depth() <= 1) SerCom.SetActive(false);
}

void DriveLink::OpenSerialPort() {
  operation.noteLineUse();  // a reopen drops what the line held
  // The outermost operation takes the line in use now, for its whole length; one nested in it,
  // and a reopen of its own, go on the same line.
  if (operation.depth() >= 1 && !operation.line.bound) {
    const bool overUsb = Link.UsbMode && usb != nullptr;
    operation.line = {true, overUsb, adapterCount, overUsb ? adapterName : std::string()};
  }
  if (!(operation.line.bound ? operation.line.usb : Link.UsbMode)) {
    TSerial& s = SerCom;
    if (s.Active()) s.SetActive(false);
    // A configured port that is not present leaves no port chosen, never the one used before.
    s.SetCOMPort(0);
    s.SetCOMPort(CfgRec.Port);
    s.HandshakeXOnXOff = false;
    s.SetXOnLimit(2048);
    s.SetXOffLimit(512);
    s.XOnChar = 11;
    s.XOffChar = 13;
    s.SetParityBit(even);
    s.DataBits = db_8;
    s.SetBaudrate(BaudTable[static_cast<size_t>(std::clamp(CfgRec.Baudrate, 0, 8))]);
    s.SetActive(true);
    if (!s.Active() && s.COMPort() == 0 && CfgRec.Port > 0) s.NotePortAbsent(CfgRec.Port);
  }
  Link.BusyFlag = false;
}

ExchangeResult DriveLink::result() const { return {Link.CommStatus, !Link.BusyFlag, Link.RecvBuf}; }

ExchangeResult DriveLink::Transfer() {
  runTries(kTransferTries);
  telegramDone();
  if (!Link.BusyFlag && DumpOn) writeTrace(TraceAnswerLine(NowMs() - Link.StartTime));
  return result();
}

ExchangeResult DriveLink::TransferRetry() {
  runTries(kTransferRetryTries);
  telegramDone();
  if (!Link.BusyFlag) {
    Link.CommStatus = kCommRetriedDone;
    if (DumpOn) writeTrace(TraceAnswerLine(NowMs() - Link.StartTime));
    return result();
  }
  if (Link.CommStatus == kCommCancelled) return result();  // cut by the closing window: no question
  // Retry and Ignore mean nothing on a line that is gone: the walk ends, and says why once.
  if (LineGone()) return result();
  ShowCommErrorRetry();
  if (Link.CommStatus != kCommRetry && Link.CommStatus != kCommCancelled) {
    Link.CommStatus = kCommRetriedDone;
    Link.BusyFlag = false;
  }
  return result();
}

void DriveLink::PrepareLine(ByteTransport& t, const uint8_t* request) {
  operation.beginTry();
  const int64_t start = NowMs();
  // A port that cannot send (flow control held, device stuck) must not hold the window forever.
  WaitFor sent;
  sent.done = [&t] { return t.outQueCount() <= 0; };
  sent.stop = [&t] { return !t.isOpen(); };
  sent.ends = EndsOn::CancelOfTry;
  sent.sliceMs = 1;
  WaitUntil(start + CfgRec.Timeout, sent);
  // Stale bytes are dropped, but a line that never stops talking ends the drain in time.
  while (t.inQueCount() > 0 && NowMs() - start <= CfgRec.Timeout) {
    uint8_t drop[64];
    if (t.readBuf(drop, sizeof drop) <= 0) break;
  }
  state.repeatOfOwed = owes(request) && std::equal(state.owed.request.begin(), state.owed.request.end(), request);
  if (owes(request) && !state.repeatOfOwed) {
    // An answer still on its way would echo this request: wait for it and drop it. The wait ends
    // early when the window closes or an operation nested in it uses the line.
    const auto keep = Link.RecvBuf;
    const int32_t status = Link.CommStatus;
    operation.holdLine();
    while (t.isOpen() && !operation.cutsTry() && ReceiveFrame(t, state.owed.until) &&
           !(SameEcho(Link.RecvBuf.data(), request) && AnswerFits(Link.RecvBuf.data(), request))) {}
    Link.RecvBuf = keep;
    Link.CommStatus = status;
    state.owed.live = false;
  }
  operation.takeLine();  // from here the line carries this try's request
}

// Waits until the transport has a byte or the deadline passed; 0 at the deadline, also while
// bytes keep coming (a line full of noise must not hold the exchange past its time), else how
// many bytes it holds.
int DriveLink::WaitForBytes(ByteTransport& t, int64_t deadline) {
  int queued = 0;
  WaitFor byte;
  byte.done = [&t, &queued] { return (queued = t.inQueCount()) > 0; };
  // A line that hung up or a device that went away answers never: poll() would report it at
  // once on every round, so the try ends here instead of spinning to its deadline.
  byte.stop = [&t] { return !t.isOpen(); };
  byte.ends = EndsOn::CancelOrLineUse;
  // The window is served whenever a slice passes without a byte; bytes that keep coming are
  // read first, so an answer is never left waiting behind a handler.
  byte.block = [&t](int ms) { return t.waitReadable(ms); };
  byte.sliceMs = kPollSliceMs;
  return WaitUntil(deadline, byte) == WaitEnd::Done ? queued : 0;
}

bool DriveLink::WaitForByte(ByteTransport& t, int64_t deadline) { return WaitForBytes(t, deadline) > 0; }

bool DriveLink::ReceiveFrame(ByteTransport& t, int64_t deadline) {
  auto& recv = Link.RecvBuf;
  // Bytes the port said it holds and that are not read yet: they are read without asking it
  // again (each question is a system call, several an answer otherwise). take() reads up to
  // COUNT of them, waiting for the first when none is known; -1 when none came by the deadline.
  int queued = 0;
  const auto take = [&](uint8_t* to, int count) {
    if (queued <= 0 || NowMs() > deadline) queued = WaitForBytes(t, deadline);
    if (queued <= 0) return -1;
    const int got = t.readBuf(to, std::min(count, queued));
    queued = got > 0 ? queued - got : 0;
    return got;
  };
  // Bytes before the answer's STX are dropped.
  for (;;) {
    uint8_t b = 0;
    const int got = take(&b, 1);
    if (got < 0) return false;
    if (got == 1 && b == kSTX) break;
  }
  uint8_t lge = 0;
  if (take(&lge, 1) != 1) return false;
  if (lge > kMaxAnswerLge) {
    // Too long for the answer buffer: refused as a broken answer.
    Link.CommStatus = kCommBcc;
    return false;
  }
  // The rest of the answer comes at the line's pace, no sooner: that time is slept at once, not
  // woken for byte by byte, all but its last byte's, whose coming ends the wait the moment it
  // comes (a sleep would end only some while after it).
  queued = t.inQueCount();
  const int64_t restUs = int64_t(t.byteTimeUs()) * (lge - queued - 1);
  const int64_t leftUs = (deadline - NowMs()) * 1000;
  if (restUs > 200 && leftUs > 0) {
    SleepUs(std::min({restUs, leftUs, int64_t(kPollSliceMs) * 1000}));
    queued = lge;  // most likely all there now: read before asking (a short read asks then)
  }
  int got = 0;
  while (got < lge) {
    const int n = take(&recv[2 + static_cast<size_t>(got)], lge - got);
    if (n < 0) return false;
    got += n;
  }
  recv[0] = kSTX;
  recv[1] = lge;
  return true;
}

Answer DriveLink::ReceiveAnswer(ByteTransport& t, int64_t deadline, const uint8_t* request) {
  std::optional<std::array<uint8_t, 101>> passedOver;
  Answer got = Answer::None;
  for (;;) {
    if (!ReceiveFrame(t, deadline)) {
      // The drive did answer, only never to this request: that is a wrong echo, not silence.
      if (passedOver && NowMs() > deadline && Link.CommStatus == kCommTimeout) {
        Link.RecvBuf = *passedOver;
        got = Answer::Stale;
      }
      break;
    }
    if (!Link.StaleAnswer(request)) {
      got = Answer::Match;
      break;
    }
    if (state.owed.live && !Link.StaleAnswer(state.owed.request.data())) state.owed.live = false;
    passedOver = Link.RecvBuf;
  }
  if (got == Answer::Match) {
    // After a repeat of an owed request one of the two answers may still come. (Any other owed
    // answer with this echo was awaited before the request went out.)
    if (state.repeatOfOwed) state.owed.until = deadline + CfgRec.Timeout;
  } else {
    state.owed.live = true;
    std::copy(request, request + kRequestLength, state.owed.request.begin());
    state.owed.from = deadline - CfgRec.Timeout;
    state.owed.until = deadline + CfgRec.Timeout;
  }
  state.repeatOfOwed = false;
  return got;
}

bool DriveLink::LineGone() {
  const int32_t s = Link.CommStatus;
  if (s == kCommDeviceRemoved || LineOfTry() == TryLine::AdapterGone) return true;
  if (s != kCommLineLost && s != kCommPortClosed) return false;
  // The serial line: gone while it stays closed or hung up (a port back again is asked about).
  return LineOfTry() == TryLine::Com && LineGoneStatus(*serial) != 0;
}

void DriveLink::ForgetOwedAnswer() {
  state.owed = {};
  state.repeatOfOwed = false;
}

int32_t DriveLink::LineGoneStatus(ByteTransport& t) {
  if (t.isOpen()) return 0;
  return &t == &SerCom && !SerCom.Active() ? kCommPortClosed : kCommLineLost;
}

void DriveLink::SerialTransfer() {
  ByteTransport& t = *serial;
  auto& recv = Link.RecvBuf;
  const auto request = Link.SendBuf;
  for (;;) {
    Link.SendBuf = request;  // an operation nested in the wait leaves its own request here
    if (&t == &SerCom && !SerCom.Active()) {
      // Nothing can be sent: say why at once instead of waiting out an answer that cannot come.
      recv.fill(0);
      Link.CommStatus = kCommPortClosed;
      Link.BusyFlag = true;
      return;
    }
    PrepareLine(t, request.data());
    recv.fill(0);
    // The drive's pause between two telegrams; an operation nested in it that used the line
    // leaves this request to go out anew, after the line is made ready again.
    PauseMs(CfgRec.Min_Delay, EndsOn::CancelOrLineUse, [&t] { return !t.isOpen(); });
    if (operation.cutsTry()) {
      Link.CommStatus = kCommCancelled;  // nothing was sent: nothing is owed
      Link.BusyFlag = true;
      return;
    }
    if (operation.lineUsedByNested() && t.isOpen()) continue;
    t.writeBuf(request.data(), request[1] + 2);
    const int64_t deadline = NowMs() + CfgRec.Timeout;
    Link.CommStatus = kCommTimeout;
    Link.BusyFlag = true;
    // The line carries the request and then its answer: the window's work done now costs the
    // exchange nothing, done after the answer it would delay the next request. (A pause before
    // the request has served it already.)
    if (CfgRec.Min_Delay <= 0) ServeWindowWhileWaiting();
    if (ReceiveAnswer(t, deadline, request.data()) != Answer::None) return Link.CheckAnswer(Link.MessungAktiv);
    if (operation.cutsTry()) {
      Link.CommStatus = kCommCancelled;
      return;
    }
    // Nothing can come over a line that is gone: say so, not that the drive was silent.
    if (const int32_t gone = LineGoneStatus(t)) {
      Link.CommStatus = gone;
      return;
    }
    // The answer went to an operation nested in the wait: the request goes out again.
    if (!operation.lineUsedByNested()) return;
  }
}

bool DriveLink::SendUsbReport(const uint8_t* telegram, int count) {
  uint8_t report[kUsbReportBuffer] = {};
  report[0] = 4;
  report[1] = static_cast<uint8_t>(telegram[1] + 2);
  std::copy(telegram, telegram + std::min(count, kUsbReportBuffer - 2), report + 2);
  Link.UsbAnswerFlag = false;
  UsbReportPort* dev = usb;
  // A device that declares a longer report than the buffer gets the buffer's length.
  const int length = dev ? std::clamp(dev->outputReportLength(), 18, kUsbReportBuffer) : 0;
  return dev && dev->writeReport(report, length);
}

bool DriveLink::AwaitUsbAnswer(int64_t deadline, const uint8_t* request, EndsOn ends, const std::function<void()>& pump) {
  std::optional<std::array<uint8_t, 101>> passedOver;
  WaitFor answer;
  answer.done = [this] { return Link.UsbAnswerFlag; };
  // The adapter pulled out answers never: the try ends at once.
  answer.stop = [this] { return LineOfTry() != TryLine::Usb; };
  answer.ends = ends;
  answer.sliceMs = 1;
  answer.serve = pump;
  for (;;) {
    if (WaitUntil(deadline, answer) == WaitEnd::Stopped) return false;
    if (operation.ends(ends)) return false;
    if (!Link.UsbAnswerFlag) break;
    if (!Link.StaleAnswer(request)) return true;
    // An input report left from an earlier, abandoned request: not this one's answer.
    passedOver = Link.RecvBuf;
    Link.UsbAnswerFlag = false;
  }
  if (passedOver) {
    Link.RecvBuf = *passedOver;
    Link.UsbAnswerFlag = true;
  }
  return true;
}

void DriveLink::UsbTransfer() {
  const auto request = Link.SendBuf;
  operation.beginTry();
  for (;;) {
    Link.SendBuf = request;  // as in the serial try: a nested operation may have used the adapter
    Link.CommStatus = kCommTimeout;
    Link.BusyFlag = true;
    const int64_t deadline = NowMs() + CfgRec.Timeout;
    operation.takeLine();
    if (!SendUsbReport(Link.SendBuf.data(), static_cast<int>(Link.SendBuf.size()))) Link.CommStatus = kCommUsbWrite;
    if (!AwaitUsbAnswer(deadline, request.data(), EndsOn::CancelOrLineUse, {})) {
      if (operation.cutsTry()) {
        Link.CommStatus = kCommCancelled;
        return;
      }
      if (LineOfTry() != TryLine::Usb) return NoteAdapterGone();
      if (operation.lineUsedByNested()) continue;
    }
    if (Link.UsbAnswerFlag) Link.CheckAnswer(Link.MessungAktiv);
    return;
  }
}

void DriveLink::HidDataReceived(const uint8_t* data, int size) {
  Link.UsbAnswerFlag = true;
  Link.UsbAnswerMs = NowMs();
  const int n = size >= 3 ? data[2] : -1;
  if (n < 0 || n > kMaxAnswerLge || n + 3 > size) {
    // A report that cannot hold the answer it announces is refused as a broken answer.
    Link.RecvBuf[0] = kSTX;
    Link.RecvBuf[1] = 0xFF;
    return;
  }
  std::copy(data + 1, data + 1 + n + 2, Link.RecvBuf.begin());
}

std::string DriveLink::CommErrorMessage(const uint8_t* request) {
  const int32_t st = Link.CommStatus;
  if (st == 0) return {};
  std::string m;
  if (st == kCommTimeout) m = "\r" + Texts(253) + "\r\r" + Texts(254);
  if (st == kCommLineLost) m = "\r" + Texts(550) + "\r\r" + Texts(254);
  // The adapter the operation ran over was pulled out: it is named, the serial port is not.
  if (st == kCommDeviceRemoved) m = "\r" + Texts(650) + (state.removedAdapter.empty() ? std::string() : "\r" + state.removedAdapter);
  if (st == kCommPortClosed) {
    m = "\r" + Texts(460);
    if (!SerCom.LastError().empty()) m += "\r" + SerCom.LastError();
    m += "\r\r" + Texts(254);
  }
  if (st & 2) m = "\r" + Texts(255);
  if (st & 4) m = "\r" + Texts(256);
  // Status 5 carries the echo bit; it would read as a wrong answer, yet nothing was sent.
  if (st == kCommUsbWrite) m = "\r" + Texts(461);
  if (st & 8) {
    int text;
    switch (Link.RecvBuf[10]) {
      case 0: text = 257; break;
      case 1: text = 258; break;
      case 2: text = 259; break;
      case 3: text = 260; break;
      case 4: text = 261; break;
      case 5: text = 262; break;
      case 17: text = 263; break;
      case 130: text = 264; break;
      case 131: text = 265; break;
      default: text = 266; break;
    }
    m = "\r" + Texts(text) + "\r" + Texts(267) + "  " + IntToText(TelegramParam(request ? request : Link.SendBuf.data()));
  }
  return Texts(268) + m;
}

void DriveLink::ShowCommError() {
  // A cancelled exchange (the user's Cancel, the window closing) needs no message: the user
  // knows why it stopped, and the status would only name a made-up error.
  if (Link.CommStatus == 0 || Link.CommStatus == kCommCancelled || !view.showError) return;
  // Every step after a pull fails the same way; the operation says so once.
  if (Link.CommStatus == kCommDeviceRemoved) {
    if (operation.line.goneSaid) return;
    operation.line.goneSaid = operation.line.bound;
  }
  view.showError(CommErrorMessage());
}

void DriveLink::ShowCommErrorRetry() {
  if (Link.CommStatus == 0) return;
  const int r = view.askRetry ? view.askRetry(CommErrorMessage()) : 2;
  if (r == 4) {  // Retry
    Link.CommStatus = kCommRetry;
    Link.BusyFlag = false;
  } else if (r == 5) {  // Ignore
    Link.BusyFlag = false;
  } else {
    Link.CommStatus = kCommCancelled;
  }
}

std::string DriveLink::TraceRequestLine(int64_t elapsedMs) {
  const auto& s = Link.SendBuf;
  std::string line = "PC  -> " + traceTime(elapsedMs) + ":";
  for (int i = 0; i < s[1] + 2 && i < static_cast<int>(s.size()); ++i) line += " " + hexByte(s[static_cast<size_t>(i)]) + ";";
  line += " P" + std::to_string(TelegramParam(s.data())) + " " + CommandNames[TelegramCode(s.data())] + "\r\n";
  return line;
}

std::string DriveLink::TraceRequestLine(int64_t elapsedMs, const uint8_t* t) {
  std::string line = "PC  -> " + traceTime(elapsedMs) + ":";
  for (int i = 0; i < kRequestLength; ++i) line += " " + hexByte(t[i]) + ";";
  return line + " P" + std::to_string(TelegramParam(t)) + " " + CommandNames[TelegramCode(t)] + "\r\n";
}

void DriveLink::WriteTrace(const std::string& line) { writeTrace(line); }

void DriveLink::CloseTrace() {
  if (DumpFile) std::fclose(DumpFile);
  DumpFile = nullptr;
}

void DriveLink::OpenTrace(const std::string& path) {
  CloseTrace();
  state.tracePath = path;
  errno = 0;
  DumpFile = std::fopen(path.c_str(), "wb");
  state.traceOpenError = DumpFile ? 0 : (errno != 0 ? errno : EIO);
}

std::string DriveLink::TraceAnswerLine(int64_t elapsedMs) {
  const auto& r = Link.RecvBuf;
  std::string line = "<- QZV " + traceTime(elapsedMs) + ":";
  for (int i = 0; i < r[1] + 2 && i < static_cast<int>(r.size()); ++i) line += " " + hexByte(r[static_cast<size_t>(i)]) + ";";
  return line + "\r\n";
}

}  // namespace vesk
