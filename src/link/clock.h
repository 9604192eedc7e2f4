// The millisecond clock of deadlines, trace times and recordings. The program runs on the
// system's monotonic clock; a test hands its drive session a clock it moves itself.
#pragma once

#include <cstdint>

namespace vesk {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t nowMs() = 0;
  // Whether the milliseconds are the system's monotonic clock's (std::chrono::steady_clock),
  // which the serial line's own arrival stamps are taken on.
  virtual bool steady() const { return false; }
};

// Milliseconds of a monotonic clock (never goes back, 64 bits wide).
class SteadyClock : public Clock {
 public:
  int64_t nowMs() override;
  bool steady() const override { return true; }
};
// A steady clock for what is made without one (it holds no state).
Clock& SystemClock();

// A time on a clock before which something waits (the next repaint, the next look). It has
// passed when none was set, and when the clock stands before the moment it was set (a clock set
// back), so nothing waits on a time it was not set on.
class NotBefore {
 public:
  // From now on CLOCK, MS milliseconds on.
  void set(Clock& clock, int64_t ms);
  // Passed from now on.
  void clear() { setAt_ = dueAt_ = kNever; }
  bool passed() const;
  // Milliseconds until it has passed (0 once it has).
  int64_t remainingMs() const;

 private:
  static constexpr int64_t kNever = INT64_MIN;
  Clock* clock_ = nullptr;
  int64_t setAt_ = kNever;
  int64_t dueAt_ = kNever;
};

}  // namespace vesk
