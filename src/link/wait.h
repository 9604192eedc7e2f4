// The one wait on the drive's path: the answer, the pause before a send, a port that cannot send,
// the drive's handshakes. It runs on its host's clock, serves the window between
// slices and ends at once when its stop condition holds or the running operation says so (the
// window closing, an operation nested in it that used the line).
#pragma once

#include <cstdint>
#include <functional>

#include "link/clock.h"
#include "link/drive_view.h"
#include "link/operation.h"

namespace vesk {

struct WaitFor {
  std::function<bool()> done;       // what is awaited has come (empty: only time passes)
  std::function<bool()> stop;       // end at once (empty: never)
  EndsOn ends = EndsOn::Nothing;    // what of the running operation ends it at once
  // Blocks up to that many ms for what is awaited; true when something came, and the window is
  // then not served, so that what keeps coming is taken first. Empty: the slice is slept.
  std::function<bool(int)> block;
  int sliceMs = 10;                 // the longest the window goes unserved
  std::function<void()> serve;      // how the window is served (empty: the view's pump)
};

enum class WaitEnd { Done, Time, Stopped };

// What every wait on the drive's path reaches: the clock it runs on, the window it serves (the
// view) and the running operation it asks. The drive's link is one; a serial component made
// without a link has one of its own.
class WaitHost {
 public:
  WaitHost(Clock& clock, DriveView& view) : view(view), clock_(&clock) {}
  WaitHost(const WaitHost&) = delete;
  WaitHost& operator=(const WaitHost&) = delete;

  Clock& clock() const { return *clock_; }
  int64_t NowMs() const { return clock_->nowMs(); }

  DriveView& view;
  RunningOperation operation;

  // Waits while NowMs() has not passed DEADLINE: the time, then done, then the stop conditions
  // are asked before every slice. A slept slice ends just past the deadline at the latest; when
  // only time passes (no done), the window is served at its start and the rest slept, so the
  // window's work shortens the wait instead of adding to it. A blocking slice ends at the
  // deadline (and at least 1 ms), then the time is asked again.
  WaitEnd WaitUntil(int64_t deadline, const WaitFor& w);
  // A pause of MS milliseconds (none when not positive) that serves the window; ends early when
  // the running operation says so (ENDS) or STOP does.
  WaitEnd PauseMs(int ms, EndsOn ends, const std::function<bool()>& stop = {}, int sliceMs = 10);
  // Waits MS milliseconds in one piece, without serving the window; the view may move a test's
  // clock instead.
  void SleepMs(int ms);
  // Serves the window once: every pending event is handled now, none is put off.
  void ServeWindow();
  // Serves the window once while the exchange waits anyway (the pause before a request, the
  // line carrying a request and its answer): the window's costly work (a repaint) belongs here,
  // where it takes no time from the exchange. The window may leave out such a serve that comes
  // the moment it was served, when no repaint is due (never two in a row).
  void ServeWindowWhileWaiting();
  // Whether the window is served from such a wait now.
  bool ServingWhileWaiting() const { return whileWaiting_; }
  // Serves the window between an answer and a transfer's next request: the next request's wait
  // serves it again where that costs the exchange nothing, so the window may leave this serve
  // out when such a wait served it a moment ago. (A poll serves the window with ServeWindow
  // after each pass: its stop click must be seen before the next request goes out.)
  void ServeWindowAfterAnswer();
  // Whether the window is served so now.
  bool ServingAfterAnswer() const { return afterAnswer_; }
  // How many operations are running, nested ones included.
  int RunningOperations() const { return operation.depth(); }

 private:
  template <class Serve>
  void serveAs(bool waiting, const Serve& serve, bool betweenExchanges = false);
  void pumpView();

  Clock* clock_;
  // The window is served from a wait now (a handler run in it that serves the window from its
  // own loop is not), or between an answer and the operation's next request.
  bool whileWaiting_ = false;
  bool afterAnswer_ = false;
};

// One operation on the drive for its whole length. While one runs, the window refuses the input
// that may not act during it. Operations nest (the status monitor inside a DCP query); the COM
// port belongs to the outermost, and the deadline each arms is its own.
enum class OperationKind { Other, Transfer };

class DriveOperation {
 public:
  explicit DriveOperation(WaitHost& host, OperationKind kind = OperationKind::Other);
  ~DriveOperation();
  DriveOperation(const DriveOperation&) = delete;
  DriveOperation& operator=(const DriveOperation&) = delete;

 private:
  WaitHost& host_;
  OperationKind kind_;
  uint64_t outerTry_;
  int64_t outerDeadline_;
};

// Waits US microseconds of the system's time in one piece, without serving the window and
// whatever clock the program runs on: the pace of a real line, whose bytes come in real time,
// and the serial component's own event thread, which has no window to serve.
void SleepUs(int64_t us);

}  // namespace vesk
