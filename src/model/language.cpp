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
bool isHeader(const std::string& raw) { return raw.size() >= 2 && raw[0] == '{' && raw[1] == '*'; }
}  // namespace

int ReadLanguageNames(const std::string& folder) {
  std::vector<std::string> lines;
  if (!readRaw(folder, lines)) return 0;
  Lang.LanguageNames.fill({});
  int count = 0;
  for (const auto& raw : lines) {
    if (!isHeader(raw)) continue;
    if (count >= kLanguageSlots) break;  // no slot for more languages
    const std::string name = raw.size() >= 4 ? raw.substr(2, raw.size() - 4) : std::string();
    Lang.LanguageNames[count++] = Cp1252ToUtf8(name);
  }
  return count;
}

bool LoadLanguageSection(const std::string& folder, int index) {
  if (index < 0 || index >= kLanguageSlots) return false;
  std::vector<std::string> lines;
  if (!readRaw(folder, lines)) return false;
  const std::string header = "{*" + Utf8ToCp1252(Lang.LanguageNames[index]) + "*}";
  size_t i = 0;
  while (i < lines.size() && lines[i] != header) ++i;
  if (i == lines.size()) return false;
  for (++i; i < lines.size() && !isHeader(lines[i]); ++i) {
    const std::string& raw = lines[i];
    if (raw.empty()) continue;
    const size_t bar = raw.find('|');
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
