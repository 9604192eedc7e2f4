// The drive session's polls: the status monitor and the DCP query. Each knows its telegram
// sequence and what the answers' bits mean; after every telegram it hands back a snapshot of
// what it read, which the window paints. The caller holds the operation, the line and the loop
// (see DriveOperation): a poll runs one telegram a call, so the caller serves the window between
// them as it always did. An exchange that fails has its message shown through the drive view.
#pragma once

#include <array>
#include <cstdint>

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

class StatusMonitor {
 public:
  // Reads the drive's type (Link.HydDrive); false with the error shown when that failed.
  bool identify();
  // ON: the status word is part of the cycle (the page's status group is shown).
  void includeStatusWord(bool on) { cycle_ = on ? 6 : 5; }
  // Reads the meters' scales; false with the error shown when a read failed.
  bool readScales(StatusScales& scales);
  // Reads the cycle's next telegram into SNAPSHOT; false with the error shown when it failed.
  bool next(StatusSnapshot& snapshot);

 private:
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
  // Reads the query's next telegram into SNAPSHOT; false with the error shown when it failed.
  bool next(DcpSnapshot& snapshot);

 private:
  int step_ = DcpSnapshot::Commands;
};

}  // namespace vesk
