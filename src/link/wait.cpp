#include "link/wait.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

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

namespace {
// The window is served from a wait now (a handler run in it that serves the window from its own
// loop is not), or between an answer and the operation's next request.
bool whileWaiting = false;
bool afterAnswer = false;

template <class Serve>
void serveAs(bool waiting, const Serve& serve, bool betweenExchanges = false) {
  struct Restore {
    bool before, beforeAfterAnswer;
    ~Restore() { whileWaiting = before, afterAnswer = beforeAfterAnswer; }
  } restore{std::exchange(whileWaiting, waiting), std::exchange(afterAnswer, betweenExchanges)};
  serve();
}

void pumpView() {
  if (Waits().view.pump) Waits().view.pump();
}
}  // namespace

void ServeWindow() { serveAs(false, pumpView); }

void ServeWindowWhileWaiting() { serveAs(true, pumpView); }

bool ServingWhileWaiting() { return whileWaiting; }

void ServeWindowAfterAnswer() { serveAs(false, pumpView, true); }

bool ServingAfterAnswer() { return afterAnswer; }

WaitEnd WaitUntil(int64_t deadline, const WaitFor& w) {
  const int most = std::max(w.sliceMs, 1);
  const RunningOperation& op = Waits().operation;
  for (;;) {
    const int64_t left = deadline - NowMs();
    if (left < 0) return WaitEnd::Time;
    if (w.done && w.done()) return WaitEnd::Done;
    if ((w.stop && w.stop()) || op.ends(w.ends)) return WaitEnd::Stopped;
    const auto serve = [&w] {
      if (w.serve) serveAs(true, w.serve);
      else serveAs(true, pumpView);
    };
    if (w.block) {
      if (!w.block(static_cast<int>(std::clamp<int64_t>(left, 1, most)))) serve();
      continue;
    }
    // The clock counts whole milliseconds: the last one must not spin.
    const int64_t slice = std::min<int64_t>(left, most - 1) + 1;
    if (w.done) {
      // What is awaited may come while the window is served: it is looked for right after.
      SleepMs(static_cast<int>(slice));
      serve();
      continue;
    }
    // Only time passes: the window is served first and the rest of the slice slept, so that its
    // work shortens the wait instead of adding to it.
    const int64_t sliceEnd = NowMs() + slice;
    serve();
    SleepMs(static_cast<int>(std::max<int64_t>(sliceEnd - NowMs(), 0)));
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
