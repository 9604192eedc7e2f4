// The simulator program on a pseudo-terminal as the program's COM port, paced like a line at a
// baud rate: shared by the benchmarks that run the real serial path.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "link/com_manager.h"
#include "link/clock.h"
#include "drive/drive_session.h"
#include "link/exchange.h"
#include "link/transport.h"
#include "model/global.h"
#include "model/settings.h"
#include "sim_process.h"

namespace vesk::bench {

constexpr int kComNumber = 9;

// Seconds one character takes on the wire at BAUD (11 bits: 8E1).
inline double CharSec(int baud) { return 11.0 / baud; }

// Starts the simulator PROGRAM (paced at BAUD, 0: unpaced) and opens the port to it.
// SESSION's own serial component is the one opened: the registry the session was given lists
// the simulator's port from now on, and no other.
inline bool Connect(DriveSession& session, sim::SimProcess& drive, const char* program, int baud,
                    const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = extra;
  if (baud > 0) args.insert(args.end(), {"--pace-baud", std::to_string(baud)});
  if (!drive.start(program, args)) return false;
  const std::string path = drive.path();
  TCOMManager& ports = session.SerCom.Registry();
  ports = TCOMManager([path](int n) { return n == kComNumber ? path : std::string(); });
  ports.EnumerateComPorts(kComNumber);
  CfgRec.Port = kComNumber;
  CfgRec.Baudrate = 8;
  CfgRec.Timeout = 1000;
  CfgRec.Min_Delay = 0;
  session.OpenSerialPort();
  if (!session.SerCom.Active()) std::fprintf(stderr, "bench: %s\n", session.SerCom.LastError().c_str());
  return session.SerCom.Active();
}

// The serial component with the bytes that cross it counted, so the wire time of a whole
// operation is known; with TIMED, also when each request went out and when its answer (16 bytes)
// was read, in milliseconds of the program's clock.
class CountingLine : public ByteTransport {
 public:
  explicit CountingLine(ByteTransport& inner, bool timed = false, Clock& clock = SystemClock())
      : inner_(inner), timed_(timed), clock_(clock) {}
  bool isOpen() const override { return inner_.isOpen(); }
  int inQueCount() override { return inner_.inQueCount(); }
  int outQueCount() override { return inner_.outQueCount(); }
  int readBuf(uint8_t* buf, int count) override {
    const int n = add(inner_.readBuf(buf, count));
    if (timed_ && n > 0 && answerBytes_ < 16 && (answerBytes_ += n) >= 16) readMs.push_back(clock_.nowMs());
    return n;
  }
  int writeBuf(const uint8_t* buf, int count) override {
    ++writes;
    if (timed_) sentMs.push_back(clock_.nowMs()), answerBytes_ = 0;
    return add(inner_.writeBuf(buf, count));
  }
  bool waitReadable(int timeoutMs) override { return inner_.waitReadable(timeoutMs); }
  int byteTimeUs() const override { return inner_.byteTimeUs(); }
  void watchArrival(int count) override { inner_.watchArrival(count); }
  int64_t arrivalMs() override { return inner_.arrivalMs(); }
  long bytes = 0;
  int writes = 0;  // one per try
  std::vector<int64_t> sentMs, readMs;

 private:
  int add(int n) {
    if (n > 0) bytes += n;
    return n;
  }
  ByteTransport& inner_;
  bool timed_;
  Clock& clock_;
  int answerBytes_ = 16;
};

inline void Disconnect(DriveSession& session, sim::SimProcess& drive) {
  session.SerCom.SetActive(false);
  drive.stop();
}

}  // namespace vesk::bench
