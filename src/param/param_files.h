// Parameter-set files (*.RXP: values, drive information, motor, info text and the whole
// master definition) and value-list files (*.olo: parameter number and raw value).
#pragma once

#include <string>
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
// The language text of a failure code.
int ParamFileCodeText(int code);

// Reads the parameter-set file PATH into the emptied description list and the drive
// information tables; returns one of the codes above.
int ReadParameterSetFile(const std::string& path);

// Reads the value-list file PATH into ValueList; returns the entries read (number, value).
std::vector<std::pair<int32_t, int32_t>> ReadValueListFile(const std::string& path);

}  // namespace vesk
