/*
 * Builds and edits the parameter set held in the shared Descriptions list and ParamSet state: new
 * sets from factory values, the master file picker, the list rows, the motor speed, the speed
 * limits, the choice lists and typed entries. Several walks read Descriptions.items() directly and
 * end with Descriptions.last(), which leaves the cursor on the last description. FindDescription
 * moves the cursor itself, and ApplyMotorLine writes through the description it lands on.
 * MaxSpeedValue is taken from the max-speed parameter and caps the speed-limited parameters both
 * here and in ApplySpeedLimits.
 */
#include "param/param_set.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <dirent.h>
#include <strings.h>

#include "base/conv.h"
#include "base/cp1252.h"
#include "model/descriptions.h"
#include "model/language.h"
#include "model/text_file.h"
#include "base/paths.h"
#include "model/reference_files.h"

namespace vesk {

namespace {
// A description with number 0 is never listed, whatever its flags.
bool listed(const TParamDesc& d) { return d.Number != 0 && HasFlags(d, kFlagsListed); }
}  // namespace

void MakeSetFromFactory() {
  auto& items = Descriptions.items();
  ParamSet.HydMaster = IsHydraulicSet(items);
  // The cap is read as the loop goes. A speed-limited description placed before the max-speed one
  // keeps the MaxSpeedValue held before this walk.
  for (TParamDesc& d : items) {
    d.Value1 = d.Value2 = d.Value3 = d.Value4 = d.FactoryValue;
    if (d.Number == kPnuMaxSpeed) ParamSet.MaxSpeedValue = d.Value1;
    if (IsSpeedLimited(d.Number)) d.Max = ParamSet.MaxSpeedValue;
  }
  // The walk bypassed the cursor, so the cursor is set to the last description explicitly.
  Descriptions.last();
}

void ForgetSetFile(ParamSetState& set, DriveInfo& info) {
  set.CurrentFile.clear();
  set.InfoText.clear();
  info.Forget();
  set.NotFromDrive.clear();
  set.ParamSetModified = false;
  set.SelectedMotorName.clear();
}

void ForgetSetData(DriveInfo& info, bool freeDescriptions) {
  if (freeDescriptions) FreeDescriptions();
  ForgetSetFile(ParamSet, info);
}

std::vector<MasterEntry> ListMasterFiles(const std::string& folder, const std::string& configured,
                                         int* selection) {
  std::vector<std::string> names;
  // An empty folder means the current directory.
  if (DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      const std::string n = e->d_name;
      if (n.size() > 4 && ::strcasecmp(n.c_str() + n.size() - 4, ".RXV") == 0) names.push_back(n);
    }
    ::closedir(dir);
  }
  // The drive maker's platform lists names alphabetically, without regard to case.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) < 0; });
  std::vector<MasterEntry> out;
  if (selection) *selection = 0;
  for (const std::string& n : names) {
    std::vector<std::string> lines;
    const std::string path = JoinPath(folder, n);
    // Lines stay raw Windows-1252 bytes here. A file that cannot be read is skipped, so selection
    // counts positions in OUT, not in NAMES.
    if (!FileExists(path) || !ReadTextLines(path, lines, {.stopAtCtrlZ = true, .decode = false})) continue;
    const std::string first = lines.empty() ? std::string() : lines.front();
    // The title is the first line from its third byte on, at most 255 bytes. For example, "XXAbc"
    // gives "Abc".
    const std::string title = first.size() > 2 ? Cp1252ToUtf8(first.substr(2, 255)) : std::string();
    // The name must match CONFIGURED exactly, letter case included. Otherwise selection stays 0.
    if (n == configured && selection) *selection = static_cast<int>(out.size());
    out.push_back({title + " [" + n + "]", n});
  }
  return out;
}

std::string MasterFileOfEntry(const std::string& text) {
  const size_t open = text.find('['), close = text.find(']');
  // For example, "Title [A.RXV]" gives "A.RXV". A "]" before the first "[" gives empty.
  if (open == std::string::npos || close == std::string::npos || close < open) return {};
  return text.substr(open + 1, close - open - 1);
}

std::string RowValueText(const TParamDesc& d, bool includeNotEditable) {
  // With includeNotEditable, a not-editable flag alone also makes the value format as a number.
  const uint8_t numericBits = includeNotEditable ? (kFlagNumeric | kFlagNotEditable) : kFlagNumeric;
  return std::string(d.Value1 != d.FactoryValue ? "* " : "  ") +
         FormatParameterValue(d, (d.Flags & numericBits) != 0, double(LimitValue(d, d.Value1)));
}

ParamLists BuildParamLists() {
  ParamLists lists;
  const auto& items = Descriptions.items();
  ParamSet.MotorTypeFlag = false;
  for (const TParamDesc& d : items) {
    // Should a number occur twice, the later description decides MotorTypeFlag and which indexed
    // list shows.
    if (d.Number == 110) ParamSet.MotorTypeFlag = d.Value1 == 1;
    if (d.Number == IndexedParameter(ParamSet.HydMaster)) {
      lists.showHydr = ParamSet.HydMaster;
      lists.showSbu = !ParamSet.HydMaster;
    }
  }
  for (size_t i = 0; i < items.size(); ++i) {
    const TParamDesc& d = items[i];
    if (!listed(d)) continue;
    if (ParamSet.ChangedOnly && d.Value1 == d.FactoryValue) continue;
    if (!IsParameterUsable(d.Number, ParamSet.MotorTypeFlag, ParamSet.HydMaster)) continue;
    lists.main.push_back({IntToText(d.Number), {}, d.Name, RowValueText(d, true), i});
  }
  // 0 when the model's indexed parameter is absent, so the loop below does not run.
  const uint16_t indexed = lists.showSbu || lists.showHydr ? IndexedParameter(ParamSet.HydMaster) : 0;
  for (size_t i = 0; indexed && i < items.size(); ++i) {
    const TParamDesc& d = items[i];
    if (d.Number == indexed && listed(d))
      lists.indexed.push_back({IntToText(d.Number), IntToText(d.Index), d.Name, RowValueText(d, true), i});
  }
  // NotFromDrive is indexed by description position. A shorter vector leaves a row unmarked.
  for (auto* rows : {&lists.main, &lists.indexed})
    for (ListRow& r : *rows) r.notFromDrive = r.desc < ParamSet.NotFromDrive.size() && ParamSet.NotFromDrive[r.desc];
  Descriptions.last();
  return lists;
}

MotorSpeed ComputeMotorSpeed() {
  MotorSpeed m;
  if (!ParamSet.ListHasRows || ParamSet.HydMaster) return m;
  int32_t p125 = 0, p1910 = 0, p1911 = 0, p1912 = 0, p1920 = 0;
  for (const TParamDesc& d : Descriptions.items()) {
    switch (d.Number) {
      case 125: p125 = d.Value1; break;
      case 1910: p1910 = d.Value1; break;
      case 1911: p1911 = d.Value1; break;
      case 1912: p1912 = d.Value1; break;
      case kPnuMaxSpeed: p1920 = d.Value1; break;
      default: break;
    }
  }
  // p1910 is the divisor below.
  if (p1910 == 0) return m;  // no speed without the ratio parameter
  // The drive forms this product in 32 bits; so do we, wrapping alike.
  const int32_t product = static_cast<int32_t>(static_cast<uint32_t>(p1920) * static_cast<uint32_t>(p1912) *
                                               static_cast<uint32_t>(p1911));
  // For example, p1920=1000 with p1912, p1911 and p1910 all 1 gives 1000 / 5.236 = 190.98,
  // truncated to 190.
  const long double n = std::trunc(static_cast<long double>(product) / (static_cast<long double>(p1910) * 5.236L));
  m.shown = true;
  m.rpm = static_cast<int32_t>(n);
  // Without parameter 125, p125 stays 0, so any positive speed counts as too high.
  m.tooHigh = m.rpm > p125;
  return m;
}

bool FindDescription(int32_t number, int32_t index, bool matchIndex) {
  FirstDescription();
  if (Descriptions.atNone()) return false;
  do {
    const TParamDesc& d = *Descriptions.current();
    if (d.Number == number && (!matchIndex || d.Index == index)) return true;
  } while (Descriptions.next());
  return false;
}

std::vector<size_t> ApplySpeedLimits() {
  std::vector<size_t> lowered;
  auto& items = Descriptions.items();
  for (size_t i = 0; i < items.size(); ++i) {
    TParamDesc& d = items[i];
    if (!IsSpeedLimited(d.Number)) continue;
    // Max follows MaxSpeedValue even when the value is already within it.
    d.Max = ParamSet.MaxSpeedValue;
    if (d.Value1 > ParamSet.MaxSpeedValue) {
      d.Value1 = d.Value2 = d.Value3 = d.Value4 = ParamSet.MaxSpeedValue;
      lowered.push_back(i);
    }
  }
  return lowered;
}

std::string FormatScaled(const TParamDesc& d, double raw) {
  std::string s = FormatFixed(raw / d.Divisor, DecimalsOfDivisor(d.Divisor), 7);
  // The width of 7 can pad the number on the left; those blanks are dropped.
  s.erase(0, s.find_first_not_of(' '));
  return s;
}

std::vector<ChoiceItem> BuildChoiceItems(const TParamDesc& d, const std::string& factoryMark, int* selection) {
  std::vector<ChoiceItem> items;
  if (selection) *selection = 0;
  // One choice per value from Min on; values past the last choice are not offered.
  for (size_t k = 0; k < d.Choices.size() && d.Min + static_cast<int64_t>(k) <= d.Max; ++k) {
    const int64_t v = d.Min + static_cast<int64_t>(k);
    const std::string& c = d.Choices[k].Text;
    // A skipped choice still uses up its value, so value k stays tied to choice k.
    if (UpperCase(c) == "MM_NONE") continue;
    // For example, value 7 gives "[007] " and then the choice text.
    std::string text = "[" + PadString(std::to_string(v), 3, true, "0") + "] " + c;
    if (v == d.FactoryValue) text = PadString(text, 26, false, " ") + "[" + factoryMark + "]";
    // The selection is the position among offered items, after any skips.
    if (v == d.Value1 && selection) *selection = static_cast<int>(items.size());
    items.push_back({text, v});
  }
  return items;
}

EntryCheck ParseScaledEntry(const TParamDesc& d, const std::string& text, int64_t* raw) {
  // The whole entry, blanks around it aside, must be one number: "abc" or nothing is not 0.
  double v = 0;
  // A comma counts as the decimal point.
  if (!StrToFloatStrict(ReplaceChar(text, ',', '.'), v)) return EntryCheck::NotANumber;
  const double x = v * d.Divisor;
  // Bounding before the cast keeps the conversion to int64 defined.
  if (!std::isfinite(x) || x > 9e18 || x < -9e18) return EntryCheck::OutOfRange;
  // For example, "1.25" with divisor 10 gives 12.5, stored as 12.
  const int64_t r = static_cast<int64_t>(std::nearbyint(x));  // halfway goes to the even neighbour
  if (r > d.Max || r < d.Min) return EntryCheck::OutOfRange;
  *raw = r;
  return EntryCheck::Ok;
}

void StoreValue(TParamDesc& d, int64_t raw) {
  // The value is cut to its low 32 bits.
  d.Value1 = d.Value2 = d.Value3 = d.Value4 = static_cast<int32_t>(static_cast<uint32_t>(raw));
  ParamSet.ParamSetModified = true;
}

std::vector<RefusedMotorField> ApplyMotorLine(const std::string& line) {
  std::vector<RefusedMotorField> refused;
  const std::vector<std::string> fields = SplitMotorFields(line, Motors.MotorColumnParam.size());
  ParamSet.SelectedMotorName = fields[0];
  // Fields past MotorHeaderCount, or past the fields present, are ignored.
  for (int k = 1; k <= Motors.MotorHeaderCount && k < static_cast<int>(fields.size()); ++k) {
    const std::string& text = fields[static_cast<size_t>(k)];
    if (text.empty()) continue;
    const int32_t param = Motors.MotorColumnParam[static_cast<size_t>(k)];
    if (!FindDescription(param, 0, false)) continue;  // not in this master
    int64_t v;
    // Values outside int32 are refused rather than wrapped.
    if (!StrToIntStrict(text, v) || v < INT32_MIN || v > INT32_MAX) {
      refused.push_back({param, text});
      continue;
    }
    TParamDesc& d = *Descriptions.current();
    d.Value1 = d.Value2 = d.Value3 = d.Value4 = static_cast<int32_t>(v);
  }
  return refused;
}

}  // namespace vesk
