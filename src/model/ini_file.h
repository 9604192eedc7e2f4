// A profile (INI) file with the semantics of the Windows profile functions: section and key
// names compare without regard to case, values are kept as text, sections, keys and lines
// the program does not know survive a write, and the order in the file is kept.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/text_file.h"

namespace vesk {

class IniFile {
 public:
  explicit IniFile(std::string path = {});

  const std::string& path() const { return path_; }

  // Reads the file again; a missing or unreadable file reads as empty.
  void reload();
  // Why the file was present but not read (not a regular file, too large); empty when it was
  // read or is missing. Such a file is never overwritten.
  const std::string& readError() const { return readError_; }

  bool hasSection(const std::string& section) const;
  bool hasKey(const std::string& section, const std::string& key) const;
  // The keys of SECTION in file order (the first occurrence of each).
  std::vector<std::string> keys(const std::string& section) const;
  // The keys of SECTION with their values, as keys() and readString() give them.
  std::vector<std::pair<std::string, std::string>> entries(const std::string& section) const;

  std::string readString(const std::string& section, const std::string& key,
                         const std::string& def) const;
  // Whole value must be a number (decimal, or hexadecimal after "0x"); else the default.
  int32_t readInteger(const std::string& section, const std::string& key, int32_t def) const;
  bool readBool(const std::string& section, const std::string& key, bool def) const;
  // Whether the key's value is a number readInteger takes (false for a missing key).
  bool holdsInteger(const std::string& section, const std::string& key) const;

  void writeString(const std::string& section, const std::string& key, const std::string& value);
  void writeInteger(const std::string& section, const std::string& key, int64_t value);
  void writeBool(const std::string& section, const std::string& key, bool value);

  // Writes the file. False (with a reason) when the platform refuses; the file is then unchanged.
  bool save(std::string* error = nullptr) const;

  std::vector<std::string> lines() const;

 private:
  struct Line {
    std::string key;    // empty for comments and blank lines
    std::string value;
    std::string raw;    // the line as read, for lines that are not key=value
  };
  struct Section {
    std::string name;   // empty for lines before the first header
    std::string header; // header line as read
    std::vector<Line> lines;
  };
  const Line* find(const std::string& section, const std::string& key) const;
  Line* findMutable(const std::string& section, const std::string& key);
  // Section and key to their first line, so a look-up costs the same in a file of any size.
  const std::unordered_map<std::string, std::pair<size_t, size_t>>& index() const;

  std::string path_;
  TextEncoding encoding_ = TextEncoding::Cp1252;  // as read; a new file is Windows-1252
  std::string readError_;
  std::string readReason_;  // the same without the path
  std::vector<Section> sections_;
  mutable std::unordered_map<std::string, std::pair<size_t, size_t>> index_;
  mutable bool indexValid_ = false;
};

}  // namespace vesk
