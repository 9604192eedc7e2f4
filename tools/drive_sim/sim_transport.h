// The drive simulator behind the byte-stream interface the exchange polls, in-process: what the
// tool writes is cut into request frames and served at once; the answers wait in a line queue
// until they are due (late answers on the simulator's clock or after a number of reader waits).
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "drive_sim.h"
#include "link/transport.h"

namespace vesk::sim {

class SimTransport : public ByteTransport {
 public:
  explicit SimTransport(DriveSim& sim) : sim_(sim) {}

  // Closed by close() or when the drive hangs up; open() makes it usable again.
  bool isOpen() const override { return open_; }
  void open() { open_ = true; }
  void close();

  int inQueCount() override;
  int outQueCount() override { return 0; }  // written bytes reach the drive at once
  int readBuf(uint8_t* buf, int count) override;
  int writeBuf(const uint8_t* buf, int count) override;
  // Never sleeps with the simulator's own clock: a wait moves that clock to the moment the
  // next answer is due, or by TIMEOUTMS (at least 1 ms) when none comes in time. A late answer
  // that waits for reader waits comes on the wait that makes its count, and such waits take
  // no time.
  bool waitReadable(int timeoutMs) override;
  // The simulator's clock time at which the bytes came: an answer's when it was due, however
  // late its reader looks.
  void watchArrival(int count) override;
  int64_t arrivalMs() override;

  // Bytes on the line as if the drive had sent them (noise, stale answers).
  void inject(const std::vector<uint8_t>& bytes);
  int waitCalls() const { return waits_; }
  // Answer bytes not yet due.
  size_t pendingBytes() const;

 private:
  struct Chunk {
    std::vector<uint8_t> bytes;
    int64_t dueMs = 0;
    int dueWait = 0;  // the count of waits at which it is due
    bool byWaits = false;  // due by the count of waits, not by time
  };
  void release();
  void passTime(int64_t ms);

  DriveSim& sim_;
  FrameAssembler frames_;
  std::deque<Chunk> pending_;
  std::deque<uint8_t> readable_;
  std::deque<int64_t> readableAt_;  // when each readable byte came
  int watchCount_ = 0;              // bytes whose arrival is watched (0: none)
  bool open_ = true;
  int waits_ = 0;
};

}  // namespace vesk::sim
