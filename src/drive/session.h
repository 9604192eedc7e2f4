// The drive session's polls and the single telegram. Each poll knows its telegram sequence and
// what the answers' bits mean, and runs whole as one operation: it opens the line, runs its
// loop until its run flag drops or a telegram fails, and ends, handing each snapshot of what it
// read (and its end) to the window, which paints them. Between telegrams the window is served
// through the drive's view, so a click there may stop the poll or start the status monitor
// inside a running DCP query. An exchange that fails has its message shown through the view.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace vesk {

// The status monitor's scales, read once at its start. READ counts the values read in order
// (the current's range, the rated current, the overload share, the speed limit); a failed start
// leaves those after it unread.
struct StatusScales {
  int read = 0;
  double currentMax = 0;      // the current meter's range, from the drive's rated power
  int currentPlaces = 0;      // its decimal places
  double ratedCurrent = 0;    // A
  double overloadCurrent = 0; // A: the current band's top
  int32_t speedLimit = 0;     // the speed meter's band: -limit .. limit
};

// What one telegram of the status monitor's cycle read.
struct StatusSnapshot {
  enum Step { Inputs = 1, Outputs, MoreIo, Current, Speed, StatusWord };
  int step = 0;
  // Inputs and outputs as the LED rows show them: 0 to 7 from their own words; the extra input
  // 8 and 9 and output 8 from the step MoreIo (inputs 9 then 8, output 8: bits 0, 1 and 2).
  std::array<bool, 10> inputs{}, outputs{};
  double current = 0;  // A
  double speed = 0;
  std::array<bool, 32> statusBits{};
  std::array<bool, 7> states{};  // the drive's state 1 to 7, from the status word's low bits
};

// What a poll's run hands to the window.
template <class Snapshot>
struct PollView {
  std::function<void(const Snapshot&)> shown;  // one telegram's snapshot
  // The run has ended and the line is released: the window darkens what the poll showed.
  // FAILED: a telegram failed (its message has been shown) and the run flag is cleared; the
  // window is served once after this.
  std::function<void(bool failed)> ended;
};

struct StatusMonitorView : PollView<StatusSnapshot> {
  std::function<void(bool hydraulic)> identified;    // the drive's type is known
  // The scales as read; on a failed read those read before it (the run then ends).
  std::function<void(const StatusScales&)> scaled;
};

class DriveSession;

class StatusMonitor {
 public:
  explicit StatusMonitor(DriveSession& session) : s_(session) {}
  // The whole status monitor as one operation, while Link.Polling holds. STATUS_WORD: the status
  // word is part of the cycle (the page's status group is shown).
  void run(bool statusWord, const StatusMonitorView& view);

  // Its steps.
  // Reads the drive's type (Link.HydDrive); false with the error shown when that failed.
  bool identify();
  // ON: the status word is part of the cycle (the page's status group is shown).
  void includeStatusWord(bool on) { cycle_ = on ? 6 : 5; }
  // Reads the meters' scales; false with the error shown when a read failed.
  bool readScales(StatusScales& scales);
  // Reads the cycle's next telegram into SNAPSHOT; false with the error shown when it failed.
  bool next(StatusSnapshot& snapshot);

 private:
  DriveSession& s_;
  int cycle_ = 6;
  int step_ = 1;
};

// What one telegram of the DCP query read.
struct DcpSnapshot {
  enum Step { Commands = 1, Status };
  int step = 0;
  std::array<bool, 16> commands{};  // command byte 1 (bits 0..7), then byte 4 (bits 24..31)
  uint32_t db1 = 0, db2 = 0;        // the data bytes
  uint32_t distance = 0;            // db1 x 256 + db2
  std::array<bool, 24> status{};    // the status bits 8..31
  uint32_t statusByte = 0;
};

class DcpQuery {
 public:
  explicit DcpQuery(DriveSession& session) : s_(session) {}
  // The whole DCP query as one operation, while Link.DcpPolling holds.
  void run(const PollView<DcpSnapshot>& view);

  // Reads the query's next telegram into SNAPSHOT; false with the error shown when it failed.
  bool next(DcpSnapshot& snapshot);

 private:
  DriveSession& s_;
  int step_ = DcpSnapshot::Commands;
};

// One telegram of the single-telegram page.
struct SingleRequest {
  int command = 0;  // the page's choice: 0 read, 1 write, 2 write and store, 3 read or write a text
  uint16_t number = 0;
  uint8_t index = 0;
  int32_t value = 0;  // sent with every command; the drive looks at it only when it writes
};

// What the drive answered, decoded.
struct SingleAnswer {
  bool answered = false;  // false: the exchange failed and nothing below was read
  bool isText = false;    // byte 3 at 0xEF or above: the answer carries a text
  std::string text;       // the text, in Windows-1252
  int32_t value = 0;
  uint16_t number = 0;    // the parameter number the answer names
  uint8_t index = 0;
  enum Result { ValueRead, ValueWritten, TextReceived };
  Result result = ValueRead;  // by the answer code: 2 written, 15 a text, any other read
};

// An exchange's answer to a single telegram, decoded.
struct ExchangeResult;
SingleAnswer DecodeSingleAnswer(const ExchangeResult& r);

}  // namespace vesk
