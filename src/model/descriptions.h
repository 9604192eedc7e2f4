// Parameter descriptions: the master description files (*.RXV), the description block of a
// parameter-set file, and the display text of a value.
#pragma once

#include <string>
#include <vector>

#include "model/global.h"

namespace vesk {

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
  int refusedNumbers = 0;  // records whose number lies outside 1..4095: no usable parameter
  bool ok() const { return error == DescriptionError::Ok; }
};

// Reads the master file NAME in FOLDER into the emptied description list. Sets the title
// from a "**" line. The list keeps what was read up to a failure.
DescriptionReadResult LoadMasterDescription(const std::string& folder, const std::string& name);

// Reads description records from raw (Windows-1252) LINES of a parameter-set file, from
// FIRST on, appending to the description list: values split at ";", every present flag set
// gets the "signed" bit.
DescriptionReadResult ReadDescriptionsFromLines(const std::vector<std::string>& lines, size_t first);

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

}  // namespace vesk
