// The one wait on the drive's path: the answer, the pause before a send, a port that cannot send,
// the drive's handshakes. It runs on the program's clock (NowMs), serves the window between
// slices and ends at once when its stop condition holds or the running operation says so (the
// window closing, an operation nested in it that used the line).
#pragma once

#include <cstdint>
#include <functional>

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

// Waits while NowMs() has not passed DEADLINE: the time, then done, then the stop conditions
// are asked before every slice. A slept slice ends just past the deadline at the latest; when
// only time passes (no done), the window is served at its start and the rest slept, so the
// window's work shortens the wait instead of adding to it. A blocking slice ends at the deadline
// (and at least 1 ms), then the time is asked again.
WaitEnd WaitUntil(int64_t deadline, const WaitFor& w);
// A pause of MS milliseconds (none when not positive) that serves the window; ends early when
// the running operation says so (ENDS) or STOP does.
WaitEnd PauseMs(int ms, EndsOn ends, const std::function<bool()>& stop = {}, int sliceMs = 10);

// Waits MS milliseconds in one piece, without serving the window; the window's view may move a
// test's clock instead.
void SleepMs(int ms);
// Waits US microseconds of the system's time in one piece, without serving the window and
// whatever clock the program runs on: the pace of a real line, whose bytes come in real time,
// and the serial component's own event thread, which has no window to serve.
void SleepUs(int64_t us);
// Serves the window once: every pending event is handled now, none is put off.
void ServeWindow();
// Serves the window once while the exchange waits anyway (the pause before a request, the line
// carrying a request and its answer): the window's costly work (a repaint) belongs here, where
// it takes no time from the exchange. The window may leave out such a serve that comes the
// moment it was served, when no repaint is due (never two in a row).
void ServeWindowWhileWaiting();
// Whether the window is served from such a wait now.
bool ServingWhileWaiting();
// Serves the window between an answer and a transfer's next request: the next request's wait
// serves it again where that costs the exchange nothing, so the window may leave this serve out
// when such a wait served it a moment ago. (A poll serves the window with ServeWindow after each
// pass: its stop click must be seen before the next request goes out.)
void ServeWindowAfterAnswer();
// Whether the window is served so now.
bool ServingAfterAnswer();

}  // namespace vesk
