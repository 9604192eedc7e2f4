#include "model/descriptions.h"

#include <cmath>
#include <cstdio>

#include "model/conv.h"
#include "model/cp1252.h"
#include "model/text_file.h"
#include "platform/paths.h"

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
  RecordParser(char valueSeparator, uint8_t extraFlags)
      : sep_(valueSeparator), extraFlags_(extraFlags) {}

  // Returns false when the line makes the record fail.
  bool feed(const std::string& line) {
    switch (state_) {
      case 0:
        if (!line.empty() && line[0] == '#') {
          TParamDesc& d = Descriptions.append();
          parseNumberLine(line, d);
          if (d.Number == 0) ++refusedNumbers_;
          state_ = 1;
        }
        return true;
      case 1:
        Descriptions.current()->Name = Cp1252ToUtf8(line.substr(0, kMaxName));
        state_ = 2;
        return true;
      case 2:
        if (!line.empty() && line[0] == '@') {
          Descriptions.current()->Choices.push_back({Cp1252ToUtf8(line.substr(1, kMaxChoice))});
        } else {
          parseValues(line, *Descriptions.current());
          state_ = 3;
        }
        return true;
      case 3: {
        int64_t v;
        if (!StrToIntStrict(line, v)) return false;
        Descriptions.current()->Min = v;
        state_ = 4;
        return true;
      }
      case 4: {
        int64_t v;
        TParamDesc& d = *Descriptions.current();
        if (!StrToIntStrict(line, v) || !(d.Min < v) || v > kMaxLimit) return false;
        d.Max = v;
        state_ = 5;
        return true;
      }
      case 5: {
        int64_t v;
        if (!StrToIntStrict(line, v) || v < 1 || v > kMaxDivisor) return false;
        Descriptions.current()->Divisor = static_cast<uint32_t>(v);
        state_ = 6;
        return true;
      }
      default: {
        int64_t v;
        if (!StrToIntStrict(line, v) || v < 0 || v > 256) return false;
        Descriptions.current()->Flags = (v & 1) ? static_cast<uint8_t>(v | extraFlags_) : 0;
        state_ = 0;
        return true;
      }
    }
  }

  bool insideRecord() const { return state_ != 0; }
  int refusedNumbers() const { return refusedNumbers_; }

 private:
  static void parseNumberLine(const std::string& line, TParamDesc& d) {
    const size_t semi = line.find(';');
    // The whole number text counts: a number of more than four digits is out of range, not cut.
    const std::string numberText = line.substr(1, semi == std::string::npos ? std::string::npos : semi - 1);
    const int32_t n = StrToIntLoose(numberText);
    if (n < 1 || n > 4095) return;  // Number stays 0: no usable parameter
    d.Number = static_cast<uint16_t>(n);
    if (semi != std::string::npos) {
      const int32_t idx = StrToIntLoose(line.substr(semi + 1, 255));
      d.Index = idx >= 0 && idx <= 255 ? static_cast<uint16_t>(idx) : 0;
    }
  }

  void parseValues(const std::string& line, TParamDesc& d) const {
    size_t cuts[4];
    int found = 0;
    for (size_t i = 0; i < line.size() && i < kValueSearch && found < 4; ++i)
      if (line[i] == sep_) cuts[found++] = i;
    int32_t* fields[4] = {&d.Value1, &d.Value2, &d.Value3, &d.Value4};
    size_t start = 0;
    for (int k = 0; k < 4; ++k) {
      *fields[k] = k < found ? StrToIntLoose(line.substr(start, cuts[k] - start)) : 0;
      if (k < found) start = cuts[k] + 1;
    }
    d.FactoryValue = StrToIntLoose(found == 4 ? line.substr(start) : line);
  }

  char sep_;
  uint8_t extraFlags_;
  int state_ = 0;
  int refusedNumbers_ = 0;
};

bool skipped(const std::string& line) { return line.empty() || line[0] == '/'; }

// Feeds LINES from FIRST on to PARSER. With a MASTERNAME, "**" lines also set the title.
DescriptionReadResult parseRecords(const std::vector<std::string>& lines, size_t first, RecordParser& parser,
                                   const std::string* masterName) {
  DescriptionReadResult r;
  for (size_t i = first; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (skipped(line)) continue;
    if (masterName && line.size() >= 2 && line[0] == '*' && line[1] == '*')
      ParamSet.DescriptionTitle = Cp1252ToUtf8(line.substr(2, kMaxTitle)) + " [" + *masterName + "]";
    if (!parser.feed(line)) {
      r.error = DescriptionError::BadRecord;
      r.line = static_cast<int>(i + 1);
      return r;
    }
  }
  r.refusedNumbers = parser.refusedNumbers();
  if (parser.insideRecord()) {
    r.error = DescriptionError::UnfinishedRecord;
    r.line = static_cast<int>(lines.size());
  }
  return r;
}

}  // namespace

void FreeDescriptions() {
  Descriptions.clear();
  ParamSet.NotFromDrive.clear();
}

DescriptionReadResult LoadMasterDescription(const std::string& folder, const std::string& name) {
  FreeDescriptions();
  std::vector<std::string> lines;
  if (name.empty() || !ReadTextLines(ResolveNoCase(folder, name), lines, {.stopAtCtrlZ = true, .decode = false}))
    return {DescriptionError::CannotOpen, 0};
  RecordParser parser(',', 0);
  return parseRecords(lines, 0, parser, &name);
}

DescriptionReadResult ReadDescriptionsFromLines(const std::vector<std::string>& lines, size_t first) {
  RecordParser parser(';', kFlagSigned);
  return parseRecords(lines, first, parser, nullptr);
}

std::string FormatParameterValue(const TParamDesc& d, bool numericOnly, double value) {
  if (numericOnly || d.Choices.empty()) {
    int decimals = 2;
    double shown = value;
    switch (d.Divisor) {
      case 10: decimals = 1; shown = value / 10; break;
      case 100: decimals = 2; shown = value / 100; break;
      case 1000: decimals = 3; shown = value / 1000; break;
      case 10000: decimals = 4; shown = value / 10000; break;
      default: break;
    }
    std::string s = FormatFixed(shown, decimals, 13);
    TrimNumberText(s);
    return s;
  }
  const auto integerText = [&] { return IntToText(static_cast<int32_t>(std::trunc(value))); };
  // A value outside the range of 1950 has no choice text; it shows as a number.
  if (d.Number == 1950 && (value < double(d.Min) || value > double(d.Max))) return integerText();
  const int64_t k = static_cast<int64_t>(std::nearbyint(value)) - static_cast<int64_t>(std::nearbyint(double(d.Min)));
  if (k <= 0) return d.Choices.front().Text;
  if (k >= static_cast<int64_t>(d.Choices.size())) return integerText();  // beyond the last choice
  return d.Choices[static_cast<size_t>(k)].Text;
}

}  // namespace vesk
