// File-system lookups the way the program's Windows-born files expect them.
#pragma once

#include <string>

namespace vesk {

// The per-user settings folder ($XDG_CONFIG_HOME or ~/.config, plus the program's own
// folder), created when missing, with a trailing '/'. Empty when it cannot be made; then
// SettingsFolderFailure names the folder that failed and why.
std::string GetSettingsFolder();

struct FolderFailure {
  std::string folder;  // the folder that could not be made or is no folder
  int error = 0;       // errno; 0 when nothing failed
};
const FolderFailure& SettingsFolderFailure();

// The base's reset: forgets the last settings-folder failure.
void ResetBase();

// The per-user state folder ($XDG_STATE_HOME or ~/.local/state, plus the program's own
// folder), created when missing and CREATE is set; empty when it cannot be made.
std::string GetStateFolder(bool create = true);

// Joins folder and name with exactly one '/'.
std::string JoinPath(const std::string& folder, const std::string& name);

// The path of NAME in FOLDER, matched without regard to letter case, as file names on the
// drive maker's platform are. Returns the existing entry's real path, or folder/name when
// no entry matches.
std::string ResolveNoCase(const std::string& folder, const std::string& name);

// Whether a regular file named NAME (any letter case) exists in FOLDER.
bool ExistsNoCase(const std::string& folder, const std::string& name);

// The file name of PATH without its folder, and its folder with the trailing '/'.
std::string FileNamePart(const std::string& path);
std::string FolderPart(const std::string& path);

// The process's current folder at the time of the call.
std::string CurrentFolder();

// Sets or clears the write bits of a file (the "read-only" attribute). False on failure.
bool SetReadOnly(const std::string& path, bool readOnly);

}  // namespace vesk
