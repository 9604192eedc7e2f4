#include "link/wait.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "link/clock.h"

namespace vesk {

void WaitHost::SleepMs(int ms) {
  if (ms <= 0) return;
  if (view.sleep) view.sleep(ms);
  else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SleepUs(int64_t us) {
  if (us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
}

template <class Serve>
void WaitHost::serveAs(bool waiting, const Serve& serve, bool betweenExchanges) {
  struct Restore {
    bool& flag;
    bool before;
    bool& afterFlag;
    bool beforeAfterAnswer;
    ~Restore() { flag = before, afterFlag = beforeAfterAnswer; }
  } restore{whileWaiting_, std::exchange(whileWaiting_, waiting), afterAnswer_,
            std::exchange(afterAnswer_, betweenExchanges)};
  serve();
}

void WaitHost::pumpView() {
  if (view.pump) view.pump();
}

void WaitHost::ServeWindow() { serveAs(false, [this] { pumpView(); }); }

void WaitHost::ServeWindowWhileWaiting() { serveAs(true, [this] { pumpView(); }); }

void WaitHost::ServeWindowAfterAnswer() { serveAs(false, [this] { pumpView(); }, true); }

WaitEnd WaitHost::WaitUntil(int64_t deadline, const WaitFor& w) {
  const int most = std::max(w.sliceMs, 1);
  const RunningOperation& op = operation;
  for (;;) {
    const int64_t left = deadline - NowMs();
    if (left < 0) return WaitEnd::Time;
    if (w.done && w.done()) return WaitEnd::Done;
    if ((w.stop && w.stop()) || op.ends(w.ends)) return WaitEnd::Stopped;
    const auto serve = [this, &w] {
      if (w.serve) serveAs(true, w.serve);
      else serveAs(true, [this] { pumpView(); });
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

WaitEnd WaitHost::PauseMs(int ms, EndsOn ends, const std::function<bool()>& stop, int sliceMs) {
  if (ms <= 0) return WaitEnd::Time;
  WaitFor w;
  w.stop = stop;
  w.ends = ends;
  w.sliceMs = sliceMs;
  return WaitUntil(NowMs() + ms - 1, w);
}

DriveOperation::DriveOperation(WaitHost& host, OperationKind kind) : host_(host), kind_(kind) {
  RunningOperation& op = host.operation;
  outerTry_ = op.tryUses_;
  outerDeadline_ = op.deadline_;
  op.deadline_ = RunningOperation::kNone;
  ++op.depth_;
  if (kind_ == OperationKind::Transfer) ++op.transfers_;
}

DriveOperation::~DriveOperation() {
  RunningOperation& op = host_.operation;
  // The try this operation ran inside (its wait served the window) finds the line used.
  op.tryUses_ = outerTry_;
  op.deadline_ = outerDeadline_;
  if (kind_ == OperationKind::Transfer) --op.transfers_;
  if (--op.depth_ > 0) return;
  op.cancelled_ = false;
  op.line = {};  // the next operation opens the line in use then
  if (host_.view.operationsEnded) host_.view.operationsEnded();
}

}  // namespace vesk
