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

Clock* SetClock(Clock* clock) {
  Clock* before = current == &steady ? nullptr : current;
  current = clock ? clock : &steady;
  return before;
}

}  // namespace vesk
