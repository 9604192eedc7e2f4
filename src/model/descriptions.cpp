#include "model/descriptions.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "base/conv.h"
#include "base/cp1252.h"
#include "base/drive_rules.h"
#include "model/text_file.h"
#include "base/paths.h"

namespace vesk {

namespace {

constexpr size_t kMaxName = 50;
constexpr size_t kMaxChoice = 20;
constexpr size_t kMaxTitle = 1024;
constexpr size_t kValueSearch = 50;
constexpr int64_t kMaxLimit = 4294967295LL;
constexpr int64_t kMaxDivisor = 3600000;

// The record grammar: "#number;index", name, "@choice" lines, values, min, max, divisor, flags.
class RecordParser {
 public:
  RecordParser(CursorList<TParamDesc>& list, char valueSeparator, uint8_t extraFlags, DescriptionReadResult& result)
      : list_(list), sep_(valueSeparator), extraFlags_(extraFlags), result_(result) {}

  // Returns false when the line makes the record fail.
  bool feed(const std::string& line) {
    completed_ = false;
    switch (state_) {
      case 0:
        if (!line.empty() && line[0] == '#') {
          TParamDesc& d = list_.append();
          if (!parseNumberLine(line, d)) result_.badNumbers.add(Cp1252ToUtf8(line.substr(1, 20)));
          result_.lastRecordClosed = false;
          state_ = 1;
        } else if (line.find_first_not_of(" \t") == std::string::npos) {
          // The closing line of blanks; an editor may have left tabs in it too.
          result_.lastRecordClosed = true;
        }
        return true;
      case 1:
        list_.current()->Name = Cp1252ToUtf8(line.substr(0, kMaxName));
        state_ = 2;
        return true;
      case 2:
        if (!line.empty() && line[0] == '@') {
          list_.current()->Choices.push_back({Cp1252ToUtf8(line.substr(1, kMaxChoice))});
        } else {
          parseValues(line, *list_.current());
          state_ = 3;
        }
        return true;
      case 3: {
        int64_t v;
        if (!StrToIntStrict(line, v)) return false;
        list_.current()->Min = v;
        state_ = 4;
        return true;
      }
      case 4: {
        int64_t v;
        TParamDesc& d = *list_.current();
        if (!StrToIntStrict(line, v)) return false;
        // Other writers give a maximum above 2^31 - 1 as its 32-bit pattern, so 4294967295
        // comes as -1: after a minimum that is not negative it can mean nothing else.
        if (d.Min >= 0 && v < 0 && v >= INT32_MIN) v += int64_t{1} << 32;
        if (!(d.Min < v) || v > kMaxLimit) return false;
        d.Max = v;
        state_ = 5;
        return true;
      }
      case 5: {
        int64_t v;
        if (!StrToIntStrict(line, v) || v < 1 || v > kMaxDivisor) return false;
        list_.current()->Divisor = static_cast<uint32_t>(v);
        state_ = 6;
        return true;
      }
      default: {
        int64_t v;
        if (!StrToIntStrict(line, v) || v < 0 || v > 256) return false;
        list_.current()->Flags = (v & kFlagPresent) ? static_cast<uint8_t>(v | extraFlags_) : 0;
        state_ = 0;
        completed_ = true;
        return true;
      }
    }
  }

  bool insideRecord() const { return state_ != 0; }
  // The last line fed completed a record.
  bool justCompleted() const { return completed_; }

 private:
  // False when the number is out of range.
  static bool parseNumberLine(const std::string& line, TParamDesc& d) {
    const size_t semi = line.find(';');
    // The whole number text counts: a number of more than four digits is out of range, not cut.
    const std::string numberText = line.substr(1, semi == std::string::npos ? std::string::npos : semi - 1);
    bool fits;
    const int32_t n = StrToIntLoose(numberText, &fits);
    if (!fits || !IsParameterNumber(n)) return false;  // Number stays 0: no usable parameter
    d.Number = static_cast<uint16_t>(n);
    if (semi != std::string::npos) {
      const int32_t idx = StrToIntLoose(line.substr(semi + 1, 255), &fits);
      d.Index = idx >= 0 && idx <= 255 ? static_cast<uint16_t>(idx) : 0;
    }
    return true;
  }

  void parseValues(const std::string& line, TParamDesc& d) const {
    size_t cuts[4];
    int found = 0;
    for (size_t i = 0; i < line.size() && i < kValueSearch && found < 4; ++i)
      if (line[i] == sep_) cuts[found++] = i;
    int32_t* fields[4] = {&d.Value1, &d.Value2, &d.Value3, &d.Value4};
    size_t start = 0;
    bool allFit = true;
    // A value beyond 32 bits reads as 0 and is said, never as another number.
    const auto value = [&](const std::string& text) {
      bool fits;
      const int32_t v = StrToIntLoose(text, &fits);
      allFit = allFit && fits;
      return fits ? v : 0;
    };
    for (int k = 0; k < 4; ++k) {
      *fields[k] = k < found ? value(line.substr(start, cuts[k] - start)) : 0;
      if (k < found) start = cuts[k] + 1;
    }
    d.FactoryValue = value(found == 4 ? line.substr(start) : line);
    if (!allFit) result_.notFitting.add(d.Index == 0 ? std::to_string(d.Number) : std::to_string(d.Number) + "." + std::to_string(d.Index));
  }

  CursorList<TParamDesc>& list_;
  char sep_;
  uint8_t extraFlags_;
  DescriptionReadResult& result_;
  int state_ = 0;
  bool completed_ = false;
};

std::string recordText(const TParamDesc& d) {
  return d.Index == 0 ? std::to_string(d.Number) : std::to_string(d.Number) + "." + std::to_string(d.Index);
}

bool skipped(std::string_view line) { return line.empty() || line[0] == '/'; }

// Feeds LINES from FIRST on to a record parser that appends to LIST. With a MASTERNAME, "**"
// lines also set TITLE.
DescriptionReadResult parseRecords(const TextLines& lines, size_t first, char valueSeparator, uint8_t extraFlags,
                                   CursorList<TParamDesc>& list, const std::string* masterName,
                                   std::optional<std::string>* title) {
  DescriptionReadResult r;
  r.unmapped = lines.unmapped();
  RecordParser parser(list, valueSeparator, extraFlags, r);
  bool lastLineCompleted = false;  // the file's last line completed a record
  for (size_t i = first; i < lines.size(); ++i) {
    lastLineCompleted = false;
    if (skipped(lines[i])) continue;
    const std::string line(lines[i]);
    if (masterName && line.size() >= 2 && line[0] == '*' && line[1] == '*')
      *title = Cp1252ToUtf8(line.substr(2, kMaxTitle)) + " [" + *masterName + "]";
    if (!parser.feed(line)) {
      r.error = DescriptionError::BadRecord;
      r.line = static_cast<int>(i + 1);
      return r;
    }
    lastLineCompleted = parser.justCompleted();
  }
  if (parser.insideRecord()) {
    r.error = DescriptionError::UnfinishedRecord;
    r.line = static_cast<int>(lines.size());
    return r;
  }
  if (lastLineCompleted && !list.empty()) {
    if (!lines.lastLineEnded()) {
      // The file stops inside the record's last line: its flags may have lost digits (235
      // read as 23 makes a parameter writable that is not). The record stays out.
      r.cutRecord = recordText(list.items().back());
      list.items().pop_back();
      list.last();
      r.lastRecordClosed = true;
    }
  }
  // A master file has no closing line of its own: one that ends with a whole line right after
  // a record cannot be told from a complete one, and is taken as it is.
  if (masterName) r.lastRecordClosed = true;
  return r;
}

}  // namespace

void FreeDescriptions() {
  Descriptions.clear();
  ParamSet.NotFromDrive.clear();
}

MasterDescription ReadMasterDescription(const std::string& folder, const std::string& name) {
  MasterDescription m;
  TextLines lines;
  if (name.empty() || !lines.read(ResolveNoCase(folder, name), true, &m.result.refusal)) {
    m.result.error = DescriptionError::CannotOpen;
    return m;
  }
  m.result = parseRecords(lines, 0, ',', 0, m.list, &name, &m.title);
  return m;
}

DescriptionReadResult LoadMasterDescription(const std::string& folder, const std::string& name) {
  FreeDescriptions();
  MasterDescription m = ReadMasterDescription(folder, name);
  Descriptions = std::move(m.list);
  if (m.title) ParamSet.DescriptionTitle = std::move(*m.title);
  return m.result;
}

DescriptionReadResult ReadDescriptionsFromLines(const TextLines& lines, size_t first) {
  return parseRecords(lines, first, ';', kFlagSigned, Descriptions, nullptr, nullptr);
}

DescriptionReadResult ReadDescriptionsFromLines(const std::vector<std::string>& lines, size_t first) {
  return ReadDescriptionsFromLines(TextLines::of(lines), first);
}

int64_t LimitValue(const TParamDesc& d, int32_t v) {
  return d.Min >= 0 && d.Max > INT32_MAX ? int64_t{static_cast<uint32_t>(v)} : int64_t{v};
}

std::string FoundItems::text() const {
  std::string s = std::to_string(count) + " (";
  for (size_t i = 0; i < first.size(); ++i) s += (i ? ", " : "") + first[i];
  return s + (count > first.size() ? ", ...)" : ")");
}

std::string FormatParameterValue(const TParamDesc& d, bool numericOnly, double value) {
  if (numericOnly || d.Choices.empty()) {
    // A divisor that stands for no decimals leaves the value unscaled, shown with two.
    const int scaled = DecimalsOfDivisor(d.Divisor);
    const int decimals = scaled ? scaled : 2;
    const double shown = scaled ? value / d.Divisor : value;
    std::string s = FormatFixed(shown, decimals, 13);
    TrimNumberText(s);
    return s;
  }
  const auto integerText = [&] {
    const double whole = std::trunc(value);
    return FormatFixed(whole == 0 ? 0.0 : whole, 0);  // no "-0"
  };
  // A value outside the range of 1950 has no choice text; it shows as a number.
  if (d.Number == 1950 && (value < double(d.Min) || value > double(d.Max))) return integerText();
  // The step from the minimum, taken in floating point: limits and values near the ends of the
  // 64-bit range must not overflow an integer difference.
  const double k = std::nearbyint(value) - std::nearbyint(double(d.Min));
  if (!(k > 0)) return d.Choices.front().Text;
  if (k >= double(d.Choices.size())) return integerText();  // beyond the last choice
  return d.Choices[static_cast<size_t>(k)].Text;
}

}  // namespace vesk
