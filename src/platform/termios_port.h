// A serial device under POSIX termios: open, line settings, queue counts, non-blocking
// reads and writes, and waits with a bound.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <termios.h>

namespace vesk {

struct LineSettings {
  int32_t baud = 9600;
  int dataBits = 8;       // 5..8
  int parity = 0;         // 0 none, 1 odd, 2 even, 3 mark, 4 space
  int stopBits = 0;       // 0 one, 1 one and a half, 2 two
  bool parityCheck = false;
  bool rtsCts = false;
  bool xonXoff = false;
  uint8_t xonChar = 17, xoffChar = 19;
  bool rts = false;       // line levels when no hardware handshake drives them
  bool dtr = false;
};

// The raw line the settings ask for, on top of the device's current T. Standard baud rates are
// set here; others need SetCustomBaud once the settings are applied. False, with the setting
// named in REFUSED, when the settings cannot be expressed.
bool BuildTermios(const LineSettings& s, termios& t, const char** refused);

class TermiosPort {
 public:
  TermiosPort() = default;
  ~TermiosPort();
  TermiosPort(const TermiosPort&) = delete;
  TermiosPort& operator=(const TermiosPort&) = delete;

  // Opens DEVICE exclusively and applies SETTINGS. False (port closed) on any failure;
  // inUse() then tells whether another program (or another instance) holds the device.
  bool open(const std::string& device, const LineSettings& settings, std::string* error = nullptr);
  bool inUse() const { return inUse_; }
  void close();
  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  int inQueCount() const;
  int outQueCount() const;
  int read(uint8_t* buf, int count);
  int write(const uint8_t* buf, int count);
  // The last write failed for good (the line hung up, the device went away), not for a full queue.
  bool writeFailed() const { return writeFailed_; }
  // Waits until readable (or writable) or TIMEOUTMS passed; true when ready.
  bool waitReadable(int timeoutMs) const;
  bool waitWritable(int timeoutMs) const;
  // The line hung up or the device went away (seen by a wait or a read): nothing will ever
  // come again until the port is opened anew.
  bool hungUp() const { return hungUp_; }
  // Modem status lines (TIOCM_* bits), 0 when closed.
  int modemLines() const;

 private:
  bool waitFor(short events, int timeoutMs) const;

  int fd_ = -1;
  bool writeFailed_ = false;
  bool inUse_ = false;
  bool exclusive_ = false;  // we set TIOCEXCL
  mutable std::atomic<bool> hungUp_{false};  // the serial component's event thread waits too
};

// Sets an arbitrary baud rate on FD (termios2); false when the driver refuses it.
bool SetCustomBaud(int fd, int32_t baud);

}  // namespace vesk
