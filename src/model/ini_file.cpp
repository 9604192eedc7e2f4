#include "model/ini_file.h"

#include <unistd.h>

#include <algorithm>

#include "base/conv.h"
#include "base/cp1252.h"
#include "model/texts.h"
#include "model/text_file.h"

namespace vesk {

namespace {
std::string trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}
std::string lower(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}
// Names compare as the key index compares them, whole: a name with a NUL byte in it must not
// pass for the shorter name in one place and not in the other, or a write would add the key
// again on every save.
bool same(const std::string& a, const std::string& b) { return a.size() == b.size() && lower(a) == lower(b); }
std::string indexKey(const std::string& section, const std::string& key) { return lower(section) + '\n' + lower(key); }
constexpr size_t kMaxValue = 2047;
// Whether the kept text of a line, or of a run of lines joined by '\n', is blank. A run is
// all blank lines or none, so its first line tells.
bool blank(const std::string& raw) {
  for (const char c : raw) {
    if (c == '\n') return true;
    if (c != ' ' && c != '\t') return false;
  }
  return true;
}
}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) { reload(); }

void IniFile::reload() {
  sections_.clear();
  sections_.push_back({});
  indexValid_ = false;
  readError_.clear();
  readReason_.clear();
  TextLines text;
  std::string reason;
  if (path_.empty()) return;
  if (!text.read(path_, false, &reason, true)) {
    // A missing file is a first start; one that is there but was not read must stay as it is.
    if (::access(path_.c_str(), F_OK) == 0) {
      readError_ = path_ + ": " + reason;
      readReason_ = reason;
    }
    return;
  }
  encoding_ = text.encoding();
  for (size_t i = 0; i < text.size(); ++i) {
    // A file in UTF-8 or UTF-16 is read as such (its lines are UTF-8 already) and written
    // back in its own encoding.
    const std::string raw = encoding_ == TextEncoding::Cp1252 ? Cp1252ToUtf8(std::string(text[i])) : std::string(text[i]);
    const std::string t = trim(raw);
    if (!t.empty() && t.front() == '[') {
      const size_t close = t.find(']');
      Section s;
      s.name = trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      s.header = raw;
      sections_.push_back(std::move(s));
      continue;
    }
    Line l;
    l.raw = raw;
    const size_t eq = t.find('=');
    if (!t.empty() && t.front() != ';' && eq != std::string::npos && eq > 0) {
      l.key = trim(t.substr(0, eq));
      std::string v = trim(t.substr(eq + 1));
      if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
        v = v.substr(1, v.size() - 2);
      l.value = v;
    }
    // A run of blank lines, or of comments, is kept as one entry: a file of millions of empty
    // lines then costs its own size, not a hundred bytes a line.
    auto& lines = sections_.back().lines;
    if (l.key.empty() && !lines.empty() && lines.back().key.empty() && blank(lines.back().raw) == blank(raw)) {
      lines.back().raw += '\n' + raw;
      continue;
    }
    lines.push_back(std::move(l));
  }
}

const std::unordered_map<std::string, std::pair<size_t, size_t>>& IniFile::index() const {
  if (!indexValid_) {
    index_.clear();
    for (size_t si = 0; si < sections_.size(); ++si) {
      if (sections_[si].header.empty()) continue;
      for (size_t li = 0; li < sections_[si].lines.size(); ++li)
        if (!sections_[si].lines[li].key.empty())
          index_.try_emplace(indexKey(sections_[si].name, sections_[si].lines[li].key), si, li);
    }
    indexValid_ = true;
  }
  return index_;
}

const IniFile::Line* IniFile::find(const std::string& section, const std::string& key) const {
  const auto& idx = index();
  const auto it = idx.find(indexKey(section, key));
  return it == idx.end() ? nullptr : &sections_[it->second.first].lines[it->second.second];
}

IniFile::Line* IniFile::findMutable(const std::string& section, const std::string& key) {
  return const_cast<Line*>(find(section, key));
}

bool IniFile::hasSection(const std::string& section) const {
  for (const auto& s : sections_)
    if (!s.header.empty() && same(s.name, section)) return true;
  return false;
}

bool IniFile::hasKey(const std::string& section, const std::string& key) const {
  return find(section, key) != nullptr;
}

std::vector<std::string> IniFile::keys(const std::string& section) const {
  std::vector<std::string> out;
  for (auto& [key, value] : entries(section)) out.push_back(std::move(key));
  return out;
}

std::vector<std::pair<std::string, std::string>> IniFile::entries(const std::string& section) const {
  std::vector<std::pair<std::string, std::string>> out;
  const auto& idx = index();
  for (size_t si = 0; si < sections_.size(); ++si) {
    const Section& s = sections_[si];
    if (s.header.empty() || !same(s.name, section)) continue;
    for (size_t li = 0; li < s.lines.size(); ++li) {
      const Line& l = s.lines[li];
      // Only the first line of a key counts, as for readString.
      if (l.key.empty() || idx.at(indexKey(section, l.key)) != std::make_pair(si, li)) continue;
      out.emplace_back(l.key, l.value.size() > kMaxValue ? l.value.substr(0, kMaxValue) : l.value);
    }
  }
  return out;
}

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& def) const {
  const Line* l = find(section, key);
  if (!l) return def;
  return l->value.size() > kMaxValue ? l->value.substr(0, kMaxValue) : l->value;
}

namespace {
// The value as a 32-bit integer (numbers up to 4294967295 as their 32-bit pattern); false
// when it is no such number.
bool integerValue(const std::string& text, int32_t& out) {
  int64_t v;
  if (!StrToIntStrict(text, v) || v < INT32_MIN || v > UINT32_MAX) return false;
  out = static_cast<int32_t>(static_cast<uint32_t>(v));
  return true;
}
}  // namespace

int32_t IniFile::readInteger(const std::string& section, const std::string& key, int32_t def) const {
  const Line* l = find(section, key);
  int32_t v;
  return l && integerValue(l->value, v) ? v : def;
}

bool IniFile::holdsInteger(const std::string& section, const std::string& key) const {
  const Line* l = find(section, key);
  int32_t v;
  return l && integerValue(l->value, v);
}

bool IniFile::readBool(const std::string& section, const std::string& key, bool def) const {
  return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const std::string& section, const std::string& key, const std::string& value) {
  if (Line* l = findMutable(section, key)) {
    l->value = value;
    l->raw.clear();
    return;
  }
  size_t si = 0;
  while (si < sections_.size() && (sections_[si].header.empty() || !same(sections_[si].name, section))) ++si;
  if (si == sections_.size()) {
    Section s;
    s.name = section;
    s.header = "[" + section + "]";
    sections_.push_back(std::move(s));
  }
  Section& target = sections_[si];
  // New keys go after the section's last key, before any blank lines that end it. Only those
  // blank lines move, and they are not in the index: the new key is added to it as it stands,
  // so writing many new keys (a first start, a long port map) stays linear.
  auto pos = target.lines.end();
  while (pos != target.lines.begin() && std::prev(pos)->key.empty() && blank(std::prev(pos)->raw)) --pos;
  const size_t li = static_cast<size_t>(pos - target.lines.begin());
  target.lines.insert(pos, Line{key, value, {}});
  if (indexValid_) index_.try_emplace(indexKey(target.name, key), si, li);
}

void IniFile::writeInteger(const std::string& section, const std::string& key, int64_t value) {
  writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(const std::string& section, const std::string& key, bool value) {
  writeString(section, key, value ? "1" : "0");
}

std::vector<std::string> IniFile::lines() const {
  std::vector<std::string> out;
  for (const auto& s : sections_) {
    if (!s.header.empty()) out.push_back(s.header);
    for (const auto& l : s.lines) {
      if (!l.key.empty()) {
        out.push_back(l.raw.empty() ? l.key + "=" + l.value : l.raw);
        continue;
      }
      for (size_t b = 0, e; ; b = e + 1) {  // a run of lines
        e = l.raw.find('\n', b);
        out.push_back(l.raw.substr(b, e == std::string::npos ? std::string::npos : e - b));
        if (e == std::string::npos) break;
      }
    }
  }
  return out;
}

bool IniFile::save(std::string* error) const {
  if (path_.empty()) {
    if (error) *error = "no settings folder";
    return false;
  }
  if (!readError_.empty()) {
    // A file that was there but could not be read is never replaced by the program's values.
    if (error) *error = TextOr(588, "The settings file was not read, so it is not written over") + ": " + readReason_;
    return false;
  }
  // The settings reader reads past an old end-of-file mark: a value holding one keeps it.
  return WriteTextLines(path_, lines(), error, {.readerStopsAtCtrlZ = false, .encoding = encoding_});
}

}  // namespace vesk
