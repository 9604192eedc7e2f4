// Measurement files "*.MES": two comment lines, eight channel lines, a comment line and one
// line per sample; Windows-1252 text with CR LF, ";" between fields.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/global.h"

namespace vesk {

constexpr int kMesChannelLines = 8;
constexpr int kMesFields = 7;

// Splits a read line into seven fields (1..7; index 0 unused): the first ";" ends field 1,
// and the text after each ";" (at most 1024 characters of it) is split the same way; the
// last field takes the rest. Fields the line does not reach stay empty.
std::array<std::string, kMesFields + 1> SplitMesLine(const std::string& line);

// One sample line as written: channel; time with 3 decimals and "."; the value with the
// decimals of CHANNELS[channel] and SEP as decimal separator.
std::string MesSampleLine(const TMessPunkt& p, const std::array<TKanal, 9>& channels, char sep);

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
// line's texts are Windows-1252, or UTF-8 when UTF8 is set.
void ReadMesChannelLine(const std::string& line, TKanal& channel, bool utf8 = false);
// Told how far a read has come: DONE of TOTAL bytes. Returning false cancels the read.
using MesProgress = std::function<bool(uint64_t done, uint64_t total)>;
// Reads a file; BASE gives the channels' starting values. The file is read in pieces, never
// held whole, and the sample list is sized once from the file's count of sample lines. A file
// of any size is read when the memory can hold and show its samples (AVAILABLEMEMORY bytes;
// negative: what the program may still take), else it is refused with a word. A file in UTF-8
// is read as such. False, with the
// reason in ERROR, when the file cannot be read; false with CANCELLED set when PROGRESS
// cancelled it (OUT then holds nothing of the file).
bool ReadMesFile(const std::string& path, const std::array<TKanal, 9>& base, MesFileData& out,
                 std::string* error = nullptr, const MesProgress& progress = {}, bool* cancelled = nullptr,
                 int64_t availableMemory = -1);

}  // namespace vesk
