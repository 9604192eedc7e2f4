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

TextFileWriter::TextFileWriter(std::string path) : path_(std::move(path)), tmp_(path_ + ".tmp~") {
  struct stat st;
  exists_ = ::stat(path_.c_str(), &st) == 0;
  mode_ = exists_ ? (st.st_mode & 07777) : 0;
  // A read-only target stays untouched, as on the platform the files come from.
  if (exists_ && (st.st_mode & 0222) == 0) {
    ok_ = false;
    errno_ = EACCES;
    return;
  }
  f_ = std::fopen(tmp_.c_str(), "wb");
  if (!f_) {
    ok_ = false;
    errno_ = errno;
  }
}

TextFileWriter::~TextFileWriter() {
  if (f_) {
    std::fclose(f_);
    ::unlink(tmp_.c_str());
  }
}

void TextFileWriter::line(const std::string& utf8) {
  if (!ok_) return;
  const std::string enc = Utf8ToCp1252(utf8) + "\r\n";
  if (std::fwrite(enc.data(), 1, enc.size(), f_) != enc.size()) {
    ok_ = false;
    errno_ = errno;
  }
}

bool TextFileWriter::commit(std::string* error) {
  if (f_) {
    if (std::fflush(f_) != 0 && ok_) {
      ok_ = false;
      errno_ = errno;
    }
    if (std::fclose(f_) != 0 && ok_) {
      ok_ = false;
      errno_ = errno;
    }
    f_ = nullptr;
    if (ok_ && exists_) ::chmod(tmp_.c_str(), mode_);
    if (ok_ && std::rename(tmp_.c_str(), path_.c_str()) != 0) {
      ok_ = false;
      errno_ = errno;
    }
    if (!ok_) ::unlink(tmp_.c_str());
  }
  if (!ok_ && error) *error = std::strerror(errno_ ? errno_ : EIO);
  return ok_;
}

bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines,
                    std::string* error) {
  TextFileWriter w(path);
  for (const auto& l : lines) w.line(l);
  return w.commit(error);
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace vesk
