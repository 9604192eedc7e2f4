// Parameter-set files (*.RXP: values, drive information, motor, info text and the whole
// master definition) and value-list files (*.olo: parameter number and raw value).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/descriptions.h"

namespace vesk {

struct DriveInfo;

// The lines of a parameter-set file for the set in memory. Descriptions without a usable
// parameter number (outside 1 to 4095 in their master) are left out, for the file could not
// be loaded again with them; LEFTOUT gets their names.
std::vector<std::string> ParameterSetFileLines(const DriveInfo& info, FoundItems* leftOut = nullptr);
// The lines of a value-list file for ValueList.
std::vector<std::string> ValueListFileLines();

// Result codes of the parameter-set reader.
enum ParamFileCode : int {
  kFileCannotOpen = 101,
  kFileNoTitle = 102,
  kFileBadMaster = 103,
  kFileBadNumber = 104,
  kFileInfoNotClosed = 105,  // an info block "&&" has no closing "&&" before the title
  kFileNoParameters = 106,   // the master block describes no parameter: there is no set
  kFileOk = 200,
};
// The failures of the parameter-set reader and the language texts that report them.
struct ParamFileFailure {
  int code;
  int text;
};
inline constexpr std::array<ParamFileFailure, 6> kParamFileFailures = {
    {{kFileCannotOpen, 181}, {kFileNoTitle, 182}, {kFileBadMaster, 183}, {kFileBadNumber, 188},
     {kFileInfoNotClosed, 527}, {kFileNoParameters, 570}}};
// The language text of a failure code (0 for none), and the message that reports it for PATH:
// the text, ": " and the file name without its folder, then DETAIL on a line of its own.
int ParamFileCodeText(int code);
std::string ParamFileMessage(int code, const std::string& path, const std::string& detail = {});

// What a load found beside the set: the program loads the file as it is and says so once.
struct FileLoadReport {
  std::string detail;             // a failure's particulars: why the file was not read, a line
  FoundItems outsideLimits;       // values outside the limits of their description
  FoundItems missingFromMaster;   // values lines whose parameter the file's master lacks
  FoundItems unnumbered;          // master records with a number outside 1 to 4095
  std::string cutAfter;           // the master block ends after this record without its end line
  std::string cutRecord;          // the file ends inside this record's last line: left out
  size_t droppedEntries = 0;      // value-list entries beyond the list's slots
  FoundItems notFitting;          // numbers beyond 32 bits: not loaded (a master value reads as 0)
  FoundItems notNumbers;          // values that are no number: read as 0, as the format has it
  FoundItems unsavable;           // value-list entries without a parameter number: shown, never saved
  bool notCp1252 = false;         // the file is not Windows-1252 text
  size_t nulBytes = 0;            // NUL bytes in the file: no text holds them, it is damaged
  size_t unmapped = 0;            // characters of a UTF-8 file that Windows-1252 cannot hold
};
// The note that tells what a load found; empty when it found nothing.
std::string LoadNotesText(const FileLoadReport& report);

// Reads the parameter-set file PATH into the emptied description list and the drive
// information DRIVE; returns one of the codes above. Lines of the info block are read as
// info text only. REPORT gets what the load found.
int ReadParameterSetFile(const std::string& path, DriveInfo& drive, FileLoadReport* report = nullptr);

// Reads the value-list file PATH into the emptied ValueList; ROWS gets the entries read
// (number, value). False when the file cannot be read (REPORT's detail says why).
bool ReadValueListFile(const std::string& path, std::vector<std::pair<int32_t, int32_t>>& rows,
                       FileLoadReport* report = nullptr);

}  // namespace vesk
