#include "param/param_files.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unistd.h>

#include "base/conv.h"
#include "base/cp1252.h"
#include "model/descriptions.h"
#include "base/drive_rules.h"
#include "model/global.h"
#include "model/language.h"
#include "model/text_file.h"
#include "base/paths.h"
#include "program_version.h"

namespace vesk {

namespace {

constexpr int kHeaderWidth = 98;  // text and blanks before the closing "//"

std::string stars() { return "//" + std::string(96, '*') + "//"; }
// TEXT, blanks up to column 98 (counted in the file's one-byte characters), then "//".
std::string boxed(const std::string& text) {
  const size_t chars = Utf8ToCp1252(text).size();
  return text + std::string(chars < kHeaderWidth ? kHeaderWidth - chars : 0, ' ') + "//";
}
std::string num(int64_t v) { return std::to_string(v); }

// An info line that would read as a block marker ("&&") or as the title ("**"), after any
// leading blanks, is written with one more blank in front; the reader takes that blank away.
bool looksLikeMarker(const std::string& line) {
  const size_t text = line.find_first_not_of(' ');
  return text != std::string::npos && (line.compare(text, 2, "&&") == 0 || line.compare(text, 2, "**") == 0);
}

void appendInfo(std::vector<std::string>& out, const std::string& info) {
  // The info text is written as one piece: its own line breaks make it several lines.
  std::string cur;
  const auto flush = [&] {
    out.push_back(looksLikeMarker(cur) ? " " + cur : cur);
    cur.clear();
  };
  for (size_t i = 0; i < info.size(); ++i) {
    if (info[i] == '\r' && i + 1 < info.size() && info[i + 1] == '\n') continue;
    if (info[i] == '\n' || info[i] == '\r') flush();
    else cur += info[i];
  }
  flush();
}

// The choice lines of a description: one per raw value from Min to Max, from its own texts
// only. Running on into the next descriptions' texts would give this parameter their texts
// once the file is loaded again.
void appendChoices(std::vector<std::string>& out, const TParamDesc& d) {
  for (size_t k = 0; k < d.Choices.size() && d.Min + static_cast<int64_t>(k) <= d.Max; ++k)
    out.push_back("@" + d.Choices[k].Text);
}

}  // namespace

std::vector<std::string> ParameterSetFileLines(const DriveInfo& info, FoundItems* leftOut) {
  std::vector<std::string> out = {
      stars(),
      boxed("// Kembarune-Parameterdatei"),
      boxed("// V" VESK_PROGRAM_VERSION),
      stars(),
      boxed("// Aufbau"),
      boxed("// &Zuerst die vom Benutzer angelegte Info"),
      boxed("//"),
      boxed("// Dann die aktuellen Parameter"),
      boxed("//   !Nr;Wert1;Wert2;Wert3;Wert4"),
      boxed("//   !Nr_Idx;Wert1;Wert2;Wert3;Wert4"),
      boxed("//"),
      boxed("// Dann folgen die Umrichtertypdaten"),
      boxed("//   §Nr;Name;Wert"),
      boxed("//"),
      boxed("// Dann folgt der Fehlerspeicher"),
      boxed("//   %Nr;Code;Zeit;Wert -> Nr > 100 sind Kembarune Fehler bei denen kein Wert enthalten ist"),
      boxed("//"),
      boxed("// Anschließend folgen die Betriebdaten"),
      boxed("//   \"Nr;Name;Wert"),
      boxed("//"),
      boxed("// Anschließend folgt der ausgewählte Motor aus der Datenbank"),
      boxed("//   &Motorname"),
      boxed("//"),
      boxed("// Zum Abschluß ist die Mastervorlage noch enthalten"),
      stars(),
  };
  out.push_back("&&");
  appendInfo(out, ParamSet.InfoText);
  out.push_back("&&");

  out.push_back("// " + Texts(35));
  const uint16_t indexed = IndexedParameter(ParamSet.HydMaster);
  // A description of number 0 (its master gave a number outside 1 to 4095) would be written
  // as a line that the reader refuses: the whole file would be lost.
  const auto writable = [](const TParamDesc& d) { return d.Number != 0; };
  // The reader gives the k-th values line of a number to the k-th description of that number
  // in the file's master block. A description that is not present has no record there: where
  // a present one shares its number, its line would take that one's place.
  std::vector<bool> presentNumber(4096, false);
  for (const TParamDesc& d : Descriptions.items())
    if ((d.Flags & kFlagPresent) && d.Number < presentNumber.size()) presentNumber[d.Number] = true;
  for (const TParamDesc& d : Descriptions.items()) {
    if (!writable(d)) {
      if (leftOut) leftOut->add(d.Name);
      continue;
    }
    if (!(d.Flags & kFlagPresent) && d.Number != indexed && presentNumber[d.Number]) continue;
    std::string head = "!" + num(d.Number);
    if (d.Number == indexed) head += "_" + num(d.Index);
    out.push_back(head + ";" + num(d.Value1) + ";" + num(d.Value2) + ";" + num(d.Value3) + ";" + num(d.Value4));
  }
  out.push_back("  ");

  // A semicolon in a caption or name between two fields would move the value after it: the
  // value would read back as part of the text.
  out.push_back("// " + Texts(36));
  for (size_t k = 0; k < info.TypeData.size(); ++k)
    out.push_back("§" + num(TypePnus[k]) + ";" + ReplaceChar(info.TypeData[k].Caption, ';', ',') + ";" + info.TypeData[k].Value);
  out.push_back("  ");

  out.push_back("// " + Texts(53));
  for (int i = 0; i < 10; ++i)
    out.push_back("%" + num(i) + ";" + num(info.FaultLog[i].Code) + ";" + num(info.FaultLog[i].Time) + ";" + num(info.FaultLog[i].Value));
  for (int i = 10; i < 20; ++i) out.push_back("%" + num(i) + ";" + num(info.FaultLog[i].Code) + ";" + num(info.FaultLog[i].Time));
  out.push_back("  ");

  out.push_back("// " + Texts(50));
  for (int k = 0; k < 6; ++k) out.push_back("\"" + num(OperPnus[k]) + ";" + ReplaceChar(Texts(65 + k), ';', ',') + ";" + num(info.OperatingData[k]));
  out.push_back("  ");

  if (!ParamSet.SelectedMotorName.empty()) {
    out.push_back("// " + Texts(116));
    out.push_back("&" + ParamSet.SelectedMotorName);
    out.push_back("  ");
  }

  out.push_back("// Ab hier Masterdefinition");
  out.push_back("**" + ParamSet.DescriptionTitle);
  for (const char* l : {"//", "// 1.Wert Bezeichung und Softwareversion", "// #Parameternummer;Index",
                        "// $Parametername", "// @Optionstexte", "// Defaultwert", "// Min-Grenze",
                        "// Max-Grenze", "// Konvertierindex", "//             gesetzt          / nicht gesetzt",
                        "// Flags   1 - Vorhanden        / Nicht vorhanden", "// Flags   2 - Sichtbar         / Unsichtbar",
                        "// Flags   4 - Read_Write       / Read only", "// Flags   8 - Numerisch        / Text",
                        "// Flags  16 - signed           / unsigend", "// Flags  32 - Nicht editierbar / editierbar",
                        "// Flags  64 - Einmal Parameter / 4 Datensätze", "// Flags 128 - Standard         / Visible String"})
    out.push_back(l);
  out.push_back("  ");
  for (const TParamDesc& d : Descriptions.items()) {
    if (!(d.Flags & kFlagPresent) || !writable(d)) continue;
    out.push_back(d.Index == 0 ? "#" + num(d.Number) : "#" + num(d.Number) + ";" + num(d.Index));
    out.push_back(d.Name);
    if (!(d.Flags & kFlagNumeric)) appendChoices(out, d);
    const std::string f = num(d.FactoryValue);
    out.push_back(f + ";" + f + ";" + f + ";" + f + ";" + f);
    out.push_back(num(d.Min));
    // The whole limit: a file must load again as it was written. A speed limit that followed
    // 1920 down to its minimum is no maximum the reader takes; the values section sets it
    // again on loading, so any maximum above the minimum serves.
    out.push_back(num(d.Max > d.Min ? d.Max : d.Min + 1));
    out.push_back(num(d.Divisor));
    out.push_back(num(d.Flags));
    out.push_back("  ");
  }
  Descriptions.last();  // the walk ends on the last description
  return out;
}

std::vector<std::string> ValueListFileLines() {
  std::vector<std::string> out = {stars(), boxed("// Kembarune-Wertedatei"), boxed("// V" VESK_PROGRAM_VERSION), stars(),
                                  boxed("// Aufbau"), "// Die Parameter, Wert" + std::string(67, ' ') + "//",
                                  "//   #Nr;Wert1" + std::string(66, ' ') + "//"};
  for (const TValueEntry& e : ParamSet.ValueList)
    if (e.Number != 0) out.push_back("#" + num(e.Number) + ";" + num(e.Value));
  out.push_back("  ");
  return out;
}

int ParamFileCodeText(int code) {
  for (const ParamFileFailure& f : kParamFileFailures)
    if (f.code == code) return f.text;
  return 0;
}

std::string ParamFileMessage(int code, const std::string& path, const std::string& detail) {
  return Texts(ParamFileCodeText(code)) + ": " + FileNamePart(path) + (detail.empty() ? "" : "\r" + detail);
}

std::string LoadNotesText(const FileLoadReport& r) {
  std::string notes;
  const auto add = [&](int text, const std::string& what) { notes += "\r" + Texts(text) + ": " + what; };
  if (r.outsideLimits.count) add(529, r.outsideLimits.text());
  if (r.missingFromMaster.count) add(530, r.missingFromMaster.text());
  if (r.unnumbered.count) add(534, r.unnumbered.text());
  if (!r.cutAfter.empty()) add(531, r.cutAfter);
  if (!r.cutRecord.empty()) add(706, r.cutRecord);
  if (r.droppedEntries) add(532, std::to_string(r.droppedEntries));
  if (r.notFitting.count) add(582, r.notFitting.text());
  if (r.notNumbers.count) add(591, r.notNumbers.text());
  if (r.unsavable.count) add(583, r.unsavable.text());
  if (r.unmapped) add(584, std::to_string(r.unmapped));
  if (r.notCp1252) notes += "\r" + Texts(533);
  if (r.nulBytes) add(711, std::to_string(r.nulBytes));
  return notes.empty() ? notes : Texts(528) + notes;
}

namespace {

std::string paramText(const TParamDesc& d) {
  return d.Index == 0 ? num(d.Number) : num(d.Number) + "." + num(d.Index);
}

// A file that is not there needs no reason beside the message; one that is there says why
// it was not read (its kind, its size, the system's answer).
int cannotRead(const std::string& path, FileLoadReport& rep) {
  if (!FileExists(path) && ::access(path.c_str(), F_OK) != 0) rep.detail.clear();
  return kFileCannotOpen;
}

// The values pass's bookkeeping of parameter 1920 and the speed limits it sets. A values
// line without an index walks the description list from its start to its match (to the end
// when nothing matches): 1920 sets MaxSpeedValue from its data set 1, and 1921, 1922, 1924
// and 1925 take MaxSpeedValue as their maximum. Walking the list for every line costs the
// square of the file; this keeps, for each walk, only how far it reached, and works out at
// the end what the walks left behind, with the same outcome.
class SpeedWalks {
 public:
  explicit SpeedWalks(const std::vector<TParamDesc>& items) : reach_(items.size(), -1) {
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].Number == kPnuMaxSpeed) {
        speedPositions_.push_back(i);
        history_.push_back({{0, items[i].Value1}});
      }
  }
  // Data set 1 of the description at POS is about to become V (before the line's walk).
  void valueSet(size_t pos, int32_t v) {
    const auto it = std::lower_bound(speedPositions_.begin(), speedPositions_.end(), pos);
    if (it != speedPositions_.end() && *it == pos) history_[static_cast<size_t>(it - speedPositions_.begin())].push_back({walks_, v});
  }
  // A walk over the descriptions up to and with LAST.
  void walk(size_t last) {
    msvBefore_.push_back(ParamSet.MaxSpeedValue);
    if (const int k = last1920(last); k >= 0) ParamSet.MaxSpeedValue = valueAt(static_cast<size_t>(k), walks_);
    reach_[last] = static_cast<int64_t>(walks_++);
  }
  // Sets the maxima the walks left behind.
  void finish(std::vector<TParamDesc>& items) {
    int64_t lastWalk = -1;  // the latest walk that reached position i
    for (size_t i = items.size(); i-- > 0;) {
      lastWalk = std::max(lastWalk, reach_[i]);
      TParamDesc& d = items[i];
      if (lastWalk < 0 || !IsSpeedLimited(d.Number)) continue;
      const auto j = static_cast<size_t>(lastWalk);
      const int k = i == 0 ? -1 : last1920(i - 1);
      d.Max = k >= 0 ? valueAt(static_cast<size_t>(k), j) : msvBefore_[j];
    }
  }

 private:
  // The position in speedPositions_ of the last 1920 at or before POS; -1 when none.
  int last1920(size_t pos) const {
    const auto it = std::upper_bound(speedPositions_.begin(), speedPositions_.end(), pos);
    return static_cast<int>(it - speedPositions_.begin()) - 1;
  }
  // Data set 1 of the K-th 1920 as walk J saw it.
  int32_t valueAt(size_t k, size_t j) const {
    const auto& h = history_[k];
    const auto it = std::upper_bound(h.begin(), h.end(), j, [](size_t w, const auto& e) { return w < e.first; });
    return std::prev(it)->second;
  }

  std::vector<size_t> speedPositions_;                           // positions of 1920 in the list
  std::vector<std::vector<std::pair<size_t, int32_t>>> history_;  // per 1920: (walks before, value)
  std::vector<int64_t> reach_;                                    // per position: latest walk ending there
  std::vector<int32_t> msvBefore_;                                // per walk: MaxSpeedValue before it
  size_t walks_ = 0;
};

}  // namespace

int ReadParameterSetFile(const std::string& path, DriveInfo& drive, FileLoadReport* report) {
  FileLoadReport local;
  FileLoadReport& rep = report ? *report : local;
  rep = {};
  TextLines raw;
  if (!raw.read(path, true, &rep.detail)) return cannotRead(path, rep);
  rep.notCp1252 = !LooksLikeCp1252(raw.bytes());
  rep.nulBytes = NulBytes(raw.bytes());
  std::array<std::string, 6> f;
  const auto fields = [&](size_t i, size_t limit) { SplitMax6(Cp1252ToUtf8(std::string(raw[i].substr(1, limit))), ';', 5, f); };
  const auto startsWith = [&](size_t i, std::string_view p) { return raw[i].substr(0, p.size()) == p; };

  // Info text and title. The lines of the info block are the info text's alone: the passes
  // below skip them, so a line of free text never reads as a value, a drive-information row
  // or a motor. The lines are joined with line breaks, so the text reads back as written.
  std::vector<bool> infoLine(raw.size(), false);
  std::vector<std::string> info;
  bool open = false;
  size_t titleLine = raw.size();
  for (size_t i = 0; i < raw.size() && titleLine == raw.size(); ++i) {
    if (startsWith(i, "**")) {
      titleLine = i;
      break;
    }
    infoLine[i] = open || startsWith(i, "&&");
    if (startsWith(i, "&&")) {
      open = !open;
    } else if (open) {
      const std::string l = Cp1252ToUtf8(std::string(raw[i]));
      info.push_back(l.rfind(' ', 0) == 0 && looksLikeMarker(l) ? l.substr(1) : l);
    }
  }
  if (titleLine == raw.size()) return kFileNoTitle;
  // An info block left open would swallow the values section: the set would load with
  // factory values and nothing said.
  if (open) return kFileInfoNotClosed;
  for (size_t k = 0; k < info.size(); ++k) ParamSet.InfoText += (k ? "\r\n" : "") + info[k];
  const std::string title = Cp1252ToUtf8(std::string(raw[titleLine].substr(2, 1024)));
  const DescriptionReadResult master = ReadDescriptionsFromLines(raw, titleLine + 1);
  if (!master.ok()) return kFileBadMaster;
  rep.unnumbered = master.badNumbers;
  rep.notFitting = master.notFitting;
  rep.unmapped = raw.unmapped();
  auto& items = Descriptions.items();
  // A set without a single parameter cannot be shown, edited, sent or printed.
  if (items.empty()) return kFileNoParameters;
  if (!master.lastRecordClosed && !items.empty()) rep.cutAfter = paramText(items.back());
  rep.cutRecord = master.cutRecord;
  ParamSet.MasterLoaded = true;
  ParamSet.DescriptionTitle = title;

  // One pass per kind of line: the lines outside the info block whose first byte is MARKER,
  // before the title. The master below the title is read as a master only: a parameter name
  // such as "%-Wert" or "&Motor" is no fault-log entry and no motor.
  const auto pass = [&](unsigned char marker, auto&& apply) {
    for (size_t i = 0; i < titleLine; ++i)
      if (!infoLine[i] && !raw[i].empty() && static_cast<unsigned char>(raw[i][0]) == marker && !apply(i)) return false;
    return true;
  };
  // The descriptions of each number in list order, and the first of each number and index.
  // A master may list a number twice: the writer gives each description its own values line
  // in list order, so the k-th line of a number goes to its k-th description; lines beyond
  // them go to the first, as in files that hold one line a number.
  std::vector<std::vector<size_t>> byNumber(4096);
  std::vector<size_t> linesOfNumber(4096, 0);
  std::unordered_map<uint32_t, size_t> byNumberIndex;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].Number < byNumber.size()) byNumber[items[i].Number].push_back(i);
    byNumberIndex.try_emplace(uint32_t{items[i].Number} << 16 | items[i].Index, i);
  }
  SpeedWalks walks(items);
  const bool valuesRead = pass('!', [&](size_t i) {
    fields(i, 255);
    bool fits;
    const int32_t n = StrToIntLoose(f[1], &fits);
    if (!fits || !IsParameterNumber(n)) return false;
    const size_t us = f[1].find('_');
    const bool indexed = us != std::string::npos;
    const int32_t idx = indexed ? StrToIntLoose(f[1].substr(us + 1, 3)) : 0;
    int64_t match = -1;
    if (!indexed) {
      const std::vector<size_t>& same = byNumber[static_cast<size_t>(n)];
      size_t& k = linesOfNumber[static_cast<size_t>(n)];
      if (!same.empty()) match = static_cast<int64_t>(k < same.size() ? same[k++] : same.front());
    } else if (idx >= 0 && idx <= 0xFFFF) {
      const auto it = byNumberIndex.find(static_cast<uint32_t>(n) << 16 | static_cast<uint32_t>(idx));
      if (it != byNumberIndex.end()) match = static_cast<int64_t>(it->second);
    }
    bool isNumber;
    const int32_t v = StrToIntLoose(f[2], &fits, &isNumber);
    const std::string which = indexed ? num(n) + "." + num(idx) : num(n);
    if (match >= 0 && !fits) {
      // A value beyond 32 bits is not loaded: the description keeps its factory value.
      rep.notFitting.add(which);
    } else if (match >= 0) {
      if (!isNumber) rep.notNumbers.add(which);
      walks.valueSet(static_cast<size_t>(match), v);
      TParamDesc& d = items[static_cast<size_t>(match)];
      d.Value1 = d.Value2 = d.Value3 = d.Value4 = v;
    } else {
      rep.missingFromMaster.add(indexed ? num(n) + "." + num(idx) : num(n));
    }
    if (!indexed && !items.empty()) walks.walk(match >= 0 ? static_cast<size_t>(match) : items.size() - 1);
    return true;
  });
  if (!valuesRead) return kFileBadNumber;
  walks.finish(items);
  for (const TParamDesc& d : items)
    if ((d.Flags & kFlagPresent) && d.Number != 0 && (LimitValue(d, d.Value1) < d.Min || LimitValue(d, d.Value1) > d.Max))
      rep.outsideLimits.add(paramText(d));

  size_t row = 0;
  pass(0xA7, [&](size_t i) {  // type data, in file order; no row for more lines
    if (row >= drive.TypeData.size()) return false;
    // The value is the rest of the line after number and caption: a text from the drive may
    // hold a semicolon.
    const std::string l = Cp1252ToUtf8(std::string(raw[i].substr(1)));
    SplitMax6(l, ';', 5, f);
    const size_t value = f[1].size() + f[2].size() + 2;
    drive.TypeData[row++] = {StrToIntLoose(f[1]), f[2], value <= l.size() ? l.substr(value) : std::string()};
    return true;
  });
  // A drive-information number beyond 32 bits reads as 0 and is said.
  const auto fitting = [&](const std::string& text, const std::string& where) {
    bool fits;
    const int32_t v = StrToIntLoose(text, &fits);
    if (!fits) rep.notFitting.add(where);
    return fits ? v : 0;
  };
  pass('%', [&](size_t i) {  // fault logs: an entry number outside the table is skipped
    fields(i, 255);
    const int32_t e = StrToIntLoose(f[1]);
    if (e >= 0 && e < static_cast<int32_t>(drive.FaultLog.size())) {
      const std::string where = "%" + num(e);
      drive.FaultLog[static_cast<size_t>(e)] = {fitting(f[2], where), fitting(f[3], where), fitting(f[4], where)};
    }
    return true;
  });
  pass('"', [&](size_t i) {  // operating data; the whole line, as a long name must not cut the value
    fields(i, std::string::npos);
    const int32_t n = StrToIntLoose(f[1]);
    if (n >= 1500 && n <= 1505) {
      drive.OperatingData[static_cast<size_t>(n - 1500)] = fitting(f[3], num(n));
      drive.OperatingNotRead[static_cast<size_t>(n - 1500)] = false;
    }
    return true;
  });
  pass('&', [&](size_t i) {  // motor: the last line wins
    if (raw[i].size() < 2 || raw[i][1] != '&') {
      fields(i, 255);
      ParamSet.SelectedMotorName = f[1];
    }
    return true;
  });
  return kFileOk;
}

bool ReadValueListFile(const std::string& path, std::vector<std::pair<int32_t, int32_t>>& rows,
                       FileLoadReport* report) {
  FileLoadReport local;
  FileLoadReport& rep = report ? *report : local;
  rep = {};
  rows.clear();
  ParamSet.ValueList.fill({});
  TextLines lines;
  if (!lines.read(path, true, &rep.detail)) {
    cannotRead(path, rep);
    return false;
  }
  rep.notCp1252 = !LooksLikeCp1252(lines.bytes());
  rep.nulBytes = NulBytes(lines.bytes());
  rep.unmapped = lines.unmapped();
  std::array<std::string, 6> f;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view l = lines[i];
    if (l.empty() || l[0] != '#') continue;
    if (rows.size() >= ParamSet.ValueList.size()) {  // no slot for more entries
      ++rep.droppedEntries;
      continue;
    }
    SplitMax6(Cp1252ToUtf8(std::string(l.substr(1, 255))), ';', 5, f);
    bool numberFits, valueFits, valueIsNumber;
    const int32_t n = StrToIntLoose(f[1], &numberFits), v = StrToIntLoose(f[2], &valueFits, &valueIsNumber);
    // An entry whose number or value does not fit 32 bits has no true value to keep.
    if (!numberFits || !valueFits) {
      rep.notFitting.add(f[1]);
      continue;
    }
    // A number no telegram can carry would be written into another parameter: left out.
    if (n != 0 && !IsParameterNumber(n)) {
      rep.unnumbered.add(f[1]);
      continue;
    }
    // Number 0 (or no number) marks a free slot: the entry is shown but a save leaves it out.
    if (n == 0) rep.unsavable.add("#" + f[1] + ";" + f[2]);
    else if (!valueIsNumber) rep.notNumbers.add(f[1]);
    ParamSet.ValueList[rows.size()] = {n, v};
    rows.push_back({n, v});
  }
  return true;
}

}  // namespace vesk
