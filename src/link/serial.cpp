#include "link/serial.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>

#include "link/clock.h"
#include "link/com_manager.h"
#include "link/operation.h"
#include "link/wait.h"
#include "model/language.h"
#include "model/text_file.h"
#include "model/texts.h"

namespace vesk {

namespace {
// Event bits, as the port reports them.
enum : int { kRxChar = 0x01, kRxFlag = 0x02, kTxEmpty = 0x04, kCts = 0x08, kDsr = 0x10, kRlsd = 0x20,
             kBreak = 0x40, kErr = 0x80, kRing = 0x100 };
constexpr int kSyncReadBoundMs = 2000;  // a blocking read never waits longer than this

std::string portName(int32_t port) { return "COM" + std::to_string(port); }
}  // namespace


TCustomSerial::TCustomSerial(TCOMManager& ports) : ports_(ports) { SelectPortByIndex(0); }

void TCustomSerial::SetCOMPort(int32_t port) {
  // A port the registry does not list yet may have come since its last look: one fresh look.
  if (port == 0 || ports_.PortExists(port) || (ports_.RescanComPorts(), ports_.PortExists(port)))
    comPort_ = port;
}

void TCustomSerial::SelectPortByIndex(int index) {
  auto& ports = ports_.Ports;
  if (index >= 0 && index < static_cast<int>(ports.size())) comPort_ = ports[static_cast<size_t>(index)].second.PortNumber;
}

void TCustomSerial::COMRemoved() {
  active_ = false;
  if (OnCOMRemoved) OnCOMRemoved(*this);
}

TSerial::TSerial(TCOMManager& ports, WaitHost* host) : TCustomSerial(ports), host_(host) {
  if (!host_) {
    own_ = std::make_unique<WaitHost>(SystemClock(), ownView_);
    host_ = own_.get();
  }
}

TSerial::~TSerial() { ClosePort(); }

void TSerial::SetActive(bool on) {
  if (on && !active_) OpenPort();
  else if (!on && active_) ClosePort();
}

void TSerial::SetBaudrate(int32_t value) {
  if (value < 1 || value > 9216000) return;
  // The UART divides 9,216,000 by a whole number: keep the rate it can really make.
  s_.Baudrate = std::clamp(9216000 / (9216000 / value), 50, 921600);
}

void TSerial::SetParityBit(TParityBit p) {
  s_.ParityBit = p;
  parityCheck_ = p != none;
}

void TSerial::SetBufSizeTrm(int32_t v) { bufSizeTrm_ = std::max(v, 4096); }

void TSerial::SetBufSizeRec(int32_t v) {
  bufSizeRec_ = std::max(v, 4096);
  s_.XOffLimit = std::min(s_.XOffLimit, bufSizeRec_);
  if (s_.XOffLimit <= s_.XOnLimit) s_.XOnLimit = s_.XOffLimit - 1;
}

void TSerial::SetXOffLimit(int32_t v) {
  if (v <= s_.XOnLimit) v = s_.XOnLimit + 1;
  s_.XOffLimit = std::min(v, bufSizeRec_);
}

void TSerial::SetXOnLimit(int32_t v) {
  if (v >= s_.XOffLimit) v = s_.XOffLimit - 1;
  s_.XOnLimit = std::max(v, 0);
}

void TSerial::SetDataSize(int32_t v) { dataSize_ = std::clamp(v, 0, bufSizeRec_); }

void TSerial::NotePortAbsent(int32_t port) { lastError_ = portName(port) + ": " + SystemReasonText(ENODEV); }

bool TSerial::OpenPort() {
  if (active_) return false;
  lastError_.clear();
  if (comPort_ < 1) return false;
  // A fresh look at the devices: the number may lead elsewhere since the last one (an adapter
  // plugged out and in again gets another node).
  ports_.RescanComPorts();
  const std::string device = ports_.DevicePath(comPort_);
  if (device.empty()) {
    NotePortAbsent(comPort_);
    return false;
  }
  LineSettings ls;
  ls.baud = s_.Baudrate;
  ls.dataBits = DataBits + 4;
  ls.parity = s_.ParityBit;
  ls.stopBits = StopBits;
  ls.parityCheck = parityCheck_;
  ls.rtsCts = HandshakeRtsCts;
  ls.xonXoff = HandshakeXOnXOff;
  ls.xonChar = XOnChar;
  ls.xoffChar = XOffChar;
  ls.rts = RTSActive;
  ls.dtr = DTRActive || HandshakeDtrDsr;
  if (!port_.open(device, ls, &lastError_)) {
    // Held by another program, or by another instance of this one: said in words, with the
    // device, so the user does not look for the fault on the cable.
    // The system's own words are in its language, not the window's: they are quoted as such.
    if (port_.inUse()) lastError_ = Texts(562);
    else lastError_ = InWindowLanguage("Systemmeldung", "system message") + " \"" + lastError_ + "\"";
    lastError_ = portName(comPort_) + " (" + device + "): " + lastError_;
    return false;
  }
  active_ = true;
  if (eventMask() != 0) startEvents();
  ports_.UpdatePortOwner(comPort_, this);
  return true;
}

void TSerial::ClosePort() {
  if (!active_) return;
  stopEvents();
  arrivals_.stop();  // its copy of the descriptor would hold the port
  port_.close();
  active_ = false;
  ports_.UpdatePortOwner(comPort_, nullptr);
}

void TSerial::COMRemoved() {
  NotePortAbsent(comPort_);
  stopEvents();
  arrivals_.stop();
  port_.close();  // the device is gone; its descriptor must not leak
  TCustomSerial::COMRemoved();
}

void TSerial::GetQueueCounts(int32_t& inQue, int32_t& outQue) {
  inQue = active_ ? port_.inQueCount() : 0;
  outQue = active_ ? port_.outQueCount() : 0;
}

int TSerial::inQueCount() { return active_ ? port_.inQueCount() : 0; }
int TSerial::outQueCount() { return active_ ? port_.outQueCount() : 0; }

int32_t TSerial::WriteBuf(const uint8_t* buffer, int32_t count) {
  // While a write waits below, serving the window, an operation started in that wait (the status
  // monitor inside a DCP query) must not put its bytes between this write's: the port takes
  // nothing else until the write has ended.
  if (!active_ || count <= 0 || writing_) return 0;
  // Bounded: a port that takes nothing (flow control held) gives up after the send time-out,
  // serving the window meanwhile.
  const int64_t deadline = host_->NowMs() + (s_.TrmTimeOut > 0 ? s_.TrmTimeOut : kSyncReadBoundMs);
  int32_t done = 0;
  auto written = [&] {
    done += port_.write(buffer + done, count - done);
    return done >= count;
  };
  if (written() || !SyncWait) return done;
  WaitFor taken;
  taken.done = written;
  // A line that hung up takes nothing ever again: waiting for it would only hold the window.
  taken.stop = [this] { return port_.writeFailed(); };
  taken.ends = EndsOn::CancelOfTry;
  taken.block = [this](int ms) { return port_.waitWritable(ms); };
  writing_ = true;
  host_->WaitUntil(deadline, taken);
  writing_ = false;
  return done;
}

int32_t TSerial::ReadBuf(uint8_t* buffer, int32_t count) {
  if (!active_ || count <= 0) return 0;
  if (!SyncWait) return port_.read(buffer, std::min(count, inQueCount()));
  const int64_t deadline = host_->NowMs() + (s_.RecTimeOut > 0 ? s_.RecTimeOut : kSyncReadBoundMs);
  int32_t done = 0;
  WaitFor read;
  read.done = [&] {
    done += port_.read(buffer + done, count - done);
    return done >= count;
  };
  read.stop = [this] { return port_.hungUp(); };
  read.block = [this](int ms) { return port_.waitReadable(ms); };
  // The caller takes the bytes in one piece: nothing served meanwhile may read them first.
  read.serve = [] {};
  // What came in the last slice before the bound still counts.
  if (host_->WaitUntil(deadline, read) == WaitEnd::Time) read.done();
  return done;
}

int32_t TSerial::WriteStr(const std::string& s) {
  return WriteBuf(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int32_t>(s.size()));
}

void TSerial::ReadStr(std::string& s) {
  const int n = inQueCount();
  s.assign(static_cast<size_t>(std::max(n, 0)), '\0');
  if (n > 0) s.resize(static_cast<size_t>(ReadBuf(reinterpret_cast<uint8_t*>(s.data()), n)));
}

int TSerial::readBuf(uint8_t* buf, int count) { return active_ ? port_.read(buf, count) : 0; }
int TSerial::writeBuf(const uint8_t* buf, int count) { return WriteBuf(buf, count); }
bool TSerial::waitReadable(int timeoutMs) { return active_ && port_.waitReadable(timeoutMs); }

void TSerial::watchArrival(int count) {
  if (active_ && host_->clock().steady()) arrivals_.arm(port_.fd(), count, byteTimeUs());
}

int64_t TSerial::arrivalMs() {
  const std::optional<ArrivalWatch::TimePoint> seen = arrivals_.disarm();
  if (!seen) return -1;
  // NowMs is this clock's milliseconds.
  return std::chrono::duration_cast<std::chrono::milliseconds>(seen->time_since_epoch()).count();
}

TSerialSettings TSerial::GetSettings() const {
  TSerialSettings r = s_;
  r.Valid = true;
  r.COMPort = comPort_;
  r.DataBits = DataBits;
  r.StopBits = StopBits;
  r.BufSizeTrm = bufSizeTrm_;
  r.BufSizeRec = bufSizeRec_;
  r.HandshakeRtsCts = HandshakeRtsCts;
  r.HandshakeDtrDsr = HandshakeDtrDsr;
  r.HandshakeXOnXOff = HandshakeXOnXOff;
  r.RTSActive = RTSActive;
  r.DTRActive = DTRActive;
  r.XOnChar = XOnChar;
  r.XOffChar = XOffChar;
  r.ErrorChar = ErrorChar;
  r.EofChar = EofChar;
  r.EventChar = EventChar;
  r.ContinueOnXOff = ContinueOnXOff;
  r.UseErrorChar = UseErrorChar;
  r.EliminateNullChar = EliminateNullChar;
  r.AbortOnError = AbortOnError;
  return r;
}

void TSerial::SetSettings(const TSerialSettings& r) {
  if (!r.Valid) return;
  SetCOMPort(r.COMPort);
  SetBaudrate(r.Baudrate);
  DataBits = r.DataBits;
  SetParityBit(r.ParityBit);
  StopBits = r.StopBits;
  SetBufSizeTrm(r.BufSizeTrm);
  SetBufSizeRec(r.BufSizeRec);
  HandshakeRtsCts = r.HandshakeRtsCts;
  HandshakeDtrDsr = r.HandshakeDtrDsr;
  HandshakeXOnXOff = r.HandshakeXOnXOff;
  RTSActive = r.RTSActive;
  DTRActive = r.DTRActive;
  XOnChar = r.XOnChar;
  XOffChar = r.XOffChar;
  SetXOffLimit(r.XOffLimit);
  SetXOnLimit(r.XOnLimit);
  ErrorChar = r.ErrorChar;
  EofChar = r.EofChar;
  EventChar = r.EventChar;
  ContinueOnXOff = r.ContinueOnXOff;
  UseErrorChar = r.UseErrorChar;
  EliminateNullChar = r.EliminateNullChar;
  AbortOnError = r.AbortOnError;
  SetRecTimeOut(r.RecTimeOut);
  SetTrmTimeOut(r.TrmTimeOut);
}

int TSerial::eventMask() const {
  int m = 0;
  if (OnBreak) m |= kBreak;
  if (OnCts) m |= kCts;
  if (OnDsr) m |= kDsr;
  if (OnError) m |= kErr;
  if (OnRing) m |= kRing;
  if (OnDcd) m |= kRlsd;
  if (OnRxChar || OnData) m |= kRxChar;
  if (OnEventChar) m |= kRxFlag;
  if (OnTxEmpty) m |= kTxEmpty;
  return m;
}

void TSerial::startEvents() {
  stopEvents_ = false;
  eventThread_ = std::thread([this] { eventLoop(); });
}

void TSerial::stopEvents() {
  stopEvents_ = true;
  if (eventThread_.joinable()) eventThread_.join();
}

void TSerial::eventLoop() {
  const int mask = eventMask();
  int lastLines = port_.modemLines();
  int lastIn = 0, lastOut = 0;
  while (!stopEvents_) {
    // Bytes nobody has read yet keep the port readable: then only pause, or this loop would spin.
    // So do a hung-up line and a vanished device, which poll() reports at once.
    if (port_.inQueCount() > 0 || port_.hungUp()) SleepUs(10 * 1000);
    else port_.waitReadable(20);
    int events = 0;
    const int in = port_.inQueCount(), out = port_.outQueCount();
    if (in > lastIn) events |= kRxChar;
    if (lastOut > 0 && out == 0) events |= kTxEmpty;
    lastIn = in;
    lastOut = out;
    const int lines = port_.modemLines();
    if ((lines ^ lastLines) & TIOCM_CTS) events |= kCts;
    if ((lines ^ lastLines) & TIOCM_DSR) events |= kDsr;
    if ((lines ^ lastLines) & TIOCM_CD) events |= kRlsd;
    if ((lines & TIOCM_RI) && !(lastLines & TIOCM_RI)) events |= kRing;
    lastLines = lines;
    events &= mask;
    if (!events) continue;
    if (SyncEventHandling && MainThreadDispatcher) MainThreadDispatcher([this, events] { dispatch(events); });
    else dispatch(events);
  }
}

void TSerial::dispatch(int events) {
  if (!EnableEvents) return;
  auto fire = [this](const Event& e) { if (e) e(*this); };
  if (events & kBreak) fire(OnBreak);
  if (events & kCts) fire(OnCts);
  if (events & kDsr) fire(OnDsr);
  if (events & kErr) fire(OnError);
  if (events & kRing) fire(OnRing);
  if (events & kRlsd) fire(OnDcd);
  if (events & kRxChar) {
    fire(OnRxChar);
    if (OnData && dataSize_ >= 1 && inQueCount() >= dataSize_) OnData(*this);
  }
  if (events & kRxFlag) fire(OnEventChar);
  if (events & kTxEmpty) fire(OnTxEmpty);
}

}  // namespace vesk
