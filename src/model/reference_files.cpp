/*
 * Loads three reference CSV files from a folder into globals: motor lines with a column-parameter
 * header, help pictures whose file exists, and two named sections of measurement signal records.
 * Each loader first clears its globals, reads the file's lines through readLines (a missing file
 * gives 0) and returns a count. SplitFields and SplitMotorFields cut lines at ";", and
 * ParseMesswertLine turns one signal line into a TMesswert, taking its divisor from PowersOfTen.
 */
#include "model/reference_files.h"

#include "base/conv.h"
#include "base/cp1252.h"
#include "model/text_file.h"
#include "base/paths.h"

namespace vesk {

MotorTable Motors;
std::vector<THintBilder> HintPictures;
std::vector<TMesswert> MesswerteStd;
std::vector<TMesswert> MesswerteHyd;
// Indexed by the flags' high nibble (0..15), so any byte stays in range; nibbles 10 to 15 give
// divisor 1.
const std::array<int32_t, 16> PowersOfTen = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000,
                                             100000000, 1000000000, 1, 1, 1, 1, 1, 1};

namespace {
bool readLines(const std::string& folder, const char* name, std::vector<std::string>& lines) {
  const std::string path = ResolveNoCase(folder, name);
  return FileExists(path) && ReadTextLines(path, lines);
}
bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }
}  // namespace

// An empty line gives one empty field, and "a;b;" gives three fields, the last one empty;
// MAXFIELDS 0 gives none.
std::vector<std::string> SplitFields(const std::string& line, size_t maxFields) {
  std::vector<std::string> f;
  size_t start = 0;
  while (f.size() < maxFields) {
    const size_t semi = line.find(';', start);
    f.push_back(line.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return f;
}

std::vector<std::string> SplitMotorFields(const std::string& line, size_t maxFields) {
  std::vector<std::string> f;
  size_t i = 0;
  // Only space and tab count as blanks, and never past the line's end.
  const auto blank = [&](size_t k) { return k < line.size() && (line[k] == ' ' || line[k] == '\t'); };
  while (f.size() < maxFields) {
    std::string field;
    while (blank(i)) ++i;
    // Example: the input ` "x;y" z ;w` yields `x;y z` and `w`. A quote without its closing quote
    // takes the rest of the line.
    if (i < line.size() && line[i] == '"') {
      // A quoted field runs to its closing quote; what follows up to the next ";" is kept.
      for (++i; i < line.size(); ++i) {
        if (line[i] != '"') {
          field += line[i];
        } else if (i + 1 < line.size() && line[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          ++i;
          break;
        }
      }
    }
    const size_t semi = line.find(';', i);
    field += line.substr(i, semi == std::string::npos ? std::string::npos : semi - i);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.pop_back();
    f.push_back(std::move(field));
    if (semi == std::string::npos) break;
    i = semi + 1;
  }
  return f;
}

int LoadMotorData(const std::string& folder) {
  Motors.MotorCount = 0;
  Motors.MotorLines.clear();
  std::vector<std::string> lines;
  if (!readLines(folder, kMotorFileName, lines)) return 0;
  std::vector<std::string> header;
  bool haveHeader = false;
  for (const auto& l : lines) {
    // Blank lines and lines starting with "//" or ";" are neither header nor motor lines.
    if (l.empty() || startsWith(l, "//") || startsWith(l, ";")) continue;
    if (startsWith(l, "$$") || startsWith(l, "\"$$")) {
      // Columns beyond the table's 50 are ignored.
      header = SplitMotorFields(l, Motors.MotorColumnParam.size());
      // When several header lines appear, the last one wins.
      haveHeader = true;
      continue;
    }
    Motors.MotorLines.push_back(l);
  }
  if (haveHeader) {
    Motors.MotorHeaderCount = static_cast<int32_t>(header.size()) - 1;
    // An empty header field leaves that column's earlier parameter number, because the table is
    // not cleared here.
    for (size_t i = 0; i < header.size(); ++i)
      if (!header[i].empty()) Motors.MotorColumnParam[i] = StrToIntLoose(header[i]);
    // Column 0 is the name column, whatever the header says there.
    Motors.MotorColumnParam[0] = 0;
  }
  Motors.MotorCount = static_cast<int32_t>(Motors.MotorLines.size());
  return Motors.MotorCount;
}

int LoadHintPictures(const std::string& folder, std::vector<std::string>* blankNames) {
  HintPictures.clear();
  if (blankNames) blankNames->clear();
  std::vector<std::string> lines;
  if (!readLines(folder, kHelpFileName, lines)) return 0;
  for (const auto& l : lines) {
    // Only "$$" lines count; once 300 pictures are kept, further lines are skipped.
    if (!startsWith(l, "$$") || HintPictures.size() >= kMaxHintPictures) continue;
    auto f = SplitFields(l.substr(2, 1024), 3);
    // Short lines get empty fields, so f[2] always exists.
    f.resize(3);
    if (f[2].empty() || !FileExists(ResolveNoCase(folder, f[2]))) {  // picture missing
      const size_t b = f[2].find_first_not_of(" \t");
      const std::string trimmed = b == std::string::npos ? "" : f[2].substr(b, f[2].find_last_not_of(" \t") - b + 1);
      // A name is reported only when its trimmed form exists and differs from the name as given.
      if (blankNames && !trimmed.empty() && trimmed != f[2] && FileExists(ResolveNoCase(folder, trimmed)))
        blankNames->push_back(f[2]);
      continue;
    }
    HintPictures.push_back({StrToIntLoose(f[0]), f[1], f[2]});
  }
  return static_cast<int>(HintPictures.size());
}

bool ParseMesswertLine(const std::string& line, TMesswert& out) {
  // Five ";" among the first 114 characters cut the number and the five fields behind it.
  std::vector<size_t> cuts;
  for (size_t i = 0; i < line.size() && i < 114 && cuts.size() < 5; ++i)
    if (line[i] == ';') cuts.push_back(i);
  // With fewer than five, the field right behind the last ";" found and all after it are empty.
  const auto field = [&](size_t k) {  // k-th field behind the number (0..4)
    // With fewer than five cuts, the field right behind the last cut counts as empty: with two
    // cuts, field(0) is read but field(1) is not.
    if (k >= cuts.size() || (cuts.size() < 5 && k + 1 == cuts.size())) return std::string();
    const size_t end = k + 1 < cuts.size() ? cuts[k + 1] : std::string::npos;
    return line.substr(cuts[k] + 1, end == std::string::npos ? std::string::npos : end - cuts[k] - 1);
  };
  // The line's first character is skipped. Example: "X12;32;V;0;Speed;Drehzahl" gives number 12
  // and flags 32, so the divisor is PowersOfTen[2] = 100.
  const std::string numberText = line.size() > 1 ? line.substr(1, cuts.empty() ? std::string::npos : cuts[0] - 1) : "";
  int64_t number, flags;
  if (!StrToIntStrict(numberText, number) || !StrToIntStrict(field(0), flags)) return false;
  // Number and flags are cut to 16 and 8 bits.
  out.PNum = static_cast<uint16_t>(number);
  out.Flag = static_cast<uint8_t>(flags);
  out.Einheit = field(1);
  out.Divisor = PowersOfTen[(flags >> 4) & 0x0F];
  out.Bit = StrToIntLoose(field(2));
  out.Name[0] = field(3);
  // Without five cuts, the second name is the whole line.
  out.Name[1] = cuts.size() == 5 ? line.substr(cuts[4] + 1) : line;
  return true;
}

namespace {
std::vector<TMesswert> readSection(const std::vector<std::string>& lines, const std::string& name) {
  std::vector<TMesswert> out;
  size_t i = 0;
  for (; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (!startsWith(l, "@")) continue;
    const size_t semi = l.find(';');
    if (l.substr(1, semi == std::string::npos ? std::string::npos : semi - 1) == name) break;
  }
  // If no header matches, i is already past the end and nothing is read. The section ends at an
  // empty line, at a line that does not parse, or after 255 records.
  for (++i; i < lines.size() && !lines[i].empty() && out.size() < kMaxSignals; ++i) {
    TMesswert m;
    if (!ParseMesswertLine(lines[i], m)) break;
    out.push_back(m);
  }
  return out;
}
}  // namespace

int LoadMeasurementSignals(const std::string& folder) {
  MesswerteStd.clear();
  MesswerteHyd.clear();
  std::vector<std::string> lines;
  if (!readLines(folder, kSignalFileName, lines)) return 0;
  MesswerteStd = readSection(lines, "RX745");
  MesswerteHyd = readSection(lines, "PNV745");
  return static_cast<int>(MesswerteStd.size() * MesswerteHyd.size());
}

}  // namespace vesk
