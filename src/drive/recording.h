// The recorder, an operation of the drive session: it samples the active channels as fast as the
// drive answers, one prebuilt read telegram per distinct parameter ("slot", see AssignSlots),
// sent in turn. While the drive works on one request, the answer to the previous one is stored.
// The recording owns what lives as long as it: the stop, whether the drive answers, the pauses
// the traces break at, and that its loop has not returned yet. The window reaches it through the
// drive view (served between passes and while an answer is awaited) and paints the snapshot the
// recording hands it; the traces it draws from the sample list.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/clock.h"
#include "model/cursor_list.h"
#include "model/global.h"
#include "monitor/recorder.h"

namespace vesk {


// What a recording has to show, as it stands.
struct RecordingSnapshot {
  // Channels with a live trace: a sample of theirs was stored and drawn.
  std::array<bool, 9> traced{};
  // Each channel's read-out of its newest drawn sample (empty: none yet).
  std::array<std::string, 9> readouts;
  // The node count, from the first pass of the loop on (-1 before).
  int64_t nodeCount = -1;
  // The live time window of layers 1 and 9: window - 10 .. window seconds.
  int window = 10;
  // Why the drive does not answer, in the communication-error wording; empty while it answers.
  std::string noAnswer;
  // The memory runs short: said once, while there is still the memory to stop and save.
  bool memoryLow = false;
  // An answer over the USB adapter is on its way: drawing now would put off taking it.
  bool answerAwaited = false;
  // Grows with every change of what the chart shows: a sample drawn, a pause to break at.
  uint64_t changes = 0;
};

// How a recording ended.
enum class RecordingEnd {
  Stopped,   // by stop(): the stop's handler has put the page back already
  LineGone,  // the line went away: nothing more could come over it
  Ended,     // Link.MessungAktiv was cleared otherwise (the window closing)
};

class DriveLink;

class Recording {
 public:
  explicit Recording(DriveLink& link) : s_(link) {}
  using Show = std::function<void(const RecordingSnapshot&)>;

  // Starts a recording: Link.MessungAktiv set, the COM port opened (the run's link opening
  // applies the settings afterwards). False, with nothing changed, while the loop of a stopped
  // recording has not returned yet: no recording starts inside another.
  bool start();
  // The recording itself, as one operation, from the slot assignment to the stop: SAMPLES is
  // refilled and the loop runs while Link.MessungAktiv is set (checked once per pass). Between
  // passes, and while an answer over the adapter is awaited, SHOW gets the snapshot and the
  // window is served through the drive view. The caller prepares the live chart before and
  // redraws after; what the last pass found (a notice of the line lost) is in snapshot() then.
  RecordingEnd run(CursorList<TMessPunkt>& samples, const Show& show);
  // Ends the running recording after its current pass.
  void stop();
  // Closes the COM port the start opened; while the loop runs, once its pass is over.
  void releaseLine();

  // The loop has not returned yet (a stopped recording may still be in its last pass).
  bool running() const { return running_; }
  const RecordingSnapshot& snapshot() const { return snap_; }
  // The times at which the running or last recording stood still (the window held it up, or
  // the drive did not answer): its traces are broken there instead of joined across. Ascending.
  const std::vector<double>& gaps() const { return gaps_; }
  void forgetGaps() { gaps_.clear(); }

  // The steps of a pass, on one slot.
  // Sends the telegram of SLOT over the USB adapter or the COM port and sets the deadline.
  void SendMeasureTelegram(int slot);
  // Receives the answer to SLOT into RecvBuf, checks it, and sets the current sample: the value
  // over the slot's divisor and the time its answer came in since StartTime, or 0 at the
  // previous time when the answer failed. While a USB answer is awaited, SERVE serves the window
  // (empty: the drive view). ARRIVEDMS, when not negative, is when the serial line held the
  // answer (it came while the window was served); otherwise the answer's time is when it is
  // read. True for a valid answer.
  bool ReceiveMeasureAnswer(int slot, const std::function<void()>& serve = {}, int64_t arrivedMs = -1);
  bool MeasureDeadlinePassed() const;

  // The run state: the slots, when the current answer's wait ends, the last answer taken (time
  // in s since the start, and value) and the samples the recording stored.
  SlotPlan plan;
  int64_t MessDeadline = 0;
  double CurrentTime = 0;
  double CurrentValue = 0;
  int64_t NodeCount = 0;

 private:
  // Hands the snapshot to the window, serves it once and notes a pause it caused (whether it
  // did). With ANSWERONITSWAY the caller breaks the traces, after the answer that came meanwhile.
  bool serve(bool answerOnItsWay = false);
  // The same while the drive answers the serial request just sent: the window's work (drawing
  // above all) is done in the drive's answer time, not between an answer and the next request.
  // When the answer came meanwhile, as the line noted it (-1: not known).
  int64_t serveWhileAnswering();
  void answered(bool ok, int slot);
  void breakTraces(double t);
  // The time of the newest answer taken, stored or not (the list is not empty).
  double newestAnswerTime() const;
  void watchMemory();
  // Stores the current sample for channel KANAL.
  TMessPunkt& appendSample(uint8_t kanal);
  // Why SLOT's answer failed, naming the recorded parameter (SendBuf holds the last request of
  // another operation, not the recorder's).
  std::string slotFailure(int slot) const;

  DriveLink& s_;
  bool running_ = false;
  bool stopped_ = false;
  bool lineGone_ = false;
  bool releaseAfterRun_ = false;  // the line is closed once the loop returns
  const Show* show_ = nullptr;
  CursorList<TMessPunkt>* samples_ = nullptr;  // the list the running recording fills
  RecordingSnapshot snap_;
  std::vector<double> gaps_;
  NotBefore nextMemoryLook_;
};

}  // namespace vesk
