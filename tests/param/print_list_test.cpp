#include <gtest/gtest.h>

#include "drive/reset.h"
#include "model/descriptions.h"
#include "model/global.h"
#include "model/language.h"
#include "param/print_list.h"

namespace vesk {
namespace {

TParamDesc desc(uint16_t number, const std::string& name, int32_t value, int32_t factory, uint8_t flags,
                uint16_t index = 0) {
  TParamDesc d;
  d.Number = number;
  d.Index = index;
  d.Name = name;
  d.Value1 = d.Value2 = d.Value3 = d.Value4 = value;
  d.FactoryValue = factory;
  d.Max = 100000;
  d.Flags = flags;
  return d;
}

TParamDesc choice(uint16_t number, const std::string& name, int32_t value, int32_t factory, uint8_t flags,
                  int64_t min, std::vector<std::string> texts) {
  TParamDesc d = desc(number, name, value, factory, flags);
  d.Min = min;
  for (auto& t : texts) d.Choices.push_back({t});
  return d;
}

std::string blanks(size_t n) { return std::string(n, ' '); }

class PrintListTest : public ::testing::Test {
 protected:
  DriveInfo drive;  // what a drive told, read or loaded
  void SetUp() override {
    ResetGlobals();
    drive = DriveInfo();  // as a new run of the program has it
    Lang.Texts[35] = "Parameter list";
    Lang.Texts[269] = "File: ";
    Lang.Texts[270] = "Date: ";
    Lang.Texts[271] = "Path: ";
    Lang.Texts[272] = "Page: ";
    Frame.BaseTitle = kBaseTitle;
    ParamSet.CurrentFile = "/home/u/sets/lift.a.RXP";
  }
  void TearDown() override { ResetGlobals(); }
  void add(const TParamDesc& d) { Descriptions.append(d); }
};

TEST_F(PrintListTest, NumberColumnTakesTheGroupForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"1920", "19-20"}, {"110", " 1-10"}, {"5", " 0-05"}, {"12", " 0-12"},
      {"1978.2", "19-78.2"}, {"1987.10", "19-87.10"}, {"3209", "32-09"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(PrintNumberText(in), out) << in;
}

TEST_F(PrintListTest, LineHeightRoundsHalvesToEven) {
  struct Case { int points, ppi, extra, height; };
  const Case cases[] = {
      {12, 600, 5, 105}, {8, 600, 5, 72}, {8, 300, 8, 41}, {8, 1200, 5, 138},
      {12, 3, 0, 0},     // 0.5 -> 0
      {12, 9, 0, 2},     // 1.5 -> 2
      {12, 15, 0, 2},    // 2.5 -> 2
  };
  for (const Case& c : cases)
    EXPECT_EQ(PrintLineHeight(c.points, c.ppi, c.extra), c.height) << c.points << " pt at " << c.ppi;
}

TEST_F(PrintListTest, RowTexts) {
  const std::string longName(60, 'L');
  struct Case { TParamDesc d; bool indexed; std::string row; };
  const Case cases[] = {
      // Text parameter: the raw value in brackets directly before its choice text.
      {choice(110, "Motortyp", 7, 6, 7, 6, {"Asynchron", "Synchron"}), false,
       " 1-10  Motortyp" + blanks(42) + "* [007]Synchron"},
      // Numeric parameter: no brackets, scaled by its divisor.
      {[] { auto d = desc(300, "Beschleunigung", 125, 125, 15); d.Divisor = 10; return d; }(), false,
       " 3-00  Beschleunigung" + blanks(36) + "  12.5"},
      // Text parameter shown by number (bit 32) still carries the brackets.
      {choice(1950, "Modus", 1, 1, 39, 0, {"A", "B"}), false, "19-50  Modus" + blanks(45) + "  [001]1"},
      // Names are padded by characters, not bytes; a long name is not cut.
      {desc(1912, "Aufhängung", 2, 1, 15), false, "19-12  Aufhängung" + blanks(40) + "* 2"},
      {desc(1913, longName, 2, 2, 15), false, "19-13  " + longName + "  2"},
      // Nodes of the indexed parameter: number and index, a shorter name column.
      {desc(1978, "Tabelle 2", 7, 5, 15, 2), true, "19-78.2  Tabelle 2" + blanks(38) + "* 7"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrintRowText(c.d, c.indexed), c.row) << c.d.Number;
}

TEST_F(PrintListTest, RowsFollowTheListSelectionThenTheIndexedNodes) {
  struct Case {
    bool hyd, motor110, changedOnly;
    std::vector<std::string> numbers;  // the number columns printed, in order
  };
  // The main selection refuses only the model's own indexed parameter and its selector:
  // the other model's numbers are plain rows, as in the window's list.
  const Case cases[] = {
      {false, false, false, {" 1-10", " 1-20", "13-00", "19-87", "19-78.0", "19-78.1"}},
      {false, true, false, {" 1-10", " 1-26", "13-00", "19-87", "19-78.0", "19-78.1"}},
      {false, false, true, {" 1-10", "19-78.1"}},
      {true, false, false, {" 1-10", " 1-20", "13-00", "19-77", "19-78", "19-78", "19-87.0"}},
  };
  for (const Case& c : cases) {
    Descriptions.clear();
    ParamSet.HydMaster = c.hyd;
    ParamSet.MotorTypeFlag = c.motor110;
    ParamSet.ChangedOnly = c.changedOnly;
    add(desc(110, "Motortyp", 1, 0, 15));
    add(desc(120, "only when 110 is not 1", 0, 0, 15));
    add(desc(126, "only when 110 is 1", 0, 0, 15));
    add(desc(1200, "present, not visible", 0, 0, 13));
    add(desc(1201, "visible, not present", 0, 0, 14));
    add(desc(1300, "listed", 0, 0, 15));
    add(desc(1977, "selector", 0, 0, 15));
    add(desc(1978, "node 0", 0, 0, 15, 0));
    add(desc(1978, "node 1", 3, 0, 15, 1));
    add(desc(1987, "valve 0", 0, 0, 15, 0));
    add(desc(1987, "hidden valve", 0, 0, 13, 1));
    Descriptions.first();
    std::vector<std::string> numbers;
    for (const std::string& row : BuildPrintRows()) numbers.push_back(row.substr(0, row.find("  ", 2)));
    EXPECT_EQ(numbers, c.numbers) << "hyd " << c.hyd << " motor " << c.motor110 << " changed " << c.changedOnly;
    EXPECT_EQ(Descriptions.cursor(), static_cast<std::ptrdiff_t>(Descriptions.size()) - 1);
  }
}

TEST_F(PrintListTest, HeaderTexts) {
  drive.TypeData[6] = {1546, "Device type", "RX745-11"};
  drive.TypeData[11] = {1551, "Serial number", "4711"};
  drive.TypeData[25] = {1990, "Type code", "RX_A"};
  drive.TypeData[5] = {1545, "Rated power [kW]", "11"};
  add(choice(110, "Motor type", 1, 0, 7, 0, {"Asynchronous", "Synchronous"}));
  add(desc(1921, "Speed V1 [mm/s]", 1600, 1600, 15));
  PrintHeaderTexts h = BuildPrintHeader(drive, 3, "24.12.26", ",");
  EXPECT_EQ(h.title, "----  Kembarune RX745 - Parameter list  ----");
  EXPECT_EQ(h.fileLine, "File: lift");
  EXPECT_EQ(h.dateLine, "Date: 24.12.26");
  EXPECT_EQ(h.motorType, "Motor type:  Synchronous");
  EXPECT_EQ(h.speed, "Speed V1 :  1,60 m/s");
  EXPECT_EQ(h.pageLine, "Page: 3");
  EXPECT_EQ(h.baseTitle, kBaseTitle);
  EXPECT_EQ(h.pathLine, "Path: /home/u/sets/lift.a.RXP");
  // A set never saved names no file that is not there.
  const std::string kept = ParamSet.CurrentFile;
  ParamSet.CurrentFile = "/home/u/sets/Noname.RXP";
  EXPECT_EQ(BuildPrintHeader(drive, 3, "24.12.26", ",").pathLine, "");
  ParamSet.CurrentFile = kept;
  EXPECT_EQ(h.typeData[0][0], "Device type : RX745-11");
  EXPECT_EQ(h.typeData[0][1], "Serial number : 4711");
  EXPECT_EQ(h.typeData[1][0], "Type code : RX_A");
  EXPECT_EQ(h.typeData[1][1], " : ");  // a row the language has not captioned and nobody read
  EXPECT_EQ(h.typeData[2][0], "Rated power [kW] : 11");

  // A name without "[", a file name without ".", a set without 110.
  Descriptions.clear();
  add(desc(1921, "Speed", 500, 500, 15));
  ParamSet.CurrentFile = "/home/u/sets/noext";
  h = BuildPrintHeader(drive, 1, "x", ".");
  EXPECT_EQ(h.speed, ":  0.50 m/s");
  EXPECT_EQ(h.fileLine, "File: ");
  EXPECT_FALSE(h.motorType.has_value());
}

// Where each text and rule goes, in printer pixels, for a 600 dpi sheet.
TEST_F(PrintListTest, LayoutGeometryAndPages) {
  for (int i = 0; i < 7; ++i) add(desc(static_cast<uint16_t>(300 + i), "P", 0, 0, 15));
  add(desc(110, "Motor", 0, 0, 15));
  add(desc(1921, "V1 [mm/s]", 1000, 1000, 15));
  // Header: title lines 105 px, data lines 75 px; rows start at 1095 and are 72 px apart.
  PrintSheet sheet{4802, 1095 + 3 * 72, 600, "d", ".", {}};
  const std::vector<PrintPage> pages = LayoutPrintout(drive, sheet);
  const int xr = 4802 - 420 - 9 * 105;

  struct Expect { bool rule; int x, y; std::string text; };
  const std::vector<Expect> header = {
      {false, 1200, 80, "----  Kembarune RX745 - Parameter list  ----"},  // 4802 / 4 = 1200.5 -> 1200
      {true, 100, 195, ""},
      {false, 100, 290, "File: lift"},
      {false, xr, 290, "Date: d"},
      {true, 100, 407, ""},
      {false, 100, 470, "Motor:  0"},
      {false, 100, 545, "V1 :  1.00 m/s"},
      {false, xr, 470, "Page: "},
      {false, xr, 545, kBaseTitle},
      {false, 100, 620, "Path: /home/u/sets/lift.a.RXP"},
      {true, 100, 705, ""},
      {false, 100, 780, " : "}, {false, xr, 780, " : "},
      {false, 100, 855, " : "}, {false, xr, 855, " : "},
      {false, 100, 930, " : "}, {false, xr, 930, " : "},
      {true, 100, 1015, ""},
  };
  // Nine rows, three to a page: the list goes on over three pages, each with its header.
  ASSERT_EQ(pages.size(), 3u);
  for (size_t p = 0; p < pages.size(); ++p) {
    const PrintPage& page = pages[p];
    ASSERT_EQ(page.size(), header.size() + 3) << "page " << p + 1;
    for (size_t i = 0; i < header.size(); ++i) {
      const PrintOp& op = page[i];
      const std::string text = header[i].text == "Page: " ? "Page: " + std::to_string(p + 1) : header[i].text;
      EXPECT_EQ(op.rule, header[i].rule) << i;
      EXPECT_EQ(op.x, header[i].x) << i;
      EXPECT_EQ(op.y, header[i].y) << i;
      EXPECT_EQ(op.text, text) << i;
      if (op.rule) EXPECT_EQ(op.width, 4802 - 320 - 100);
      else EXPECT_EQ(op.font, i < 5 ? PrintFont::Title : PrintFont::Data) << i;
    }
    for (int r = 0; r < 3; ++r) {
      const PrintOp& row = page[header.size() + r];
      EXPECT_EQ(row.font, PrintFont::Rows);
      EXPECT_EQ(row.x, 100);
      EXPECT_EQ(row.y, 1095 + 72 * r);
    }
  }
  EXPECT_EQ(pages[2].back().text.substr(0, 5), "19-21");

  // A sheet too short for any row below the header still prints every row, one per page.
  sheet.pageHeight = 1000;
  EXPECT_EQ(LayoutPrintout(drive, sheet).size(), 9u);
  // A tall sheet holds all on one page.
  sheet.pageHeight = 100000;
  EXPECT_EQ(LayoutPrintout(drive, sheet).size(), 1u);
}

}  // namespace
}  // namespace vesk
