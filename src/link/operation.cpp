#include "link/operation.h"

#include "link/clock.h"
#include "model/global.h"

namespace vesk {

void RunningOperation::arm(int ms) {
  deadline_ = NowMs() + ms;
  Link.TransferTimeout = false;
}

bool RunningOperation::timedOut() {
  if (deadline_ != kNone && NowMs() >= deadline_) {
    deadline_ = kNone;
    Link.TransferTimeout = true;
  }
  return Link.TransferTimeout;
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

DriveOperation::DriveOperation(OperationKind kind) : kind_(kind) {
  RunningOperation& op = Waits().operation;
  outerTry_ = op.tryUses_;
  outerDeadline_ = op.deadline_;
  op.deadline_ = RunningOperation::kNone;
  ++op.depth_;
  if (kind_ == OperationKind::Transfer) ++op.transfers_;
}

DriveOperation::~DriveOperation() {
  WaitHost& host = Waits();
  RunningOperation& op = host.operation;
  // The try this operation ran inside (its wait served the window) finds the line used.
  op.tryUses_ = outerTry_;
  op.deadline_ = outerDeadline_;
  if (kind_ == OperationKind::Transfer) --op.transfers_;
  if (--op.depth_ > 0) return;
  op.cancelled_ = false;
  op.line = {};  // the next operation opens the line in use then
  if (host.view.operationsEnded) host.view.operationsEnded();
}

int RunningOperations() { return Waits().operation.depth(); }

}  // namespace vesk
