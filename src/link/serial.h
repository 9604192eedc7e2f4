// The serial-port component: opens a COM port by number (a port the registry knows), applies
// the line settings, reports the driver's queue counts and moves bytes. An optional event
// thread turns port events into component events; it runs only while a handler is assigned.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "link/com_manager.h"
#include "link/drive_view.h"
#include "link/serial_settings.h"
#include "link/transport.h"
#include "platform/arrival_watch.h"
#include "platform/termios_port.h"

namespace vesk {

enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TCustomSerial : public PortOwner {
 public:
  using Event = std::function<void(TCustomSerial&)>;

  // PORTS: the registry whose ports the component takes and whose owner records it keeps.
  explicit TCustomSerial(TCOMManager& ports);
  virtual ~TCustomSerial() = default;

  TCOMManager& Registry() const { return ports_; }

  bool Active() const { return active_; }
  int32_t COMPort() const { return comPort_; }
  int ComHandle() const { return port_.fd(); }
  int32_t BufSizeTrm() const { return bufSizeTrm_; }
  int32_t BufSizeRec() const { return bufSizeRec_; }
  TThreadPriority ThreadPriority = TThreadPriority::tpNormal;
  Event OnCOMRemoved;

  // Takes 0, or a port the registry lists; any other number is ignored.
  void SetCOMPort(int32_t port);
  void SelectPortByIndex(int index);
  // The port's device vanished: the component closes and tells OnCOMRemoved.
  void COMRemoved() override;

 protected:
  TCOMManager& ports_;
  bool active_ = false;
  int32_t comPort_ = 0;
  int32_t bufSizeTrm_ = 16384;
  int32_t bufSizeRec_ = 16384;
  TermiosPort port_;
};

class WaitHost;

class TSerial : public TCustomSerial, public ByteTransport {
 public:
  // PORTS: the registry of the ports it may open. HOST: the drive link whose waits (its clock,
  // window and running operation) the component's waiting reads and writes join; without one
  // they wait on the system's clock and serve nothing.
  explicit TSerial(TCOMManager& ports, WaitHost* host = nullptr);
  ~TSerial() override;

  // Opening may fail silently: the component then stays closed.
  void SetActive(bool on);
  bool Open() { return OpenPort(); }
  void Close() { ClosePort(); }
  void COMRemoved() override;

  // Settings; changes take effect at the next open. Baud rate, data bits, parity (mark and
  // space through CMSPAR), stop bits, RTS/CTS (CRTSCTS), XON/XOFF (IXON|IXOFF with VSTART/
  // VSTOP), parity check (INPCK) and the RTS/DTR levels (TIOCMBIS/TIOCMBIC) map to termios.
  // The rest has no termios counterpart; each keeps its value for GetSettings and the
  // settings string, with its use here said beside it.
  int32_t Baudrate() const { return s_.Baudrate; }
  void SetBaudrate(int32_t value);
  TDataBits DataBits = db_8;
  TParityBit ParityBit() const { return s_.ParityBit; }
  void SetParityBit(TParityBit p);
  bool ParityCheck() const { return parityCheck_; }
  TStopBits StopBits = sb_1;
  // Driver queue sizes: the kernel's tty buffers are fixed; they bound the XOFF limit and
  // DataSize only.
  void SetBufSizeTrm(int32_t v);
  void SetBufSizeRec(int32_t v);
  // DTR/DSR handshake: termios has no DSR flow control; it only holds DTR on while open.
  bool HandshakeRtsCts = false, HandshakeDtrDsr = false, HandshakeXOnXOff = false;
  bool RTSActive = false, DTRActive = false;
  uint8_t XOnChar = 17, XOffChar = 19;
  // XON/XOFF limits: the kernel decides when it sends XON and XOFF; kept as settings only.
  int32_t XOffLimit() const { return s_.XOffLimit; }
  int32_t XOnLimit() const { return s_.XOnLimit; }
  void SetXOffLimit(int32_t v);
  void SetXOnLimit(int32_t v);
  // Error, end-of-file and event characters: no termios counterpart (a byte with a parity
  // error reads as 0, not as ErrorChar; no character raises an event); kept as settings only.
  uint8_t ErrorChar = '?', EofChar = 26, EventChar = 13;
  // The byte count at which OnData fires (event thread only).
  int32_t DataSize() const { return dataSize_; }
  void SetDataSize(int32_t v);
  // Driver behaviour without a termios counterpart (IXANY stays off, nulls are kept, errors
  // do not abort transfers); kept as settings only.
  bool ContinueOnXOff = false, UseErrorChar = false, EliminateNullChar = false, AbortOnError = false;
  // Driver time-outs: they bound the waiting ReadBuf and WriteBuf (SyncWait) instead; 0 means
  // the component's own bound.
  int32_t RecTimeOut() const { return s_.RecTimeOut; }
  int32_t TrmTimeOut() const { return s_.TrmTimeOut; }
  void SetRecTimeOut(int32_t v) { s_.RecTimeOut = std::max(v, 0); }
  void SetTrmTimeOut(int32_t v) { s_.TrmTimeOut = std::max(v, 0); }
  bool SyncEventHandling = false, EnableEvents = true, SyncWait = true;
  Event OnBreak, OnCts, OnDsr, OnError, OnRing, OnDcd, OnRxChar, OnEventChar, OnTxEmpty, OnData;

  // Runs a handler in the GUI thread when SyncEventHandling is set (the window installs it).
  std::function<void(std::function<void()>)> MainThreadDispatcher;

  void GetQueueCounts(int32_t& inQue, int32_t& outQue);
  int32_t InQueCount() { return inQueCount(); }
  int32_t OutQueCount() { return outQueCount(); }
  int32_t WriteBuf(const uint8_t* buffer, int32_t count);
  int32_t ReadBuf(uint8_t* buffer, int32_t count);
  int32_t WriteStr(const std::string& s);
  void ReadStr(std::string& s);

  TSerialSettings GetSettings() const;
  void SetSettings(const TSerialSettings& settings);
  std::string SettingsToString(const TSerialSettings& settings) const { return vesk::SettingsToString(settings); }
  TSerialSettings StringToSettings(const std::string& text) const { return vesk::StringToSettings(text, GetSettings()); }

  // Why the port is not open: "COMn (device): " and the system's reason, for the caller
  // that tells the user; empty after a good open.
  const std::string& LastError() const { return lastError_; }
  // The caller wanted PORT, which the registry does not list: it is not present.
  void NotePortAbsent(int32_t port);

  // ByteTransport.
  // Open and still connected: a hung-up line or a vanished device counts as closed.
  bool isOpen() const override { return active_ && !port_.hungUp(); }
  int inQueCount() override;
  int outQueCount() override;
  int readBuf(uint8_t* buf, int count) override;
  int writeBuf(const uint8_t* buf, int count) override;
  bool waitReadable(int timeoutMs) override;
  int byteTimeUs() const override { return s_.Baudrate > 0 ? 11000000 / s_.Baudrate : 0; }  // 8E1 or 8N2
  // Watched by a thread of the component's own, on the system's clock only (a clock a test
  // moves has no moment at which bytes come in real time).
  void watchArrival(int count) override;
  int64_t arrivalMs() override;

 private:
  WaitHost* host_;
  DriveView ownView_;
  std::unique_ptr<WaitHost> own_;
  bool OpenPort();
  void ClosePort();
  void startEvents();
  void stopEvents();
  void eventLoop();
  void dispatch(int events);
  int eventMask() const;

  TSerialSettings s_;  // the fields with setter rules
  bool parityCheck_ = false;
  int32_t dataSize_ = 0;
  std::string lastError_;
  bool writing_ = false;  // a write waits for the port to take its bytes
  std::thread eventThread_;
  ArrivalWatch arrivals_;
  std::atomic<bool> stopEvents_{false};
};

}  // namespace vesk
