// Parameter-set files (*.RXP: values, drive information, motor, info text and the whole
// master definition) and value-list files (*.olo: parameter number and raw value).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vesk {

// The lines of a parameter-set file for the set in memory.
std::vector<std::string> ParameterSetFileLines();
// The lines of a value-list file for ValueList.
std::vector<std::string> ValueListFileLines();

// Result codes of the parameter-set reader.
enum ParamFileCode : int {
  kFileCannotOpen = 101,
  kFileNoTitle = 102,
  kFileBadMaster = 103,
  kFileBadNumber = 104,
  kFileOk = 200,
};
// The failures of the parameter-set reader and the language texts that report them.
struct ParamFileFailure {
  int code;
  int text;
};
inline constexpr std::array<ParamFileFailure, 4> kParamFileFailures = {
    {{kFileCannotOpen, 181}, {kFileNoTitle, 182}, {kFileBadMaster, 183}, {kFileBadNumber, 188}}};
// The language text of a failure code (0 for none), and the message that reports it for PATH:
// the text, ": " and the file name without its folder.
int ParamFileCodeText(int code);
std::string ParamFileMessage(int code, const std::string& path);

// Reads the parameter-set file PATH into the emptied description list and the drive
// information tables; returns one of the codes above. Lines of the info block are read as
// info text only.
int ReadParameterSetFile(const std::string& path);

// Reads the value-list file PATH into the emptied ValueList; ROWS gets the entries read
// (number, value). False when the file cannot be read.
bool ReadValueListFile(const std::string& path, std::vector<std::pair<int32_t, int32_t>>& rows);

}  // namespace vesk
