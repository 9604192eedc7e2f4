// Parameter descriptions: the master description files (*.RXV), the description block of a
// parameter-set file, and the display text of a value.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/global.h"
#include "model/text_file.h"

namespace vesk {

// A count of findings with the first few of them, for a note after a load.
struct FoundItems {
  static constexpr size_t kShown = 5;
  size_t count = 0;
  std::vector<std::string> first;
  void add(std::string item) {
    if (first.size() < kShown) first.push_back(std::move(item));
    ++count;
  }
  // "count (a, b, c, ...)"
  std::string text() const;
};

// Why a description read failed; Ok when it did not.
enum class DescriptionError {
  Ok,
  CannotOpen,       // the file cannot be opened or read
  BadRecord,        // a limit, divisor or flags line is not what a record needs
  UnfinishedRecord, // the file ends inside a record
};

struct DescriptionReadResult {
  DescriptionError error = DescriptionError::Ok;
  int line = 0;  // 1-based line of the failure (within the lines handed in)
  std::string refusal;  // CannotOpen: why the file was not read
  // Records whose parameter number lies outside 1 to 4095 (their number texts): they stay
  // in the list with number 0, are never sent and never written to a parameter-set file.
  FoundItems badNumbers;
  // Records with a value that does not fit 32 bits (their parameter numbers): such a value
  // reads as 0, never as another number.
  FoundItems notFitting;
  size_t unmapped = 0;  // characters of a UTF-8 file that Windows-1252 cannot hold (read as '?')
  // The last record of a set file's master block is followed by a line of blanks; false: the
  // file may be cut right after it.
  bool lastRecordClosed = true;
  // The file ends inside the last line of a record (no line end after it): that record (its
  // number, and index when it has one) is left out of the list.
  std::string cutRecord;
  bool ok() const { return error == DescriptionError::Ok; }
};

// What a master file holds: its records (up to a failure) and the title of its last "**"
// line with the file's name, if it has one.
struct MasterDescription {
  DescriptionReadResult result;
  CursorList<TParamDesc> list;
  std::optional<std::string> title;
};
// Reads the master file NAME in FOLDER; touches no program state.
MasterDescription ReadMasterDescription(const std::string& folder, const std::string& name);

// Reads the master file NAME in FOLDER into the emptied description list. Sets the title
// from a "**" line. The list keeps what was read up to a failure.
DescriptionReadResult LoadMasterDescription(const std::string& folder, const std::string& name);

// Reads description records from raw (Windows-1252) LINES of a parameter-set file, from
// FIRST on, appending to the description list: values split at ";", every present flag set
// gets the "signed" bit.
DescriptionReadResult ReadDescriptionsFromLines(const TextLines& lines, size_t first);
DescriptionReadResult ReadDescriptionsFromLines(const std::vector<std::string>& lines, size_t first);

// The value of the 32-bit field V of D as D's limits mean it: a description whose maximum
// lies above 2^31 - 1 (and whose minimum is not negative) holds unsigned values.
int64_t LimitValue(const TParamDesc& d, int32_t v);

// Empties the description list.
void FreeDescriptions();

// The display text of the raw VALUE of D: a scaled number, or its choice text.
std::string FormatParameterValue(const TParamDesc& d, bool numericOnly, double value);

// Flag bits of a description.
enum : uint8_t {
  kFlagPresent = 1,
  kFlagVisible = 2,
  kFlagReadWrite = 4,
  kFlagNumeric = 8,
  kFlagSigned = 16,
  kFlagNotEditable = 32,
  kFlagOneValue = 64,
  kFlagStandard = 128,
};
// A description the lists show and print: present and visible.
constexpr uint8_t kFlagsListed = kFlagPresent | kFlagVisible;
// Whether D has every bit of FLAGS.
inline bool HasFlags(const TParamDesc& d, uint8_t flags) { return (d.Flags & flags) == flags; }

}  // namespace vesk
