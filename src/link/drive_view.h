// The one way the drive's operations reach the window around them: serve it while they wait,
// ask and tell the user, move the progress display, switch the busy state and show what an
// operation read. Each entry may be left empty: a run without a window (tests, the benchmark)
// then gets the quiet default.
#pragma once

#include <functional>
#include <string>

#include "model/message_types.h"

namespace vesk {

struct DriveView {
  // Serve: handle every pending event at once. Waits call it between slices.
  std::function<void()> pump;
  // Waits that many ms; empty: the system sleeps (tests move a clock instead).
  std::function<void(int)> sleep;

  // Ask and tell.
  std::function<int(const std::string&)> askRetry;      // Cancel / Retry / Ignore -> modal result
  std::function<void(const std::string&)> showError;    // an error message with OK
  std::function<int(const std::string&, TMsgDlgType, unsigned)> message;
  std::function<void(const std::string&)> plainMessage;
  std::function<bool()> askSaveIfModified;              // true: the caller must stop

  // Progress.
  std::function<void()> telegramDone;                   // one exchange finished: move the bars
  std::function<void(int)> setStatusText;               // progress panel caption: a text number
  std::function<void(int)> setProgressMax;
  std::function<void(bool)> setMarquee;                 // progress bar as a moving bar

  // Busy.
  std::function<void(bool)> setUiEnabled;               // busy switch of the tool bar and pages
  std::function<void(bool)> hourglass;
  std::function<void()> operationsEnded;                // the outermost drive operation has ended

  // What an operation read, shown.
  std::function<void()> newSet;                         // the new-set command
  std::function<void()> showReadSet;                    // a set read from the drive: lists, tool bar
  std::function<void()> showRawList;                    // the raw value list after the fall-back
  std::function<void()> showTypeData, showFaultLogs, showOperatingData;
};

}  // namespace vesk
