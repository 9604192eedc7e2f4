#include "model/ini_file.h"

#include <strings.h>

#include <algorithm>

#include "model/conv.h"
#include "model/text_file.h"

namespace vesk {

namespace {
std::string trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}
bool same(const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) == 0; }
constexpr size_t kMaxValue = 2047;
}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) { reload(); }

void IniFile::reload() {
  sections_.clear();
  sections_.push_back({});
  std::vector<std::string> text;
  if (path_.empty() || !ReadTextLines(path_, text, {.stopAtCtrlZ = false, .decode = true})) return;
  for (const auto& raw : text) {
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
    sections_.back().lines.push_back(std::move(l));
  }
}

const IniFile::Line* IniFile::find(const std::string& section, const std::string& key) const {
  for (const auto& s : sections_) {
    if (s.header.empty() || !same(s.name, section)) continue;
    for (const auto& l : s.lines)
      if (!l.key.empty() && same(l.key, key)) return &l;
  }
  return nullptr;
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
  for (const auto& s : sections_) {
    if (s.header.empty() || !same(s.name, section)) continue;
    for (const auto& l : s.lines)
      if (!l.key.empty() && std::none_of(out.begin(), out.end(), [&](const std::string& k) { return same(k, l.key); }))
        out.push_back(l.key);
  }
  return out;
}

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& def) const {
  const Line* l = find(section, key);
  if (!l) return def;
  return l->value.size() > kMaxValue ? l->value.substr(0, kMaxValue) : l->value;
}

int32_t IniFile::readInteger(const std::string& section, const std::string& key, int32_t def) const {
  const Line* l = find(section, key);
  if (!l) return def;
  int64_t v;
  if (!StrToIntStrict(l->value, v) || v < INT32_MIN || v > UINT32_MAX) return def;
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

bool IniFile::readBool(const std::string& section, const std::string& key, bool def) const {
  return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const std::string& section, const std::string& key, const std::string& value) {
  for (auto& s : sections_) {
    if (s.header.empty() || !same(s.name, section)) continue;
    for (auto& l : s.lines)
      if (!l.key.empty() && same(l.key, key)) {
        l.value = value;
        l.raw.clear();
        return;
      }
  }
  Section* target = nullptr;
  for (auto& s : sections_)
    if (!s.header.empty() && same(s.name, section)) { target = &s; break; }
  if (!target) {
    Section s;
    s.name = section;
    s.header = "[" + section + "]";
    sections_.push_back(std::move(s));
    target = &sections_.back();
  }
  // New keys go after the section's last key, before any blank lines that end it.
  auto pos = target->lines.end();
  while (pos != target->lines.begin() && std::prev(pos)->key.empty() && trim(std::prev(pos)->raw).empty()) --pos;
  target->lines.insert(pos, Line{key, value, {}});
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
    for (const auto& l : s.lines) out.push_back(l.key.empty() || !l.raw.empty() ? l.raw : l.key + "=" + l.value);
  }
  return out;
}

bool IniFile::save(std::string* error) const {
  if (path_.empty()) {
    if (error) *error = "no settings folder";
    return false;
  }
  return WriteTextLines(path_, lines(), error);
}

}  // namespace vesk
