// Reading and writing the program's files: every reader goes through one check of the file's
// kind and size, every writer through one safe save.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// No file the program reads comes near this size; anything larger is not one of them.
constexpr int64_t kMaxReadFileSize = int64_t{64} << 20;
// Recordings are the exception: they are read in pieces, and what the program recorded it
// must be able to read again, so they are bounded by the memory they need, not by a size.

// The refusal of a file above MAXSIZE bytes, for the user.
std::string TooLargeFileText(int64_t maxSize);

// Whether PATH may be read: an existing regular file (links followed) of at most MAXSIZE
// bytes. Otherwise REASON gets a sentence for the user.
bool CheckReadableFile(const std::string& path, std::string* reason = nullptr,
                       int64_t maxSize = kMaxReadFileSize);

// The whole file PATH, after the same check made on the opened file. False with REASON when
// it is refused or cannot be read.
bool ReadFileBytes(const std::string& path, std::string& data, std::string* reason = nullptr);

struct TextReadOptions {
  bool stopAtCtrlZ = true;   // an old DOS end-of-file mark ends the text
  bool decode = true;        // Windows-1252 -> UTF-8
};

// Reads a whole file as lines (CR LF, LF or a lone CR end a line). False (with REASON) when
// it is refused or cannot be read.
bool ReadTextLines(const std::string& path, std::vector<std::string>& lines,
                   const TextReadOptions& opt = {}, std::string* reason = nullptr);

// The raw lines of a file held in one piece: a few bytes per line, however many short lines
// the file has. Lines are the file's bytes (not decoded), without their line ends.
class TextLines {
 public:
  bool read(const std::string& path, bool stopAtCtrlZ, std::string* reason = nullptr);
  void assign(std::string data, bool stopAtCtrlZ);
  // Built from separate lines (tests and callers that already hold lines).
  static TextLines of(const std::vector<std::string>& lines);

  size_t size() const { return starts_.size(); }
  bool empty() const { return starts_.empty(); }
  std::string_view operator[](size_t i) const;
  const std::string& bytes() const { return data_; }

 private:
  std::string data_;
  std::vector<uint32_t> starts_;
};

// Whether BYTES read as Windows-1252 text: no byte order mark, no NUL, none of the five
// unassigned bytes and not UTF-8 with characters beyond ASCII.
bool LooksLikeCp1252(std::string_view bytes);

// Saves a file safely: the bytes go to a new temporary file of a unique name beside the
// target, which is flushed to the disk and then renamed over the target, and the folder is
// flushed too. A link is written through to the file it points to. A failed save leaves the
// target as it was and no temporary file behind; the error says which step failed.
class SafeFileWriter {
 public:
  // NEWMODE: permissions of a file that does not exist yet (less the umask).
  explicit SafeFileWriter(std::string path, unsigned newMode = 0666);
  ~SafeFileWriter();
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  void write(std::string_view bytes);
  // Permission bits the file gets beside those it had (e.g. execute for a launcher).
  void addPermissions(unsigned bits) { mode_ |= bits; }
  // Finishes the file; false (with the reason) when anything failed.
  bool commit(std::string* error = nullptr);
  // The file the bytes end up in: PATH, or the file a link at PATH points to.
  const std::string& target() const { return target_; }

 private:
  void fail(int step, int err);
  void flushBuffer();

  std::string path_, target_, tmp_, buffer_;
  int fd_ = -1;
  bool ok_ = true;
  int step_ = 0;
  int errno_ = 0;
  bool exists_ = false;
  unsigned mode_ = 0;
};

struct TextWriteOptions {
  bool readerStopsAtCtrlZ = true;  // the file's readers take an old end-of-file mark as its end
};

// Writes a text file line by line (UTF-8 in, Windows-1252 with CR LF out) through a
// SafeFileWriter. A read-only target stays untouched. A line break inside a line is written
// as a blank, and so is Ctrl-Z where the file's readers stop at it.
class TextFileWriter {
 public:
  explicit TextFileWriter(std::string path, TextWriteOptions opt = {}) : w_(std::move(path)), opt_(opt) {}
  void line(const std::string& utf8);
  bool commit(std::string* error = nullptr) { return w_.commit(error); }

 private:
  SafeFileWriter w_;
  TextWriteOptions opt_;
};

// Writes LINES with CR LF, encoded as Windows-1252, through a TextFileWriter.
bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines,
                    std::string* error = nullptr, TextWriteOptions opt = {});

bool FileExists(const std::string& path);

}  // namespace vesk
