#include "model/language.h"

#include <vector>

#include "base/conv.h"
#include "base/cp1252.h"
#include "model/text_file.h"
#include "base/paths.h"

namespace vesk {

namespace {
bool readRaw(const std::string& folder, std::vector<std::string>& lines) {
  const std::string path = ResolveNoCase(folder, kLanguageFileName);
  if (!FileExists(path)) return false;
  return ReadTextLines(path, lines, {.stopAtCtrlZ = false, .decode = false});
}
// A header line with the blanks an editor may leave around it: "{*Deutsch*} " is the section
// "Deutsch", not "Deutsch*".
std::string trimmedLine(const std::string& raw) {
  const size_t b = raw.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return raw.substr(b, raw.find_last_not_of(" \t") - b + 1);
}
bool isHeader(const std::string& raw) {
  const std::string t = trimmedLine(raw);
  return t.size() >= 2 && t[0] == '{' && t[1] == '*';
}
}  // namespace

int ReadLanguageNames(const std::string& folder) {
  std::vector<std::string> lines;
  if (!readRaw(folder, lines)) return 0;
  Lang.LanguageNames.fill({});
  int count = 0;
  for (const auto& raw : lines) {
    if (!isHeader(raw)) continue;
    if (count >= kLanguageSlots) break;  // no slot for more languages
    const std::string t = trimmedLine(raw);
    const std::string name = t.size() >= 4 ? t.substr(2, t.size() - 4) : std::string();
    Lang.LanguageNames[count++] = Cp1252ToUtf8(name);
  }
  return count;
}

bool LoadLanguageSection(const std::string& folder, int index, LanguageLoad* report) {
  LanguageLoad local;
  LanguageLoad& r = report ? *report : local;
  r = {};
  if (index < 0 || index >= kLanguageSlots) return false;
  std::vector<std::string> lines;
  if (!readRaw(folder, lines)) return false;
  const std::string header = "{*" + Utf8ToCp1252(Lang.LanguageNames[index]) + "*}";
  size_t i = 0;
  while (i < lines.size() && trimmedLine(lines[i]) != header) ++i;
  if (i == lines.size()) return false;
  r.found = true;
  const size_t first = i + 1;
  size_t end = first;
  while (end < lines.size() && !isHeader(lines[end])) ++end;
  for (size_t k = first; k < end; ++k) r.texts += lines[k].find('|') != std::string::npos;
  // A section without a single text would leave every caption as it was, or empty.
  if (r.texts == 0) return false;
  for (i = first; i < end; ++i) {
    const std::string& raw = lines[i];
    if (raw.empty()) continue;
    const size_t bar = raw.find('|');
    if (bar == std::string::npos) r.withoutBar.push_back(static_cast<int>(i + 1));
    const size_t p = bar == std::string::npos ? 0 : bar + 1;  // characters up to and with the "|"
    const int n = StrToIntLoose(raw.substr(0, p));
    if (n < 0 || n >= kTextSlots) continue;  // no slot for such a number
    Lang.Texts[n] = Cp1252ToUtf8(raw.substr(p, kMaxTextLength));
  }
  return true;
}

void FillLanguageTables() {
  auto& io = Lang.IoLabelTexts;
  for (int k = 0; k < 10; ++k) io[k] = Texts(101 + k);
  for (int k = 0; k < 10; ++k) io[10 + k] = Texts(121 + k);
  for (int k = 0; k < 39; ++k) io[20 + k] = Texts(141 + k);
  for (int k = 0; k < 10; ++k) io[59 + k] = Texts(341 + k);
  for (int k = 0; k < 10; ++k) io[69 + k] = Texts(351 + k);
  // The hydraulic status block starts at 360, so text 360 serves the last output and the
  // first status bit alike; the drive's label layout is built around that.
  for (int k = 0; k < 39; ++k) io[79 + k] = Texts(360 + k);
  Lang.ModelTextStd = Texts(316);
  Lang.ModelTextHyd = Texts(317);
}

}  // namespace vesk
