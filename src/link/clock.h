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

}  // namespace vesk
