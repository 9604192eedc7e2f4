// The drive session: it owns the link to the drive (the line, the adapter, the window's view,
// the exchange's state, the trace) and the operation running on it, and installs its link as
// the one the exchange, the waits and the operations use (Drive()). The program has one from
// its first use of the link to its end; a test may hold one of its own for its length.
#pragma once

#include "link/exchange.h"
#include "link/operation.h"

namespace vesk {

class DriveSession {
 public:
  // Installs this session's link.
  DriveSession();
  // Puts back the link installed before.
  ~DriveSession();
  DriveSession(const DriveSession&) = delete;
  DriveSession& operator=(const DriveSession&) = delete;

  DriveLink& link() { return link_; }
  RunningOperation& operation() { return link_.operation; }

  // The program's session.
  static DriveSession& Program();

 private:
  DriveLink link_;
  DriveLink* before_;
};

// Closes the installed session's line and drops its window, its running operation's state (not
// the operations still on the stack) and its exchange's state (part of ResetGlobals).
void ResetSession();

}  // namespace vesk
