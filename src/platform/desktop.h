// Opening a target named in a data file with the desktop: web and mail addresses and
// existing documents only. Nothing named in a file is ever started as a program.
#pragma once

#include <string>

namespace vesk {

enum class OpenTargetKind { Refused, Address, Document };

// What TARGET is, with relative document names resolved against BASEFOLDER.
// RESOLVED receives the URL or absolute path that would be opened.
OpenTargetKind ClassifyOpenTarget(const std::string& target, const std::string& baseFolder,
                                  std::string* resolved = nullptr);

// Opens TARGET when ClassifyOpenTarget allows it. Returns false when it was refused or the
// desktop could not open it.
bool OpenTarget(const std::string& target, const std::string& baseFolder);

}  // namespace vesk
