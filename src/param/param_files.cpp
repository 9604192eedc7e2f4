#include "param/param_files.h"

#include <array>

#include "model/conv.h"
#include "model/cp1252.h"
#include "model/descriptions.h"
#include "model/global.h"
#include "model/language.h"
#include "model/text_file.h"
#include "platform/paths.h"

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

uint16_t indexedParameter() { return ParamSet.HydMaster ? 1987 : 1978; }

}  // namespace

std::vector<std::string> ParameterSetFileLines() {
  std::vector<std::string> out = {
      stars(),
      boxed("// Kembarune-Parameterdatei"),
      boxed("// V4.2.138"),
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
  const uint16_t indexed = indexedParameter();
  for (const TParamDesc& d : Descriptions.items()) {
    std::string head = "!" + num(d.Number);
    if (d.Number == indexed) head += "_" + num(d.Index);
    out.push_back(head + ";" + num(d.Value1) + ";" + num(d.Value2) + ";" + num(d.Value3) + ";" + num(d.Value4));
  }
  out.push_back("  ");

  out.push_back("// " + Texts(36));
  for (size_t k = 0; k < TypeData.size(); ++k)
    out.push_back("§" + num(TypePnus[k]) + ";" + TypeData[k].Caption + ";" + TypeData[k].Value);
  out.push_back("  ");

  out.push_back("// " + Texts(53));
  for (int i = 0; i < 10; ++i)
    out.push_back("%" + num(i) + ";" + num(FaultLog[i].Code) + ";" + num(FaultLog[i].Time) + ";" + num(FaultLog[i].Value));
  for (int i = 10; i < 20; ++i) out.push_back("%" + num(i) + ";" + num(FaultLog[i].Code) + ";" + num(FaultLog[i].Time));
  out.push_back("  ");

  out.push_back("// " + Texts(50));
  for (int k = 0; k < 6; ++k) out.push_back("\"" + num(OperPnus[k]) + ";" + Texts(65 + k) + ";" + num(OperatingData[k]));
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
    if (!(d.Flags & kFlagPresent)) continue;
    out.push_back(d.Index == 0 ? "#" + num(d.Number) : "#" + num(d.Number) + ";" + num(d.Index));
    out.push_back(d.Name);
    if (!(d.Flags & kFlagNumeric)) appendChoices(out, d);
    const std::string f = num(d.FactoryValue);
    out.push_back(f + ";" + f + ";" + f + ";" + f + ";" + f);
    out.push_back(num(d.Min));
    out.push_back(num(d.Max));  // the whole limit: a file must load again as it was written
    out.push_back(num(d.Divisor));
    out.push_back(num(d.Flags));
    out.push_back("  ");
  }
  Descriptions.last();  // the walk ends on the last description
  return out;
}

std::vector<std::string> ValueListFileLines() {
  std::vector<std::string> out = {stars(), boxed("// Kembarune-Wertedatei"), boxed("// V4.2.138"), stars(),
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

std::string ParamFileMessage(int code, const std::string& path) {
  return Texts(ParamFileCodeText(code)) + ": " + FileNamePart(path);
}

int ReadParameterSetFile(const std::string& path) {
  std::vector<std::string> raw;
  if (!FileExists(path) || !ReadTextLines(path, raw, {.stopAtCtrlZ = true, .decode = false})) return kFileCannotOpen;
  std::vector<std::string> lines;
  lines.reserve(raw.size());
  for (const auto& l : raw) lines.push_back(Cp1252ToUtf8(l));
  std::array<std::string, 6> f;
  const auto fields = [&](size_t i, size_t limit) { SplitMax6(Cp1252ToUtf8(raw[i].substr(1, limit)), ';', 5, f); };

  // Info text and title. The lines of the info block are the info text's alone: the passes
  // below skip them, so a line of free text never reads as a value, a drive-information row
  // or a motor.
  std::vector<bool> infoLine(lines.size(), false);
  bool info = false;
  size_t titleLine = lines.size();
  std::string title;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.rfind("**", 0) == 0) {
      titleLine = i;
      title = Cp1252ToUtf8(raw[i].substr(2, 1024));
    }
    infoLine[i] = info || l.rfind("&&", 0) == 0;
    if (l.rfind("&&", 0) == 0) {
      info = !info;
    } else if (info) {
      const std::string text = l.rfind(' ', 0) == 0 && looksLikeMarker(l) ? l.substr(1) : l;
      ParamSet.InfoText += text.empty() ? "\r\n" : (ParamSet.InfoText.empty() ? text : "\r\n" + text);
    }
    if (titleLine != lines.size()) break;
  }
  if (titleLine == lines.size()) return kFileNoTitle;
  if (!ReadDescriptionsFromLines(raw, titleLine + 1).ok()) return kFileBadMaster;
  ParamSet.MasterLoaded = true;
  ParamSet.DescriptionTitle = title;

  // One pass per kind of line: the lines outside the info block whose first byte is MARKER.
  const auto pass = [&](unsigned char marker, auto&& apply) {
    for (size_t i = 0; i < raw.size(); ++i)
      if (!infoLine[i] && !raw[i].empty() && static_cast<unsigned char>(raw[i][0]) == marker && !apply(i)) return false;
    return true;
  };
  auto& items = Descriptions.items();
  const bool valuesRead = pass('!', [&](size_t i) {
    fields(i, 255);
    const int32_t n = StrToIntLoose(f[1]);
    if (n < 1 || n > 4095) return false;
    const size_t us = f[1].find('_');
    const bool indexed = us != std::string::npos;
    const int32_t idx = indexed ? StrToIntLoose(f[1].substr(us + 1, 3)) : 0;
    const int32_t v = StrToIntLoose(f[2]);
    for (TParamDesc& d : items) {
      const bool match = d.Number == n && (!indexed || d.Index == idx);
      if (match) d.Value1 = d.Value2 = d.Value3 = d.Value4 = v;
      if (!indexed) {
        if (d.Number == 1920) ParamSet.MaxSpeedValue = d.Value1;
        if (d.Number == 1921 || d.Number == 1922 || d.Number == 1924 || d.Number == 1925) d.Max = ParamSet.MaxSpeedValue;
      }
      if (match) break;
    }
    return true;
  });
  if (!valuesRead) return kFileBadNumber;
  size_t row = 0;
  pass(0xA7, [&](size_t i) {  // type data, in file order; no row for more lines
    if (row >= TypeData.size()) return false;
    SplitMax6(Cp1252ToUtf8(raw[i].substr(1, 1024)), ';', 5, f);
    TypeData[row++] = {StrToIntLoose(f[1]), f[2], f[3]};
    return true;
  });
  pass('%', [&](size_t i) {  // fault logs: an entry number outside the table is skipped
    fields(i, 255);
    const int32_t e = StrToIntLoose(f[1]);
    if (e >= 0 && e < static_cast<int32_t>(FaultLog.size()))
      FaultLog[static_cast<size_t>(e)] = {StrToIntLoose(f[2]), StrToIntLoose(f[3]), StrToIntLoose(f[4])};
    return true;
  });
  pass('"', [&](size_t i) {  // operating data
    fields(i, 255);
    const int32_t n = StrToIntLoose(f[1]);
    if (n >= 1500 && n <= 1505) OperatingData[static_cast<size_t>(n - 1500)] = StrToIntLoose(f[3]);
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

bool ReadValueListFile(const std::string& path, std::vector<std::pair<int32_t, int32_t>>& rows) {
  rows.clear();
  ParamSet.ValueList.fill({});
  std::vector<std::string> lines;
  if (!FileExists(path) || !ReadTextLines(path, lines)) return false;
  std::array<std::string, 6> f;
  for (const std::string& l : lines) {
    if (l.empty() || l[0] != '#') continue;
    if (rows.size() >= ParamSet.ValueList.size()) break;  // no slot for more entries
    SplitMax6(l.substr(1, 255), ';', 5, f);
    const int32_t n = StrToIntLoose(f[1]), v = StrToIntLoose(f[2]);
    ParamSet.ValueList[rows.size()] = {n, v};
    rows.push_back({n, v});
  }
  return true;
}

}  // namespace vesk
