#include "param/param_files.h"

#include <array>

#include "model/conv.h"
#include "model/cp1252.h"
#include "model/descriptions.h"
#include "model/global.h"
#include "model/language.h"
#include "model/text_file.h"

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

void appendInfo(std::vector<std::string>& out, const std::string& info) {
  // The info text is written as one piece: its own line breaks make it several lines.
  std::string cur;
  for (size_t i = 0; i < info.size(); ++i) {
    if (info[i] == '\r' && i + 1 < info.size() && info[i + 1] == '\n') continue;
    if (info[i] == '\n' || info[i] == '\r') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += info[i];
    }
  }
  out.push_back(cur);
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
    if (!(d.Flags & kFlagNumeric)) {
      // A description writes its own choices only, one per value from Min to Max.
      for (size_t k = 0; k < d.Choices.size() && d.Min + static_cast<int64_t>(k) <= d.Max; ++k)
        out.push_back("@" + d.Choices[k].Text);
    }
    const std::string f = num(d.FactoryValue);
    out.push_back(f + ";" + f + ";" + f + ";" + f + ";" + f);
    out.push_back(num(d.Min));
    out.push_back(num(d.Max));  // the whole limit: a file must load again as it was written
    out.push_back(num(d.Divisor));
    out.push_back(num(d.Flags));
    out.push_back("  ");
  }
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
  switch (code) {
    case kFileCannotOpen: return 181;
    case kFileNoTitle: return 182;
    case kFileBadMaster: return 183;
    case kFileBadNumber: return 188;
    default: return 0;
  }
}

int ReadParameterSetFile(const std::string& path) {
  std::vector<std::string> raw;
  if (!FileExists(path) || !ReadTextLines(path, raw, {.stopAtCtrlZ = true, .decode = false})) return kFileCannotOpen;
  std::vector<std::string> lines;
  lines.reserve(raw.size());
  for (const auto& l : raw) lines.push_back(Cp1252ToUtf8(l));
  std::array<std::string, 6> f;
  const auto fields = [&](const std::string& line, size_t limit) {
    SplitMax6(Cp1252ToUtf8(Utf8ToCp1252(line).substr(1, limit)), ';', 5, f);
  };

  // Info text and title.
  bool info = false;
  size_t titleLine = lines.size();
  std::string title;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.rfind("**", 0) == 0) {
      titleLine = i;
      title = Cp1252ToUtf8(raw[i].substr(2, 1024));
    }
    if (l.rfind("&&", 0) == 0) info = !info;
    else if (info) ParamSet.InfoText += l.empty() ? "\r\n" : (ParamSet.InfoText.empty() ? l : "\r\n" + l);
    if (titleLine != lines.size()) break;
  }
  if (titleLine == lines.size()) return kFileNoTitle;
  if (!ReadDescriptionsFromLines(raw, titleLine + 1).ok()) return kFileBadMaster;
  ParamSet.MasterLoaded = true;
  ParamSet.DescriptionTitle = title;

  auto& items = Descriptions.items();
  for (const std::string& l : lines) {  // values
    if (l.empty() || l[0] != '!') continue;
    fields(l, 255);
    const int32_t n = StrToIntLoose(f[1]);
    if (n < 1 || n > 4095) return kFileBadNumber;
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
  }
  size_t row = 0;
  for (size_t i = 0; i < lines.size(); ++i) {  // type data
    if (raw[i].empty() || static_cast<unsigned char>(raw[i][0]) != 0xA7) continue;
    if (row >= TypeData.size()) break;  // no row for more lines
    SplitMax6(Cp1252ToUtf8(raw[i].substr(1, 1024)), ';', 5, f);
    TypeData[row++] = {StrToIntLoose(f[1]), f[2], f[3]};
  }
  for (const std::string& l : lines) {  // fault logs
    if (l.empty() || l[0] != '%') continue;
    fields(l, 255);
    const int32_t i = StrToIntLoose(f[1]);
    if (i < 0 || i >= static_cast<int32_t>(FaultLog.size())) continue;
    FaultLog[static_cast<size_t>(i)] = {StrToIntLoose(f[2]), StrToIntLoose(f[3]), StrToIntLoose(f[4])};
  }
  for (const std::string& l : lines) {  // operating data
    if (l.empty() || l[0] != '"') continue;
    fields(l, 255);
    const int32_t n = StrToIntLoose(f[1]);
    if (n >= 1500 && n <= 1505) OperatingData[static_cast<size_t>(n - 1500)] = StrToIntLoose(f[3]);
  }
  for (const std::string& l : lines) {  // motor
    if (l.size() >= 1 && l[0] == '&' && (l.size() < 2 || l[1] != '&')) {
      fields(l, 255);
      ParamSet.SelectedMotorName = f[1];
    }
  }
  return kFileOk;
}

std::vector<std::pair<int32_t, int32_t>> ReadValueListFile(const std::string& path) {
  std::vector<std::pair<int32_t, int32_t>> rows;
  ParamSet.ValueList.fill({});
  std::vector<std::string> lines;
  if (!ReadTextLines(path, lines)) return rows;
  std::array<std::string, 6> f;
  for (const std::string& l : lines) {
    if (l.empty() || l[0] != '#') continue;
    if (rows.size() >= ParamSet.ValueList.size()) break;  // no slot for more entries
    SplitMax6(l.substr(1, 255), ';', 5, f);
    const int32_t n = StrToIntLoose(f[1]), v = StrToIntLoose(f[2]);
    ParamSet.ValueList[rows.size()] = {n, v};
    rows.push_back({n, v});
  }
  return rows;
}

}  // namespace vesk
