// When bytes came in on a line while its reader was busy with something else: a thread of its
// own looks at the descriptor's input queue for as long as a watch is armed, and notes the
// moment the queue first held the count of bytes awaited. It reads nothing; the reader takes
// the bytes afterwards as always, and learns when they were there.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

namespace vesk {

class ArrivalWatch {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  ArrivalWatch() = default;
  ArrivalWatch(const ArrivalWatch&) = delete;
  ArrivalWatch& operator=(const ArrivalWatch&) = delete;
  ~ArrivalWatch() { stop(); }

  // From now on, watches FD until COUNT bytes wait to be read in it; BYTEUS is how long one
  // byte takes on the line (0: bytes come at once). A watch armed before ends here.
  void arm(int fd, int count, int byteUs);
  // Ends the watch: when the COUNT bytes were there (on the steady clock), or nothing when
  // they had not come by now or could not be watched.
  std::optional<TimePoint> disarm();
  // Ends the thread and lets go of the descriptor it holds: before the line is closed, so that
  // nothing holds it open.
  void stop();

 private:
  void run();
  // Watches the descriptor for the watch of GENERATION until it is over; when the bytes came.
  std::optional<TimePoint> watch(uint64_t generation);
  bool current(uint64_t generation);

  std::mutex m_;
  std::condition_variable armed_;
  std::thread thread_;
  int fd_ = -1;       // the thread's own copy of the watched descriptor
  int sourceFd_ = -1;  // the descriptor it copies
  int wake_ = -1;     // an event that wakes the thread's waits at once
  int count_ = 0;
  int byteUs_ = 0;
  uint64_t generation_ = 0;  // of the watch armed last
  bool watching_ = false;
  bool quit_ = false;
  std::optional<TimePoint> seen_;
};

}  // namespace vesk
