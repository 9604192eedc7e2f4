#include "base/paths.h"
#include "param/print_list.h"

#include <algorithm>

#include "base/conv.h"
#include "model/text_file.h"
#include "model/descriptions.h"
#include "base/drive_rules.h"
#include "model/language.h"

namespace vesk {

namespace {

constexpr int kLeft = 100;          // left edge of texts and rules
constexpr int kRuleRightGap = 320;  // rules end this far from the right edge
constexpr int kMainNameWidth = 50;
constexpr int kIndexedNameWidth = 47;

// NUM / DEN rounded to the nearest whole number, halves to the even neighbour (DEN > 0).
int roundHalfEven(int64_t num, int64_t den) {
  int64_t q = num / den, r = num % den;
  if (r < 0) { r += den; --q; }
  if (2 * r > den || (2 * r == den && (q & 1) != 0)) ++q;
  return static_cast<int>(q);
}

// Characters, not bytes: names hold UTF-8 and the columns must line up on paper.
int charCount(const std::string& s) {
  int n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string padRight(const std::string& s, int width) {
  const int extraBytes = static_cast<int>(s.size()) - charCount(s);
  return PadString(s, width + extraBytes, false, " ");
}

bool printable(const TParamDesc& d) {
  return HasFlags(d, kFlagsListed) && (!ParamSet.ChangedOnly || d.Value1 != d.FactoryValue);
}

std::string valueText(const TParamDesc& d) {
  return FormatParameterValue(d, (d.Flags & (kFlagNumeric | kFlagNotEditable)) != 0, d.Value1);
}

// The name of the set's file without its folder, up to its first "."; empty without one.
std::string fileStem(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find('.');
  return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

// Keeps every text of PAGE inside WIDTH: the right column (texts at XR) moves left by what its
// widest text needs, but not left of the texts' left edge; then a text still too long is cut.
void fitTexts(PrintPage& page, const PrintSheet& sheet, int xr) {
  if (!sheet.textWidth) return;
  const auto width = [&](const PrintOp& op) { return sheet.textWidth(op.font, op.text); };
  int need = 0;
  for (const PrintOp& op : page)
    if (!op.rule && op.x == xr) need = std::max(need, width(op));
  const int x = std::max(kLeft, std::min(xr, sheet.pageWidth - need));
  for (PrintOp& op : page) {
    if (op.rule) continue;
    if (op.x == xr) op.x = x;
    if (op.x + width(op) <= sheet.pageWidth) continue;
    std::string text = op.text;
    do {
      // Whole characters go: a UTF-8 sequence is never split.
      while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
      if (!text.empty()) text.pop_back();
      op.text = text + "...";
    } while (!text.empty() && op.x + width(op) > sheet.pageWidth);
  }
}

std::string typeField(const DriveInfo& info, size_t row) { return info.TypeData[row].Caption + " : " + info.TypeDataText(row); }

}  // namespace

std::string PrintNumberText(const std::string& number) {
  std::string s = PadString(number, 3, true, "0");
  if (s.size() < 4) s = " " + s;
  return s.substr(0, 2) + "-" + s.substr(2);
}

std::string PrintRowText(const TParamDesc& d, bool indexed) {
  std::string number = IntToText(d.Number);
  if (indexed) number += "." + IntToText(d.Index);
  std::string row = PrintNumberText(number) + "  " +
                    padRight(d.Name, indexed ? kIndexedNameWidth : kMainNameWidth) +
                    (d.Value1 != d.FactoryValue ? "* " : "  ");
  if ((d.Flags & kFlagNumeric) == 0) row += "[" + PadString(IntToText(d.Value1), 3, true, "0") + "]";
  return row + valueText(d);
}

std::vector<std::string> BuildPrintRows() {
  std::vector<std::string> rows;
  const auto& items = Descriptions.items();
  for (const TParamDesc& d : items)
    if (printable(d) && IsParameterUsable(d.Number, ParamSet.MotorTypeFlag, ParamSet.HydMaster))
      rows.push_back(PrintRowText(d, false));
  const uint16_t indexed = IndexedParameter(ParamSet.HydMaster);
  for (const TParamDesc& d : items)
    if (printable(d) && d.Number == indexed) rows.push_back(PrintRowText(d, true));
  Descriptions.last();
  return rows;
}

int PrintLineHeight(int points, int ppi, int extra) {
  return roundHalfEven(int64_t{points} * ppi, 72) + extra;
}

int PrintFontPoints(PrintFont font) { return font == PrintFont::Title ? 12 : 8; }

PrintHeaderTexts BuildPrintHeader(const DriveInfo& info, int page, const std::string& date, const std::string& decimalSeparator) {
  PrintHeaderTexts h;
  h.title = "----  Kembarune RX745 - " + Texts(35) + "  ----";
  h.fileLine = Texts(269) + fileStem(ParamSet.CurrentFile);
  h.dateLine = Texts(270) + date;
  // Should a number occur twice, the later description counts, as it does for the lists.
  for (const TParamDesc& d : Descriptions.items()) {
    if (d.Number == 110) h.motorType = d.Name + ":  " + valueText(d);
    if (d.Number == 1921) {
      const size_t bracket = d.Name.find('[');
      std::string speed = FormatFixed(d.Value1 / 1000.0, 2, 3);
      const size_t point = speed.find('.');
      if (point != std::string::npos) speed.replace(point, 1, decimalSeparator);
      h.speed = (bracket == std::string::npos ? std::string() : d.Name.substr(0, bracket)) + ":  " + speed + " m/s";
    }
  }
  h.pageLine = Texts(272) + IntToText(page);
  h.baseTitle = Frame.BaseTitle;
  // A new set or one read from the drive, never saved, has no file yet: no path is printed
  // for the name it would be saved under.
  const bool neverSaved = FileNamePart(ParamSet.CurrentFile) == "Noname.RXP" && !FileExists(ParamSet.CurrentFile);
  if (!neverSaved) h.pathLine = Texts(271) + ParamSet.CurrentFile;
  // Type-data rows: device type | serial number, type code | software version,
  // rated power | production date.
  constexpr size_t kRows[3][2] = {{6, 11}, {25, 3}, {5, 22}};
  for (int line = 0; line < 3; ++line)
    for (int col = 0; col < 2; ++col) h.typeData[line][col] = typeField(info, kRows[line][col]);
  return h;
}

std::vector<PrintPage> LayoutPrintout(const DriveInfo& info, const PrintSheet& sheet) {
  const int titleHeight = PrintLineHeight(12, sheet.ppi, 5);
  const int dataHeight = PrintLineHeight(8, sheet.ppi, 8);
  const int rowHeight = PrintLineHeight(8, sheet.ppi, 5);
  const int xr = sheet.pageWidth - 420 - 9 * titleHeight;
  const int ruleWidth = sheet.pageWidth - kRuleRightGap - kLeft;

  std::vector<PrintPage> pages;
  int y = 0;
  auto text = [&](PrintFont font, int x, int top, std::string s) {
    pages.back().push_back({false, font, x, top, 0, std::move(s)});
  };
  auto rule = [&](int top) { pages.back().push_back({true, PrintFont::Rows, kLeft, top, ruleWidth, {}}); };

  auto header = [&](int page) {
    pages.emplace_back();
    const PrintHeaderTexts h = BuildPrintHeader(info, page, sheet.date, sheet.decimalSeparator);
    y = 80;
    text(PrintFont::Title, roundHalfEven(sheet.pageWidth, 4), y, h.title);
    y += titleHeight;
    rule(y + 10);
    y += titleHeight;
    text(PrintFont::Title, kLeft, y, h.fileLine);
    text(PrintFont::Title, xr, y, h.dateLine);
    y += titleHeight;
    rule(y + 12);

    y += dataHeight;
    if (h.motorType) text(PrintFont::Data, kLeft, y, *h.motorType);
    if (h.speed) text(PrintFont::Data, kLeft, y + dataHeight, *h.speed);
    text(PrintFont::Data, xr, y, h.pageLine);
    y += dataHeight;
    text(PrintFont::Data, xr, y, h.baseTitle);
    y += dataHeight;
    text(PrintFont::Data, kLeft, y, h.pathLine);
    y += dataHeight + 10;
    rule(y);
    y += dataHeight;
    for (int line = 0; line < 3; ++line) {
      text(PrintFont::Data, kLeft, y, h.typeData[line][0]);
      text(PrintFont::Data, xr, y, h.typeData[line][1]);
      y += dataHeight + (line == 2 ? 10 : 0);
    }
    rule(y);
    y += dataHeight + 5;
  };
  // A page is fitted once its header and rows are laid out.
  const auto fitPage = [&] { fitTexts(pages.back(), sheet, xr); };

  int page = 1;
  header(page);
  bool pageHasRows = false;
  for (std::string& row : BuildPrintRows()) {
    // A row that would cross the bottom edge starts the next page; a page too short for
    // even one row below its header still takes one, so the printout always ends.
    if (pageHasRows && y + rowHeight > sheet.pageHeight) {
      fitPage();
      header(++page);
      pageHasRows = false;
    }
    text(PrintFont::Rows, kLeft, y, std::move(row));
    y += rowHeight;
    pageHasRows = true;
  }
  fitPage();
  return pages;
}

}  // namespace vesk
