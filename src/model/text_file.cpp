#include "model/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "model/cp1252.h"

namespace vesk {

bool ReadTextLines(const std::string& path, std::vector<std::string>& lines,
                   const TextReadOptions& opt) {
  lines.clear();
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::stringstream ss;
  ss << f.rdbuf();
  if (f.bad()) return false;
  std::string data = ss.str();
  if (opt.stopAtCtrlZ) {
    const size_t z = data.find('\x1A');
    if (z != std::string::npos) data.resize(z);
  }
  std::string cur;
  for (size_t i = 0; i < data.size(); ++i) {
    const char c = data[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(opt.decode ? Cp1252ToUtf8(cur) : cur);
      cur.clear();
      if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(opt.decode ? Cp1252ToUtf8(cur) : cur);
  return true;
}

bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines,
                    std::string* error) {
  // A read-only target stays untouched, as on the platform the files come from.
  struct stat st;
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && (st.st_mode & 0222) == 0) {
    if (error) *error = std::strerror(EACCES);
    return false;
  }
  const std::string tmp = path + ".tmp~";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  bool ok = true;
  for (const auto& l : lines) {
    const std::string enc = Utf8ToCp1252(l) + "\r\n";
    if (std::fwrite(enc.data(), 1, enc.size(), f) != enc.size()) { ok = false; break; }
  }
  if (std::fflush(f) != 0) ok = false;
  const int savedErrno = errno;
  if (std::fclose(f) != 0) ok = false;
  if (ok && exists) ::chmod(tmp.c_str(), st.st_mode & 07777);
  if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    if (error) *error = std::strerror(savedErrno ? savedErrno : errno);
    ::unlink(tmp.c_str());
  }
  return ok;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace vesk
