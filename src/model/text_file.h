// Line-oriented reading and writing of the program's Windows-1252 text files.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vesk {

struct TextReadOptions {
  bool stopAtCtrlZ = true;   // an old DOS end-of-file mark ends the text
  bool decode = true;        // Windows-1252 -> UTF-8
};

// Reads a whole file as lines (CR LF, LF or a lone CR end a line). False when it cannot be read.
bool ReadTextLines(const std::string& path, std::vector<std::string>& lines,
                   const TextReadOptions& opt = {});

// Writes lines with CR LF, encoded as Windows-1252, through a temporary file that replaces
// the target only when everything was written, so a failed write never leaves half a file.
bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines,
                    std::string* error = nullptr);

// Writes a text file line by line (UTF-8 in, Windows-1252 with CR LF out) into a temporary
// file that replaces the target only at commit(), so a failed write never leaves half a file
// and a read-only target stays untouched.
class TextFileWriter {
 public:
  explicit TextFileWriter(std::string path);
  ~TextFileWriter();
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  void line(const std::string& utf8);
  // Finishes the file; false (with the reason) when anything failed.
  bool commit(std::string* error = nullptr);

 private:
  std::string path_, tmp_;
  std::FILE* f_ = nullptr;
  bool ok_ = true;
  int errno_ = 0;
  bool exists_ = false;
  unsigned mode_ = 0;
};

bool FileExists(const std::string& path);

}  // namespace vesk
