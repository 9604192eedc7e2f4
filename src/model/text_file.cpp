#include "model/text_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/cp1252.h"
#include "base/memory.h"
#include "model/texts.h"
#include "base/paths.h"

namespace vesk {

namespace {

std::string text(int n, const char* english) { return TextOr(n, english); }

std::string notRegularText() { return text(520, "Not a regular file (a folder, device or pipe): it is not read"); }

bool refuse(std::string* reason, std::string why) {
  if (reason) *reason = std::move(why);
  return false;
}

// Opens PATH for reading without waiting on a pipe or a device, and checks what it opened.
int openChecked(const std::string& path, struct stat& st, std::string* reason, int64_t maxSize) {
  // A device is not even opened: opening a serial port alone changes its control lines.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    refuse(reason, notRegularText());
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    refuse(reason, SystemReasonText(errno));
    return -1;
  }
  const bool statOk = ::fstat(fd, &st) == 0;
  const int err = errno;
  if (!statOk || !S_ISREG(st.st_mode) || st.st_size > maxSize) {
    ::close(fd);
    refuse(reason, !statOk ? SystemReasonText(err) : !S_ISREG(st.st_mode) ? notRegularText() : TooLargeFileText(maxSize));
    return -1;
  }
  return fd;
}

}  // namespace

std::string TooLargeFileText(int64_t maxSize) {
  return text(521, "The file is too large and is not read; limit in MB:") + " " + std::to_string(maxSize >> 20);
}

bool CheckReadableFile(const std::string& path, std::string* reason, int64_t maxSize) {
  struct stat st;
  const int fd = openChecked(path, st, reason, maxSize);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool ReadFileBytes(const std::string& path, std::string& data, std::string* reason) {
  data.clear();
  struct stat st;
  const int fd = openChecked(path, st, reason, kMaxReadFileSize);
  if (fd < 0) return false;
  data.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      data.clear();
      return refuse(reason, SystemReasonText(err));
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
    if (static_cast<int64_t>(data.size()) > kMaxReadFileSize) {  // it grew while being read
      ::close(fd);
      data.clear();
      return refuse(reason, TooLargeFileText(kMaxReadFileSize));
    }
  }
  ::close(fd);
  return true;
}

void Utf8Check::feed(std::string_view b) {
  for (size_t i = 0; i < b.size() && valid_; ++i) {
    const auto c = static_cast<unsigned char>(b[i]);
    if (pending_ > 0) {
      // The second byte of E0, ED, F0 and F4 sequences is narrower: no overlong forms, no
      // surrogates, nothing beyond U+10FFFF.
      unsigned char lo = 0x80, hi = 0xBF;
      if (second_) {
        if (lead_ == 0xE0) lo = 0xA0;
        else if (lead_ == 0xED) hi = 0x9F;
        else if (lead_ == 0xF0) lo = 0x90;
        else if (lead_ == 0xF4) hi = 0x8F;
      }
      if (c < lo || c > hi) valid_ = false;
      second_ = false;
      --pending_;
      continue;
    }
    if (c < 0x80) continue;
    beyondAscii_ = true;
    lead_ = c;
    second_ = true;
    if (c >= 0xC2 && c <= 0xDF) pending_ = 1;
    else if (c >= 0xE0 && c <= 0xEF) pending_ = 2;
    else if (c >= 0xF0 && c <= 0xF4) pending_ = 3;
    else valid_ = false;
  }
}

bool Utf8TextToCp1252(std::string& bytes, size_t* unmapped) {
  Utf8Check check;
  check.feed(bytes);
  if (unmapped) *unmapped = 0;
  // A byte order mark goes in any case: it is no text, and a damaged UTF-8 file still has it.
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  if (!check.isUtf8()) return false;
  bytes = Utf8ToCp1252(bytes, unmapped);
  return true;
}

std::string OutOfMemoryText(std::optional<uint64_t> items) {
  const std::string t = text(580, "The file holds more entries than fit in the memory the program can still take; it is "
                                  "not read. Entries:");
  if (items) return t + " " + std::to_string(*items);
  return t.substr(0, t.rfind('.') + 1);  // how many is not known yet
}

void TextLines::assign(std::string data, bool stopAtCtrlZ, bool keepUnicode) {
  data_ = std::move(data);
  starts_.clear();
  unmapped_ = 0;
  const bool le = data_.compare(0, 2, "\xFF\xFE") == 0, be = data_.compare(0, 2, "\xFE\xFF") == 0;
  if (le || be) {
    // UTF-16: every reader takes its text as it takes UTF-8.
    encoding_ = le ? TextEncoding::Utf16Le : TextEncoding::Utf16Be;
    data_ = Utf16ToUtf8(std::string_view(data_).substr(2), be);
    utf8_ = true;
    if (!keepUnicode) data_ = Utf8ToCp1252(data_, &unmapped_);
  } else if (keepUnicode) {
    Utf8Check check;
    check.feed(data_);
    const bool bom = data_.compare(0, 3, "\xEF\xBB\xBF") == 0;
    if (bom) data_.erase(0, 3);
    utf8_ = check.isUtf8();
    encoding_ = bom ? TextEncoding::Utf8Bom : utf8_ ? TextEncoding::Utf8 : TextEncoding::Cp1252;
  } else {
    const bool bom = data_.compare(0, 3, "\xEF\xBB\xBF") == 0;
    utf8_ = Utf8TextToCp1252(data_, &unmapped_);
    encoding_ = bom ? TextEncoding::Utf8Bom : utf8_ ? TextEncoding::Utf8 : TextEncoding::Cp1252;
  }
  if (stopAtCtrlZ) {
    const size_t z = data_.find('\x1A');
    if (z != std::string::npos) data_.resize(z);
  }
  // Two walks: the first counts the lines, so the table of their starts is taken once at
  // its size (a file of empty lines holds four bytes of table for each of its bytes).
  for (int walk = 0; walk < 2; ++walk) {
    size_t start = 0, count = 0;
    const auto line = [&] {
      if (walk == 1) starts_.push_back(static_cast<uint32_t>(start));
      ++count;
    };
    for (size_t i = 0; i < data_.size(); ++i) {
      const char c = data_[i];
      if (c != '\r' && c != '\n') continue;
      line();
      if (c == '\r' && i + 1 < data_.size() && data_[i + 1] == '\n') ++i;
      start = i + 1;
    }
    if (start < data_.size()) line();
    if (walk == 0) starts_.reserve(count);
  }
}

bool TextLines::read(const std::string& path, bool stopAtCtrlZ, std::string* reason, bool keepUnicode) {
  std::string data;
  if (!ReadFileBytes(path, data, reason)) {
    assign({}, false);
    return false;
  }
  try {
    assign(std::move(data), stopAtCtrlZ, keepUnicode);
  } catch (const std::bad_alloc&) {
    *this = TextLines();
    return refuse(reason, OutOfMemoryText());
  }
  return true;
}

TextLines TextLines::of(const std::vector<std::string>& lines) {
  std::string data;
  for (const std::string& l : lines) data += l + "\n";
  TextLines t;
  t.assign(std::move(data), false);
  return t;
}

std::string_view TextLines::operator[](size_t i) const {
  const size_t b = starts_[i];
  size_t e = b;
  while (e < data_.size() && data_[e] != '\r' && data_[e] != '\n') ++e;
  return std::string_view(data_).substr(b, e - b);
}

bool ReadTextLines(const std::string& path, std::vector<std::string>& lines, const TextReadOptions& opt,
                   std::string* reason) {
  lines.clear();
  TextLines t;
  if (!t.read(path, opt.stopAtCtrlZ, reason)) return false;
  // Each line becomes a string of its own: a file of short lines needs many times its size.
  // One that would not fit in memory is refused before the program runs out.
  const uint64_t need = uint64_t{t.size()} * sizeof(std::string) + 2 * t.bytes().size();
  try {
    if (need > AvailableMemory()) throw std::bad_alloc();
    lines.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
      std::string l(t[i]);
      lines.push_back(opt.decode ? Cp1252ToUtf8(l) : std::move(l));
    }
  } catch (const std::bad_alloc&) {
    lines.clear();
    lines.shrink_to_fit();
    return refuse(reason, OutOfMemoryText(t.size()));
  }
  return true;
}

std::string Utf16RefusalText() {
  return text(705, "The file is UTF-16 text (\"Unicode\" in Windows editors); it is not read. Save it as ANSI "
                   "(Windows-1252) or UTF-8.");
}

size_t NulBytes(std::string_view bytes) { return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\0')); }

bool LooksLikeCp1252(std::string_view b) {
  if (b.substr(0, 3) == "\xEF\xBB\xBF" || b.substr(0, 2) == "\xFF\xFE" || b.substr(0, 2) == "\xFE\xFF") return false;
  for (size_t i = 0; i < b.size(); ++i) {
    const auto c = static_cast<unsigned char>(b[i]);
    // A NUL is no character of any text: it says the file is damaged, not that it is in
    // another encoding (NulBytes counts them).
    if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) return false;
    // A UTF-8 sequence: a lead byte and its continuation bytes. In Windows-1252 it would be
    // a letter such as "Ã" followed by symbols ("Ã¤" for "ä"), which no real text holds.
    const size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    size_t k = 1;
    while (k < len && i + k < b.size() && (static_cast<unsigned char>(b[i + k]) & 0xC0) == 0x80) ++k;
    if (len && k == len) return false;
  }
  return true;
}

// --- Saving ---

namespace {

enum SaveStep { kStepNone, kStepTarget, kStepReadOnly, kStepTemp, kStepWrite, kStepReplace };

// The file a link at PATH finally points to (PATH itself when it is no link). A link that
// points nowhere yet names the file to create.
std::string followLinks(const std::string& path) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(p.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return p;
    const std::string link(buf, static_cast<size_t>(n));
    p = link.front() == '/' ? link : FolderPart(p) + link;
  }
  return p;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

unsigned currentUmask() {
  const mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

}  // namespace

SafeFileWriter::SafeFileWriter(std::string path, unsigned newMode) : path_(std::move(path)) {
  target_ = followLinks(path_);
  struct stat st;
  // Links that point round in a loop (or further than the system follows) name no file: the
  // link stays, it is not replaced by a file.
  if (::lstat(target_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    fail(kStepTarget, ELOOP);
    return;
  }
  exists_ = ::stat(target_.c_str(), &st) == 0;
  if (exists_ && !S_ISREG(st.st_mode)) {
    fail(kStepTarget, 0);
    return;
  }
  // A read-only target stays untouched, as on the platform the files come from.
  if (exists_ && ((st.st_mode & 0222) == 0 || ::access(target_.c_str(), W_OK) != 0)) {
    fail(kStepReadOnly, EACCES);
    return;
  }
  mode_ = exists_ ? (st.st_mode & 07777) : (newMode & ~currentUmask() & 07777);
  tmp_ = FolderPart(target_) + "." + FileNamePart(target_) + "-XXXXXX";
  fd_ = ::mkostemp(tmp_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    const int err = errno;
    tmp_.clear();
    fail(kStepTemp, err);
  }
}

SafeFileWriter::~SafeFileWriter() {
  if (fd_ >= 0) ::close(fd_);
  if (!tmp_.empty()) ::unlink(tmp_.c_str());
}

void SafeFileWriter::fail(int step, int err) {
  if (!ok_) return;
  ok_ = false;
  step_ = step;
  errno_ = err;
}

void SafeFileWriter::flushBuffer() {
  size_t done = 0;
  while (ok_ && done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(kStepWrite, n < 0 ? errno : ENOSPC);
    else done += static_cast<size_t>(n);
  }
  buffer_.clear();
}

void SafeFileWriter::write(std::string_view bytes) {
  if (!ok_) return;
  buffer_.append(bytes);
  if (buffer_.size() >= 65536) flushBuffer();
}

bool SafeFileWriter::commit(std::string* error) {
  if (fd_ >= 0) {
    flushBuffer();
    if (ok_ && ::fchmod(fd_, mode_) != 0) fail(kStepWrite, errno);
    if (ok_ && ::fsync(fd_) != 0) fail(kStepWrite, errno);
    if (::close(fd_) != 0) fail(kStepWrite, errno);
    fd_ = -1;
    if (ok_ && ::rename(tmp_.c_str(), target_.c_str()) != 0) fail(kStepReplace, errno);
    if (ok_) {
      tmp_.clear();
      // The new name must reach the disk too; a folder that cannot be flushed (some file
      // systems refuse) still holds the complete file.
      const int dir = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
      }
    }
  }
  if (ok_ || !error) return ok_;
  const std::string sys = errno_ ? SystemReasonText(errno_) : "";
  switch (step_) {
    case kStepTarget:
      *error = errno_ == ELOOP ? SystemReasonText(ELOOP) + ": " + path_
                               : text(587, "Not a regular file (a folder, device or pipe): nothing is written over it") + ": " + target_;
      break;
    case kStepReadOnly: *error = text(525, "The file is read-only") + ": " + target_; break;
    case kStepTemp:
      *error = text(522, "No temporary file can be made in the folder") + ": " + folderOf(target_) + " (" + sys + ")";
      // The usual case: a folder the user may not write to, holding a file he may.
      if (exists_ && ::access(target_.c_str(), W_OK) == 0)
        *error += "\r" + text(526, "The file itself is writable, its folder is not: saving needs write permission "
                                   "in the folder. Make the folder writable or save to another place.");
      break;
    case kStepReplace: *error = text(524, "Replacing the file by the temporary file failed") + ": " + target_ + " (" + sys + ")"; break;
    default: *error = text(523, "Writing the temporary file failed") + ": " + target_ + " (" + sys + ")"; break;
  }
  return false;
}

void TextFileWriter::line(const std::string& utf8) {
  // A line is written as one line: a line break inside it would split it, and an old
  // end-of-file mark (Ctrl-Z) would end the file there for the readers that stop at it. A
  // text from the drive or a language file may hold either.
  const TextEncoding enc = opt_.encoding;
  std::string bytes = enc == TextEncoding::Cp1252 ? Utf8ToCp1252(utf8) : utf8;
  for (char& c : bytes)
    if (c == '\r' || c == '\n' || (c == '\x1A' && opt_.readerStopsAtCtrlZ)) c = ' ';
  bytes += "\r\n";
  if (first_) {
    first_ = false;
    if (enc == TextEncoding::Utf8Bom) w_.write("\xEF\xBB\xBF");
    if (enc == TextEncoding::Utf16Le) w_.write("\xFF\xFE");
    if (enc == TextEncoding::Utf16Be) w_.write("\xFE\xFF");
  }
  if (enc == TextEncoding::Utf16Le || enc == TextEncoding::Utf16Be) bytes = Utf8ToUtf16(bytes, enc == TextEncoding::Utf16Be);
  w_.write(bytes);
}

bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines, std::string* error,
                    TextWriteOptions opt) {
  TextFileWriter w(path, opt);
  for (const auto& l : lines) w.line(l);
  return w.commit(error);
}

FileStamp StampOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return {int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec, int64_t{st.st_size}};
}

std::string SystemReasonText(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return InWindowLanguage("keine Berechtigung", "permission denied");
    case EROFS: return InWindowLanguage("das Dateisystem ist schreibgeschützt", "the file system is read-only");
    case ENOTDIR: return InWindowLanguage("ein Teil des Pfades ist kein Ordner", "a part of the path is not a folder");
    case ENOENT: return InWindowLanguage("ist nicht vorhanden", "does not exist");
    case ENODEV:
    case ENXIO: return InWindowLanguage("das Gerät ist nicht vorhanden", "the device is not present");
    case EISDIR: return InWindowLanguage("ist ein Ordner", "is a folder");
    case ENOSPC:
    case EDQUOT: return InWindowLanguage("kein Platz mehr auf dem Datenträger", "no space left on the drive");
    case EIO: return InWindowLanguage("Ein-/Ausgabefehler des Datenträgers", "input/output error of the drive");
    case ENAMETOOLONG: return InWindowLanguage("der Pfad ist zu lang", "the path is too long");
    case ELOOP: return InWindowLanguage("zu viele symbolische Verknüpfungen", "too many symbolic links");
    case EMFILE:
    case ENFILE: return InWindowLanguage("zu viele offene Dateien", "too many open files");
    default: return InWindowLanguage("Systemmeldung ", "system message ") + "\"" + std::strerror(error) + "\"";
  }
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace vesk
