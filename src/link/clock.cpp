#include "link/clock.h"

#include <chrono>

namespace vesk {

namespace {
class SteadyClock : public Clock {
 public:
  int64_t nowMs() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
};
SteadyClock steady;
Clock* current = &steady;
}  // namespace

int64_t NowMs() { return current->nowMs(); }

bool OnSteadyClock() { return current == &steady; }

Clock* SetClock(Clock* clock) {
  Clock* before = current == &steady ? nullptr : current;
  current = clock ? clock : &steady;
  return before;
}

void NotBefore::set(int64_t ms) {
  setAt_ = NowMs();
  dueAt_ = setAt_ + ms;
}

bool NotBefore::passed() const { return remainingMs() == 0; }

int64_t NotBefore::remainingMs() const {
  const int64_t now = NowMs();
  if (now < setAt_ || now >= dueAt_) return 0;
  return dueAt_ - now;
}

}  // namespace vesk
