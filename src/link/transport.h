// A byte stream to the drive, polled the way the exchange needs it. The serial component
// implements it on a real port; tests plug in the drive simulator.
#pragma once

#include <cstdint>

namespace vesk {

class ByteTransport {
 public:
  virtual ~ByteTransport() = default;
  virtual bool isOpen() const = 0;
  // Bytes waiting to be read / still to be sent.
  virtual int inQueCount() = 0;
  virtual int outQueCount() = 0;
  // Non-blocking: returns the number of bytes moved (0 when none).
  virtual int readBuf(uint8_t* buf, int count) = 0;
  virtual int writeBuf(const uint8_t* buf, int count) = 0;
  // Blocks until a byte can be read or TIMEOUTMS passed; true when readable.
  virtual bool waitReadable(int timeoutMs) = 0;
  // How long one character takes on the line, in microseconds; 0 when bytes come at once.
  virtual int byteTimeUs() const { return 0; }
  // When an answer came while the caller was busy elsewhere: from watchArrival() on, the
  // transport notes the program's clock time (NowMs) at which COUNT bytes waited to be read,
  // whatever its caller does meanwhile. arrivalMs(), asked before those bytes are read, ends the
  // watch and gives that time, or -1 when they had not all come or the transport cannot tell
  // (the caller then takes the time it reads them).
  virtual void watchArrival(int count) { (void)count; }
  virtual int64_t arrivalMs() { return -1; }
};

}  // namespace vesk
