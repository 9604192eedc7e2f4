// Loading a set file chosen by the user: a parameter set (*.RXP) or a value list (*.olo) takes
// the place of what is in memory. Plain logic; the window asks for the file, then shows what
// the load returns.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "param/param_files.h"

namespace vesk {

// What a load did, for the window to show.
struct SetFileLoad {
  bool valueList = false;   // the file was read as a value list (by its extension ".olo")
  int code = kFileOk;       // kFileOk, or the reader's failure code (a value list: kFileCannotOpen)
  bool ok() const { return code == kFileOk; }
  // The failure's message: its language text, the file's name and the reader's detail.
  int messageText() const { return ParamFileCodeText(code); }
  std::string message() const { return ParamFileMessage(code, file, report.detail); }
  std::string file;         // the chosen file, with its folder
  FileLoadReport report;    // what the reader found beside the set (said once after a load)
  std::vector<std::pair<int32_t, int32_t>> rows;  // a value list's entries (number, value)
  // The file the window's caption names now: the loaded file, or none.
  std::string captionFile;
};

// Replaces the set in memory by the file PATH. The set's file name, descriptions, info text,
// motor name and drive information DRIVE go first (the drive information marked as not read), the
// list shows every parameter again, and the set counts as unchanged. A value list frees the
// recorded samples and fills ValueList. A parameter set that cannot be read leaves the set
// exactly as that clearing left it: nothing the reader took from the file before it failed
// stays (descriptions, title, info text, drive information, motor name).
SetFileLoad LoadSetFile(const std::string& path, DriveInfo& drive);

}  // namespace vesk
