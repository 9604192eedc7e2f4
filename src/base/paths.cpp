/*
 * Finds and creates the per-user settings and state folders under the XDG base folders, and offers
 * path helpers that match file names without regard to case. GetSettingsFolder records why
 * creation failed in the file-wide lastFailure, which SettingsFolderFailure reports and ResetBase
 * clears. GetStateFolder discards its failure, so only an empty result tells its caller.
 */
#include "base/paths.h"

#include <cstdlib>
#include <dirent.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace vesk {

namespace {
constexpr const char* kAppFolder = "orvanta-kembarune";

// Only GetSettingsFolder writes this: it is emptied at each call and filled on failure, so it
// describes the last call only.
FolderFailure lastFailure;

// Makes every missing folder of PATH. On failure FAILED names the part that could not be
// made or is no folder, and ERROR says why.
bool makeDirs(const std::string& path, FolderFailure& failed) {
  std::string cur;
  // At each '/' and at the end, the prefix gathered so far is checked; "/a/b" checks "/a" and then
  // "/a/b". The empty prefix before a leading '/' is skipped.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (!cur.empty()) {
        struct stat st;
        if (::stat(cur.c_str(), &st) == 0) {
          // An existing prefix that is not a folder fails with ENOTDIR.
          if (!S_ISDIR(st.st_mode)) {
            failed = {cur, ENOTDIR};
            return false;
          }
        } else if (::mkdir(cur.c_str(), 0700) != 0) {
          failed = {cur, errno};
          return false;
        }
      }
    }
    if (i < path.size()) cur += path[i];
  }
  return true;
}

// $VAR when it is an absolute path, else the home folder + FALLBACK; empty without a home.
std::string xdgBase(const char* var, const char* fallback) {
  const char* xdg = std::getenv(var);
  // A relative or empty $VAR is ignored and the home-based fallback is used.
  if (xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  // When $HOME is unset or empty, the password entry's home folder is used.
  if (!home || !*home) {
    const passwd* pw = ::getpwuid(::getuid());
    home = pw ? pw->pw_dir : nullptr;
  }
  if (!home || !*home) return {};
  return JoinPath(home, fallback);
}

std::string programFolderIn(const std::string& base, FolderFailure& failed, bool create = true) {
  if (base.empty()) {
    // A missing home folder is reported as "~" with ENOENT.
    failed = {"~", ENOENT};
    return {};
  }
  const std::string folder = JoinPath(base, kAppFolder);
  if (create && !makeDirs(folder, failed)) return {};
  // With the trailing '/', callers can append a file name directly.
  return folder + "/";
}
}  // namespace

const FolderFailure& SettingsFolderFailure() { return lastFailure; }

void ResetBase() { lastFailure = {}; }

std::string GetStateFolder(bool create) {
  FolderFailure ignored;
  return programFolderIn(xdgBase("XDG_STATE_HOME", ".local/state"), ignored, create);
}

std::string GetSettingsFolder() {
  lastFailure = {};
  return programFolderIn(xdgBase("XDG_CONFIG_HOME", ".config"), lastFailure);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  // With an empty folder, NAME is returned unchanged and stays relative to the current folder.
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string ResolveNoCase(const std::string& folder, const std::string& name) {
  const std::string exact = JoinPath(folder, name);
  struct stat st;
  // The exact name is tried first; the folder is scanned only when it does not exist, and the
  // first entry equal to NAME ignoring case wins.
  if (::stat(exact.c_str(), &st) == 0) return exact;
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return exact;
  std::string found;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      found = JoinPath(folder, e->d_name);
      break;
    }
  }
  ::closedir(d);
  return found.empty() ? exact : found;
}

bool ExistsNoCase(const std::string& folder, const std::string& name) {
  struct stat st;
  const std::string p = ResolveNoCase(folder, name);
  // The name is resolved first, so an entry that is a folder gives false.
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FileNamePart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  // A path without '/' has an empty folder part, not ".".
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string CurrentFolder() {
  char buf[PATH_MAX];
  // When getcwd fails, for example on a path longer than PATH_MAX, the result is ".".
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

bool SetReadOnly(const std::string& path, bool readOnly) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  mode_t m = st.st_mode & 07777;
  // Read-only clears all three write bits; making a file writable sets only the owner's write bit.
  m = readOnly ? (m & ~0222) : (m | 0200);
  return ::chmod(path.c_str(), m) == 0;
}

}  // namespace vesk
