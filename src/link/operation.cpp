/*
 * Implements the watchdog deadline, the end test that waits ask, and a reset that keeps the
 * nesting counts.
 */
#include "link/operation.h"

namespace vesk {

void RunningOperation::arm(int64_t now, int ms) {
  deadline_ = now + ms;
  TransferTimeout = false;
}

bool RunningOperation::timedOut(int64_t now) {
  // Firing disarms the deadline, so TransferTimeout stays set until the next arm clears it.
  if (deadline_ != kNone && now >= deadline_) {
    deadline_ = kNone;
    TransferTimeout = true;
  }
  return TransferTimeout;
}

bool RunningOperation::ends(EndsOn what) const {
  switch (what) {
    case EndsOn::Nothing: return false;
    case EndsOn::Cancel: return cancelled_;
    case EndsOn::CancelOfTry: return cutsTry();
    case EndsOn::CancelOrLineUse: return cutsTry() || lineUsedByNested();
  }
  return false;
}

void RunningOperation::reset() {
  // These two are kept so that operations still running can count themselves out.
  const int running = depth_, transfers = transfers_;
  *this = {};
  depth_ = running;
  transfers_ = transfers;
}

}  // namespace vesk
