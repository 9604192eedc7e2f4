/*
 * Supplies the program's monotonic millisecond clock as one shared instance, plus NotBefore's
 * deadline arithmetic on whichever clock it was set with.
 */
#include "link/clock.h"

#include <chrono>

namespace vesk {

int64_t SteadyClock::nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Clock& SystemClock() {
  static SteadyClock steady;
  return steady;
}

void NotBefore::set(Clock& clock, int64_t ms) {
  clock_ = &clock;
  setAt_ = clock.nowMs();
  dueAt_ = setAt_ + ms;
}

bool NotBefore::passed() const { return remainingMs() == 0; }

int64_t NotBefore::remainingMs() const {
  if (!clock_) return 0;
  const int64_t now = clock_->nowMs();
  // Set at 1000 for 50 ms, a reading of 900 (clock set back) or of 1050 and later counts as
  // passed.
  if (now < setAt_ || now >= dueAt_) return 0;
  return dueAt_ - now;
}

}  // namespace vesk
