// Measurement files "*.MES": two comment lines, eight channel lines, a comment line and one
// line per sample; Windows-1252 text with CR LF, ";" between fields.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/global.h"

namespace vesk {

constexpr int kMesChannelLines = 8;
constexpr int kMesFields = 7;
// No line of a measurement file is longer: a channel line holds two texts of at most 2047
// characters (as the settings file keeps them), each up to three bytes in UTF-8, and numbers.
constexpr size_t kMesMaxLine = 16384;

// Splits a read line into seven fields (1..7; index 0 unused): the first ";" ends field 1,
// and the text after each ";" (at most 1024 characters of it) is split the same way; the
// last field takes the rest. Fields the line does not reach stay empty.
std::array<std::string, kMesFields + 1> SplitMesLine(const std::string& line);

// One sample line as written: channel; time with 3 decimals and "."; the value with the
// decimals of CHANNELS[channel] and SEP as decimal separator.
std::string MesSampleLine(const TMessPunkt& p, const std::array<TKanal, 9>& channels, char sep);
// The same line written to OUT, which has room for kMesSampleLineRoom characters; returns
// its end.
constexpr size_t kMesSampleLineRoom = 1200;
char* WriteMesSampleLine(char* out, const TMessPunkt& p, const std::array<TKanal, 9>& channels, char sep);

// Writes the file: the channel lines of CHANNELS[1..8] and every sample in list order.
// Written through a temporary file, so a failed write leaves an existing file as it was.
// False, with the reason in ERROR, when the file could not be written.
bool WriteMesFile(const std::string& path, const std::array<TKanal, 9>& channels,
                  const std::vector<TMessPunkt>& samples, char sep, std::string* error = nullptr);

// What a read file holds.
struct MesFileData {
  std::array<TKanal, 9> channels{};  // 1..8: reset values, then the file's channel lines in order
  std::array<bool, 9> hasLine{};     // channel k had a channel line
  std::vector<TMessPunkt> samples;
  // The most decimals a value of channel k carries (the file keeps no other trace of them).
  std::array<int, 9> decimals{};
  size_t unusableTimes = 0;          // samples whose time no recording can have (see SampleTimeUsable)
};
// Memory a loaded sample takes until it is shown: the sample itself, and its place in the
// time order the chart draws a file by whose times are not in list order (the chart's traces
// hold only what the screen can show).
constexpr int64_t kMesLoadBytesPerSample = sizeof(TMessPunkt) + sizeof(size_t);
// Fills CHANNELS[k] from a channel line; the fields it does not name keep their values. The
// line's texts are Windows-1252, or UTF-8 when UTF8 is set. Fields are split at ";" as the
// program writes them, or at tabs or commas as a spreadsheet exports them, and a field in
// double quotes is read as its content. False (CHANNEL unchanged) when a number field is not
// wholly a number in its range: parameter number a 32-bit integer, address and bit 0..255 (an
// empty field, as a line of too few fields has, is 0).
bool ReadMesChannelLine(const std::string& line, TKanal& channel, bool utf8 = false);
// The refusals of a file for its line LINENUMBER (counted from 1): a line that is not one of
// the file's kinds, and a line longer than kMesMaxLine.
std::string MesBadLineText(uint64_t lineNumber, std::string_view line);
std::string MesLongLineText(uint64_t lineNumber);
// Told how far a read has come: DONE of TOTAL bytes. Returning false cancels the read.
using MesProgress = std::function<bool(uint64_t done, uint64_t total)>;
// Reads a file; BASE gives the channels' starting values. The file is read in one walk, a
// piece at a time, never held whole; no line is held beyond kMesMaxLine. A sample line must be
// wholly a channel 1..8, a time and a value (either "," or "." as the decimal point, blanks
// around them allowed), split at ";", tabs or commas, each field maybe in double quotes (as a
// spreadsheet exports them); the first line that is none of the file's kinds refuses the file
// with its number. A file of any size is read when the memory can hold and show its samples
// (AVAILABLEMEMORY bytes; negative: what the program may still take), else it is refused with
// a word and the number of its samples. A file in UTF-8 is read as such; UTF-16 is refused
// with a word. False, with the
// reason in ERROR, when the file cannot be read; false with CANCELLED set when PROGRESS
// cancelled it (OUT then holds nothing of the file).
bool ReadMesFile(const std::string& path, const std::array<TKanal, 9>& base, MesFileData& out,
                 std::string* error = nullptr, const MesProgress& progress = {}, bool* cancelled = nullptr,
                 int64_t availableMemory = -1);

// Whether PATH names a measurement file: its extension, in any letter case, is ".MES".
bool IsMesFileName(const std::string& path);

// What loading a measurement file did, for the window to show.
struct MesFileLoad {
  bool read = false;        // the file is in the sample list and the file channel table now
  bool cancelled = false;   // PROGRESS cancelled the read: nothing to say
  std::string error;        // why the file was not read
  size_t count = 0;         // samples read
  size_t unusableTimes = 0; // of them, samples whose time no recording can have
  std::array<bool, 9> hasLine{};  // channel k had a channel line: its controls show it
  // The message of a read that failed (not cancelled) for PATH: its language text, the path
  // and the reason.
  static constexpr int kFailureText = 181;
  std::string failureMessage(const std::string& path) const;
};
// Reads the measurement file PATH (see ReadMesFile) into Recorder.DateiKanal and the sample
// list. The channels start from the file channel table with every field a channel line names
// reset; an analog channel's read-out keeps as many decimals as its values in the file carry.
// Recorder.ChannelShown[k] is the file's activity of channel k (false without a line), and
// Recorder.DatenVorhanden says whether any sample was read. A file that is not read, or whose
// read is cancelled, changes nothing.
MesFileLoad LoadMesFile(const std::string& path, const MesProgress& progress = {}, int64_t availableMemory = -1);

}  // namespace vesk
