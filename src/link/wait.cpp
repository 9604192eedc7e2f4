#include "link/wait.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "link/clock.h"

namespace vesk {

void SleepMs(int ms) {
  if (ms <= 0) return;
  if (Waits().view.sleep) Waits().view.sleep(ms);
  else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SleepUs(int64_t us) {
  if (us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
}

void ServeWindow() {
  if (Waits().view.pump) Waits().view.pump();
}

WaitEnd WaitUntil(int64_t deadline, const WaitFor& w) {
  const int most = std::max(w.sliceMs, 1);
  const RunningOperation& op = Waits().operation;
  for (;;) {
    const int64_t left = deadline - NowMs();
    if (left < 0) return WaitEnd::Time;
    if (w.done && w.done()) return WaitEnd::Done;
    if ((w.stop && w.stop()) || op.ends(w.ends)) return WaitEnd::Stopped;
    bool came = false;
    // The clock counts whole milliseconds: the last one must not spin.
    if (w.block) came = w.block(static_cast<int>(std::clamp<int64_t>(left, 1, most)));
    else SleepMs(static_cast<int>(std::min<int64_t>(left, most - 1) + 1));
    if (came) continue;
    if (w.serve) w.serve();
    else ServeWindow();
  }
}

WaitEnd PauseMs(int ms, EndsOn ends, const std::function<bool()>& stop, int sliceMs) {
  if (ms <= 0) return WaitEnd::Time;
  WaitFor w;
  w.stop = stop;
  w.ends = ends;
  w.sliceMs = sliceMs;
  return WaitUntil(NowMs() + ms - 1, w);
}

}  // namespace vesk
