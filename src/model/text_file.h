// Reading and writing the program's files: every reader goes through one check of the file's
// kind and size, every writer through one safe save.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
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

// How a text file was written: the program's Windows-1252, UTF-8 (with or without its byte
// order mark), or UTF-16 with its byte order mark (a Windows editor's "Unicode").
enum class TextEncoding { Cp1252, Utf8, Utf8Bom, Utf16Le, Utf16Be };

// The raw lines of a file held in one piece: a few bytes per line, however many short lines
// the file has. Lines are the file's Windows-1252 bytes (not decoded), without their line
// ends; a file in UTF-8 or UTF-16 is brought to Windows-1252 first, so its readers read it
// alike. With KEEPUNICODE such a file's lines are UTF-8 instead (nothing lost to '?').
class TextLines {
 public:
  bool read(const std::string& path, bool stopAtCtrlZ, std::string* reason = nullptr, bool keepUnicode = false);
  void assign(std::string data, bool stopAtCtrlZ, bool keepUnicode = false);
  TextEncoding encoding() const { return encoding_; }
  // Built from separate lines (tests and callers that already hold lines).
  static TextLines of(const std::vector<std::string>& lines);

  size_t size() const { return starts_.size(); }
  bool empty() const { return starts_.empty(); }
  std::string_view operator[](size_t i) const;
  const std::string& bytes() const { return data_; }
  // The last line ends with a line end (or there is no line), as in a file written whole: a
  // LF, or a CR in a file whose lines end with CR alone. A CR without its LF in a file of
  // CR LF lines is a line cut in the middle of its end.
  bool lastLineEnded() const {
    return data_.empty() || data_.back() == '\n' || (data_.back() == '\r' && data_.find('\n') == std::string::npos);
  }
  // The file was UTF-8 text, read as Windows-1252 (see Utf8TextToCp1252); its characters
  // without a Windows-1252 form read as '?' and are counted.
  bool wasUtf8() const { return utf8_; }
  size_t unmapped() const { return unmapped_; }

 private:
  std::string data_;
  bool utf8_ = false;
  TextEncoding encoding_ = TextEncoding::Cp1252;
  size_t unmapped_ = 0;
  std::vector<uint32_t> starts_;
};

// Follows text handed in pieces and tells whether it is UTF-8: it starts with UTF-8's byte
// order mark, or holds UTF-8 sequences beyond ASCII, and nothing that UTF-8 does not allow.
class Utf8Check {
 public:
  void feed(std::string_view bytes);
  // (A byte order mark is itself a sequence beyond ASCII.)
  bool isUtf8() const { return valid_ && pending_ == 0 && beyondAscii_; }

 private:
  bool valid_ = true, beyondAscii_ = false;
  int pending_ = 0;          // continuation bytes the current sequence still needs
  unsigned char lead_ = 0;   // the current sequence's first byte, for the overlong checks
  bool second_ = false;      // the next byte is the sequence's second
};

// BYTES as Windows-1252 when they are UTF-8 text (see Utf8Check): characters without a
// Windows-1252 form become '?' and are counted in UNMAPPED. Other text comes back as it is.
// A UTF-8 byte order mark goes in any case. Returns whether it was UTF-8.
bool Utf8TextToCp1252(std::string& bytes, size_t* unmapped = nullptr);

// The sentence that refuses a file of ITEMS entries that would not fit in the memory the
// program may still take (AvailableMemory).
std::string OutOfMemoryText(std::optional<uint64_t> items = std::nullopt);

// The refusal of a file in UTF-16 by a reader that cannot take it.
std::string Utf16RefusalText();

// Whether BYTES read as Windows-1252 text: no byte order mark, none of the five unassigned
// bytes and not UTF-8 with characters beyond ASCII. (NUL bytes are damage, not another
// encoding: NulBytes counts them.)
bool LooksLikeCp1252(std::string_view bytes);
size_t NulBytes(std::string_view bytes);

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
  // The encoding the bytes are written in (a file read in one is written back in it).
  TextEncoding encoding = TextEncoding::Cp1252;
};

// Writes a text file line by line (UTF-8 in, Windows-1252 with CR LF out, or the encoding the
// options name, its byte order mark first) through a SafeFileWriter. A read-only target stays untouched. A line break inside a line is written
// as a blank, and so is Ctrl-Z where the file's readers stop at it.
class TextFileWriter {
 public:
  explicit TextFileWriter(std::string path, TextWriteOptions opt = {}) : w_(std::move(path)), opt_(opt) {}
  void line(const std::string& utf8);
  // Bytes that are already lines of the file as it is written (ASCII, each with its CR LF).
  void raw(std::string_view bytes) { w_.write(bytes); }
  bool commit(std::string* error = nullptr) { return w_.commit(error); }

 private:
  SafeFileWriter w_;
  TextWriteOptions opt_;
  bool first_ = true;
};

// Writes LINES with CR LF, encoded as Windows-1252, through a TextFileWriter.
bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines,
                    std::string* error = nullptr, TextWriteOptions opt = {});

bool FileExists(const std::string& path);

// What tells one version of a file from another: its modification time and size. Equal stamps
// of one path mean nobody has written the file in between (as far as the disk can tell).
struct FileStamp {
  int64_t mtimeNs = -1;
  int64_t size = -1;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of PATH now; an empty stamp when it is no file.
FileStamp StampOf(const std::string& path);

// An errno value as the user should read it, in the window's language; a reason the program
// has no words for is the system's own text, quoted.
std::string SystemReasonText(int error);

}  // namespace vesk
