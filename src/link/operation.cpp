#include "link/operation.h"

#include "link/wait.h"

namespace vesk {

void RunningOperation::arm(int64_t now, int ms) {
  deadline_ = now + ms;
  TransferTimeout = false;
}

bool RunningOperation::timedOut(int64_t now) {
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
  const int running = depth_, transfers = transfers_;
  *this = {};
  depth_ = running;
  transfers_ = transfers;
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
