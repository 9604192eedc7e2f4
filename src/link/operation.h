// The operation running on the drive's line (a transfer, a reader, a poll, a recording, a single
// telegram), nested ones included: one object holds its cancel, its deadline and what tells a
// wait that an operation nested in it used the line. Every wait on the drive's path asks it
// whether to end.
#pragma once

#include <cstdint>
#include <string>

namespace vesk {

// What ends a wait besides its own condition and its time.
enum class EndsOn {
  Nothing,
  Cancel,         // the cancel, whenever it was asked
  CancelOfTry,    // a cancel asked after the running try began
  CancelOrLineUse // that, or an operation nested in the wait used the line
};

class RunningOperation {
 public:
  // The window is closing: every running operation ends at its next bounded step, as if the
  // user had cancelled. Only a try that began before the cancel is cut short by it: the steps
  // that end an operation cleanly afterwards (the drive's transfer released, its 1401 restored)
  // run whole. The outermost operation's end clears it.
  void cancel() { cancelled_ = true; }
  bool cancelled() const { return cancelled_; }

  // How many operations run, nested ones included.
  int depth() const { return depth_; }
  // Write all, read all or a drive-information reader runs (the window refuses more input then).
  bool transferRunning() const { return transfers_ > 0; }

  // A try (one request and its answer) begins.
  void beginTry() { tryCuttable_ = !cancelled_; }
  // The cancel came after the running try began: its waits end at once.
  bool cutsTry() const { return tryCuttable_ && cancelled_; }

  // The line is used: a request sent, a port reopened. A try that finds it used while it
  // waited knows that an operation nested in its wait (the status monitor started inside a DCP
  // query) took its answer.
  void noteLineUse() { ++lineUses_; }
  // From here the line carries this try's request.
  void takeLine() { tryUses_ = ++lineUses_; }
  // The try waits on the line as it stands now (an owed answer before its request goes out).
  void holdLine() { tryUses_ = lineUses_; }
  bool lineUsedByNested() const { return lineUses_ != tryUses_; }

  // The deadline of the innermost operation's handshake (the watchdog), MS from NOW: once armed
  // and passed, TransferTimeout is set. Arming clears the flag.
  void arm(int64_t now, int ms);
  void disarm() { deadline_ = kNone; }
  // Sets TransferTimeout when the armed time has passed by NOW; returns the flag.
  bool timedOut(int64_t now);
  // The handshake's deadline passed: the operation reports it and ends.
  bool TransferTimeout = false;

  // Whether a wait that ends on WHAT must end now.
  bool ends(EndsOn what) const;

  // Forgets everything but the operations still on the stack: they count themselves out.
  void reset();

  // The line the outermost operation opened; it runs on it to its end, whatever comes or goes
  // meanwhile: the COM port, or the one adapter it found in use (ADAPTER: the link's count of
  // adapters handed to it then; NAME: how the messages call it).
  struct Line {
    bool bound = false;
    bool usb = false;
    uint64_t adapter = 0;
    std::string name;
    bool goneSaid = false;  // the user has been told the adapter is gone: once is enough
  };
  Line line;

 private:
  friend class DriveOperation;
  static constexpr int64_t kNone = -1;
  bool cancelled_ = false;
  bool tryCuttable_ = false;
  int depth_ = 0;
  int transfers_ = 0;
  uint64_t lineUses_ = 0;
  uint64_t tryUses_ = 0;
  int64_t deadline_ = kNone;
};

}  // namespace vesk
