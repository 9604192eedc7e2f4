// The printed parameter list: the texts of its header and rows and where they go on the
// sheet, in printer pixels. Plain logic; the window only draws what it lays out here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/global.h"

namespace vesk {

// The printout's group form of a parameter number: "1920" -> "19-20", "110" -> " 1-10",
// "5" -> " 0-05", "1978.2" -> "19-78.2".
std::string PrintNumberText(const std::string& number);

// One row of the list. INDEXED rows carry number and index and a shorter name column.
std::string PrintRowText(const TParamDesc& d, bool indexed);

// The rows in print order: the main list's selection, then the nodes of the model's indexed
// parameter. Leaves the description cursor on the last description.
std::vector<std::string> BuildPrintRows();

// Height of a line in printer pixels for a font of POINTS at PPI, plus EXTRA pixels.
int PrintLineHeight(int points, int ppi, int extra);

// The texts of a page header; the key-parameter lines are absent when the set lacks them.
struct PrintHeaderTexts {
  std::string title;
  std::string fileLine;
  std::string dateLine;
  std::optional<std::string> motorType;  // parameter 110
  std::optional<std::string> speed;      // parameter 1921
  std::string pageLine;
  std::string baseTitle;
  std::string pathLine;
  std::string typeData[3][2];            // three lines, left and right column
};

// DATE is today in the user's short form; DECIMALSEPARATOR is the user's decimal point.
PrintHeaderTexts BuildPrintHeader(const DriveInfo& info, int page, const std::string& date, const std::string& decimalSeparator);

enum class PrintFont { Title, Data, Rows };  // Arial 12 pt, Arial 8 pt, Courier New 8 pt
int PrintFontPoints(PrintFont font);

// What a printout is drawn on and with.
struct PrintSheet {
  int pageWidth = 0;   // printable width, printer pixels
  int pageHeight = 0;  // printable height, printer pixels
  int ppi = 0;         // printer resolution
  std::string date;
  std::string decimalSeparator = ".";
  // The width of TEXT in printer pixels in the font; without it texts are placed as given.
  std::function<int(PrintFont font, const std::string& text)> textWidth;
};


// One drawing step: a text with its top-left corner at (x, y), or a rule: a bar of width
// `width` and two pixels high with its top-left corner at (x, y).
struct PrintOp {
  bool rule = false;
  PrintFont font = PrintFont::Rows;
  int x = 0;
  int y = 0;
  int width = 0;
  std::string text;
};
using PrintPage = std::vector<PrintOp>;

// Lays out the whole printout. Rows that do not fit below the header go on to further pages,
// each with its own header and page number. With the sheet's text widths every text ends
// inside the printable width: the header's right column moves left as far as its longest
// text needs, and a text longer than the room left is cut with "...".
std::vector<PrintPage> LayoutPrintout(const DriveInfo& info, const PrintSheet& sheet);

}  // namespace vesk
