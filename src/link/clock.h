// The millisecond clock of deadlines, trace times and recordings. Tests install a clock
// they move themselves.
#pragma once

#include <cstdint>

namespace vesk {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t nowMs() = 0;
};

// Milliseconds of a monotonic clock (never goes back, 64 bits wide).
int64_t NowMs();

// Installs CLOCK (nullptr: the system's monotonic clock); returns the one installed before.
Clock* SetClock(Clock* clock);
// Whether NowMs is the system's monotonic clock (std::chrono::steady_clock in milliseconds).
bool OnSteadyClock();

// A time on the clock before which something waits (the next repaint, the next look). It has
// passed when none was set, and when the clock stands before the moment it was set (another
// clock was installed since), so nothing waits on a clock it was not set on.
class NotBefore {
 public:
  // From now, MS milliseconds on.
  void set(int64_t ms);
  // Passed from now on.
  void clear() { setAt_ = dueAt_ = kNever; }
  bool passed() const;
  // Milliseconds until it has passed (0 once it has).
  int64_t remainingMs() const;

 private:
  static constexpr int64_t kNever = INT64_MIN;
  int64_t setAt_ = kNever;
  int64_t dueAt_ = kNever;
};

}  // namespace vesk
