// The measurement recorder: samples the active channels as fast as the drive answers, one
// prebuilt read telegram per distinct parameter ("slot"), sent in turn. While the drive works
// on one request, the answer to the previous one is stored and drawn. The window supplies
// the drawing and the message pump through RecorderHost; everything else is here.
#pragma once

#include <cstdint>
#include <string>

namespace vesk {

struct TPoint {
  double t = 0;
  double v = 0;
};

class RecorderHost {
 public:
  virtual ~RecorderHost() = default;
  // Handles pending window events once (a stop click may arrive here).
  virtual void pump() = 0;
  // Prepares the live chart: the digital base lines and track labels of the active digital
  // channels (DIGITALMASK: bit j-1 for channel 4 + j), the time scales at 0..10 s.
  virtual void setupLiveChart(uint8_t digitalMask) = 0;
  // A line of analog channel K.
  virtual void drawAnalog(int k, TPoint from, TPoint to) = 0;
  // Digital channel K steps from LEVEL0 at T0 to LEVEL1 at T1 (horizontal, then vertical).
  virtual void drawDigital(int k, double t0, double level0, double t1, double level1) = 0;
  // The read-out of channel K.
  virtual void showValue(int k, const std::string& text) = 0;
  virtual void showNodeCount(int64_t count) = 0;
  // The live x window of layers 1 and 9 becomes W - 10 .. W seconds.
  virtual void moveWindow(int w) = 0;
  // The drive stopped answering (MESSAGE: why, in the communication-error wording) or, with
  // an empty MESSAGE, answers again.
  virtual void showNoAnswer(const std::string& message) = 0;
};

// Builds the slots of the active channels of CfgRec.CH: channels that name the same
// parameter share the slot of the first of them (and its divisor). Returns the slot count.
int AssignSlots();

// Sends the telegram of SLOT over the USB adapter or the COM port and sets the deadline.
void SendMeasureTelegram(int slot);
// Receives the answer to SLOT into RecvBuf, checks it, and sets the current sample: the value
// over the slot's divisor and the time since StartTime, or 0 at the previous time when the
// answer failed. The host pumps while a USB answer is awaited. True for a valid answer.
bool ReceiveMeasureAnswer(int slot, RecorderHost& host);
bool MeasureDeadlinePassed();

// The recording itself, from the slot assignment to the stop: the sample list is refilled,
// Recorder.MessungAktiv ends the loop (checked once per pass). The caller prepares the page
// before and redraws the chart after. A failed answer stores and draws nothing: the host is
// told once that the drive does not answer, and once more when it answers again.
void RecordSamples(RecorderHost& host);

}  // namespace vesk
