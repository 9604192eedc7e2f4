/*
 * Tests the parameter-set routines that work on shared globals: the Descriptions list, the
 * ParamSet flags and values, and a DriveInfo. Each fixture test fills Descriptions through
 * makeDesc, sets the ParamSet flags the routine reads, then calls it: building a set from factory
 * values, building the display lists, computing motor speed, applying speed limits, or looking up
 * a description. The free tests cover scaled entry parsing and formatting, choice items, storing a
 * value, master file listing, forgetting a set and motor database lines. The StoreValue and
 * ClearDrive tests reset the globals themselves because they have no fixture.
 */
#include <gtest/gtest.h>

#include "drive/reset.h"
#include "fixtures/temp_dir.h"
#include "model/descriptions.h"
#include "model/global.h"
#include "model/reference_files.h"
#include "param/param_set.h"

namespace vesk {
namespace {

using test::TempDir;

// All four value slots get the same value, so every slot the code reads sees it. The ±100000
// bounds keep range checks out of the way. Per the list test's comments, flag 1 marks present and
// flag 2 marks visible, so the default 7 makes a description present and visible.
TParamDesc makeDesc(uint16_t number, int32_t value, int32_t factory, uint8_t flags = 7, uint16_t index = 0) {
  TParamDesc d;
  d.Number = number;
  d.Index = index;
  d.Name = "P" + std::to_string(number);
  d.Value1 = d.Value2 = d.Value3 = d.Value4 = value;
  d.FactoryValue = factory;
  d.Min = -100000;
  d.Max = 100000;
  d.Flags = flags;
  return d;
}

class ParamSetTest : public ::testing::Test {
 protected:
  DriveInfo drive;  // what a drive told, read or loaded
  // Resetting before and after keeps descriptions and flags from leaking between tests.
  void SetUp() override { ResetGlobals(); }
  void TearDown() override { ResetGlobals(); }
  void add(const TParamDesc& d) { Descriptions.append(d); }
  std::vector<std::string> numbers(const std::vector<ListRow>& rows) {
    std::vector<std::string> out;
    // An empty index yields the bare number ("110"); otherwise number and index are joined
    // ("1978.0").
    for (const auto& r : rows) out.push_back(r.number + (r.index.empty() ? "" : "." + r.index));
    return out;
  }
};

// Trace: 1921 comes before 1920, so it gets the old limit 700. 1920's factory value 1600 becomes
// MaxSpeedValue, and the following 1922 takes Max 1600. 1923 keeps 100000, so only some numbers
// follow the limit. HydMaster turns on only once 3209 is in the list.
TEST_F(ParamSetTest, NewSetTakesFactoryValuesAndSpeedLimits) {
  ParamSet.MaxSpeedValue = 700;  // from the previous set
  add(makeDesc(1921, 5, 900));   // before 1920: keeps the old limit
  add(makeDesc(1920, 1, 1600));
  add(makeDesc(1922, 2, 800));
  add(makeDesc(1923, 3, 800));
  MakeSetFromFactory();
  const auto& d = Descriptions.items();
  EXPECT_FALSE(ParamSet.HydMaster);
  EXPECT_EQ(d[0].Max, 700);
  EXPECT_EQ(d[2].Max, 1600);
  EXPECT_EQ(d[3].Max, 100000);
  EXPECT_EQ(ParamSet.MaxSpeedValue, 1600);
  for (const auto& x : d) EXPECT_EQ(x.Value4, x.FactoryValue);
  add(makeDesc(3209, 0, 0));
  MakeSetFromFactory();
  EXPECT_TRUE(ParamSet.HydMaster);
}

// With 110 at 0, MotorTypeFlag stays false, so 120 is listed and 126 is refused. 200 differs from
// its factory value and gets a "* " mark, while the unchanged 120 gets two blanks. 1977 and 1978
// feed the indexed list while HydMaster is off.
TEST_F(ParamSetTest, ListsFilterByFlagsModeMotorTypeAndModel) {
  add(makeDesc(110, 0, 0));
  add(makeDesc(120, 1, 1));           // refused when 110 = 1
  add(makeDesc(126, 2, 1));           // refused when 110 != 1
  add(makeDesc(200, 5, 4));           // changed
  add(makeDesc(201, 4, 4, 1));        // present, not visible
  add(makeDesc(202, 4, 4, 2));        // visible, not present
  add(makeDesc(0, 4, 4));             // a refused parameter number
  add(makeDesc(1977, 0, 0));
  add(makeDesc(1978, 3, 3, 7, 0));
  add(makeDesc(1978, 4, 3, 3, 1));
  add(makeDesc(1978, 4, 3, 1, 2));    // not visible: no row anywhere
  ParamLists l = BuildParamLists();
  EXPECT_FALSE(ParamSet.MotorTypeFlag);
  EXPECT_EQ(numbers(l.main), (std::vector<std::string>{"110", "120", "200"}));
  EXPECT_TRUE(l.showSbu);
  EXPECT_FALSE(l.showHydr);
  EXPECT_EQ(numbers(l.indexed), (std::vector<std::string>{"1978.0", "1978.1"}));
  EXPECT_EQ(l.main[2].value, "* 5");
  EXPECT_EQ(l.main[1].value, "  1");

  // 110, 126 and 200 all differ from their factory values, so each stays in the changed-only view.
  Descriptions.items()[0].Value1 = 1;  // motor type taken within the same build
  ParamSet.ChangedOnly = true;
  l = BuildParamLists();
  EXPECT_TRUE(ParamSet.MotorTypeFlag);
  EXPECT_EQ(numbers(l.main), (std::vector<std::string>{"110", "126", "200"}));
  EXPECT_EQ(l.indexed.size(), 2u);  // the indexed list ignores the changed-only view

  // Under HydMaster the indexed list switches from 1978 to 1987, and the two show flags swap.
  ParamSet.HydMaster = true;
  add(makeDesc(1987, 1, 1));
  l = BuildParamLists();
  EXPECT_FALSE(l.showSbu);
  EXPECT_TRUE(l.showHydr);
  EXPECT_EQ(numbers(l.indexed), (std::vector<std::string>{"1987.0"}));
}

// The value 1 differs from factory 0, hence the "* ". kFlagNotEditable makes the main list show
// the raw number, while the choice text for 1 with Min 0 is "on".
TEST_F(ParamSetTest, NotEditableTextParameterShowsItsNumber) {
  TParamDesc d = makeDesc(300, 1, 0, 7 | kFlagNotEditable);
  d.Choices = {{"off"}, {"on"}};
  d.Min = 0;
  d.Max = 1;
  add(d);
  EXPECT_EQ(BuildParamLists().main[0].value, "* 1");
  EXPECT_EQ(RowValueText(d, false), "* on");  // the indexed route looks at bit 8 only
}

// The product of 1920, 1911 and 1912 is formed in 32 bits and divided down using 1910. With 1910
// at 0 nothing is shown. tooHigh is set when the result exceeds 125: 11 against 10 is red, 11
// against 11 is not.
TEST_F(ParamSetTest, MotorSpeedTable) {
  const struct { int32_t p1920, p1911, p1912, p1910, p125; bool shown; int rpm; bool red; } cases[] = {
      {1000, 30, 1, 500, 11, true, 11, false}, {1000, 30, 1, 500, 10, true, 11, true},
      {1000, 30, 1, 0, 10, false, 0, false},
      // 8,000,000,000 wraps in 32 bits to -589,934,592, as the drive computes it.
      {2000000, 2000, 2, 1, 0, true, -112668944, false},
  };
  for (const auto& c : cases) {
    ResetGlobals();
    drive = DriveInfo();  // as a new run of the program has it
    for (auto [n, v] : {std::pair{1920, c.p1920}, {1911, c.p1911}, {1912, c.p1912}, {1910, c.p1910}, {125, c.p125}})
      add(makeDesc(static_cast<uint16_t>(n), v, v));
    // Without ListHasRows the speed is never shown, as the last check confirms.
    ParamSet.ListHasRows = true;
    const MotorSpeed m = ComputeMotorSpeed();
    EXPECT_EQ(m.shown, c.shown);
    EXPECT_EQ(m.rpm, c.rpm);
    EXPECT_EQ(m.tooHigh, c.red);
  }
  ParamSet.HydMaster = true;
  EXPECT_FALSE(ComputeMotorSpeed().shown);
  ParamSet.HydMaster = false;
  ParamSet.ListHasRows = false;
  EXPECT_FALSE(ComputeMotorSpeed().shown);
}

// With the limit at 1000, only 1922 (1200) is lowered to 1000. The returned vector lists the
// positions of the lowered descriptions, here {1}. 1924 at 500 keeps its value.
TEST_F(ParamSetTest, SpeedLimitFollowsParameter1920) {
  add(makeDesc(1920, 1000, 1600));
  add(makeDesc(1922, 1200, 800));
  add(makeDesc(1924, 500, 800));
  ParamSet.MaxSpeedValue = 1000;
  const auto lowered = ApplySpeedLimits();
  ASSERT_EQ(lowered, std::vector<size_t>{1});
  EXPECT_EQ(Descriptions.items()[1].Value4, 1000);
  EXPECT_EQ(Descriptions.items()[1].Max, 1000);
  EXPECT_EQ(Descriptions.items()[2].Value1, 500);
  ParamSet.MaxSpeedValue = 2000;  // raising only raises the limits
  EXPECT_TRUE(ApplySpeedLimits().empty());
  EXPECT_EQ(Descriptions.items()[2].Max, 2000);
  EXPECT_EQ(Descriptions.items()[1].Value1, 1000);
}

// With the bool true, both number and index must match, giving cursor 1. With false, the number
// alone decides, and the first 1978 wins. A miss returns false and leaves the cursor on the last
// description.
TEST_F(ParamSetTest, FindDescriptionStopsOnLastWithoutMatch) {
  EXPECT_FALSE(FindDescription(1, 0, false));
  add(makeDesc(1978, 0, 0, 7, 0));
  add(makeDesc(1978, 0, 0, 7, 5));
  add(makeDesc(300, 0, 0));
  EXPECT_TRUE(FindDescription(1978, 5, true));
  EXPECT_EQ(Descriptions.cursor(), 1);
  EXPECT_TRUE(FindDescription(1978, 5, false));
  EXPECT_EQ(Descriptions.cursor(), 0);
  EXPECT_FALSE(FindDescription(999, 0, false));
  EXPECT_EQ(Descriptions.cursor(), 2);
}

// Comma and period both mark decimals, and the entry times the divisor is rounded half to even:
// "2,5" gives 2 and "3,5" gives 4. "5,004"×100 rounds to 500, inside Max. "5,006" rounds to 501
// and is refused, as is -1 below Min. Surrounding blanks and a plus sign are accepted; empty,
// blank, trailing text and a second separator are refused.
TEST(EditLogic, ScaledEntryTable) {
  const struct { uint32_t divisor; int64_t min, max; const char* entry; bool ok; int64_t raw; } cases[] = {
      {10, 0, 1000, "12,5", true, 125},   {10, 0, 1000, "12.5", true, 125}, {1, 0, 10, "2,5", true, 2},
      {1, 0, 10, "3,5", true, 4},         {100, 0, 500, "5,004", true, 500}, {100, 0, 500, "5,006", false, 0},
      {100, 0, 500, "5", true, 500},      {100, 0, 500, "0", true, 0},       {100, 0, 500, "-0,01", false, 0},
      {5, 0, 100, "3", true, 15},         {1, -50, 50, "-50", true, -50},    {1, 0, 4294967295LL, "4294967295", true, 4294967295LL},
      {1, 0, 10, "abc", false, 0},        {1, 0, 10, "1e300", false, 0},     {1, 0, 10, "", false, 0},
      {1, 0, 10, "  ", false, 0},         {1, 0, 10, "7x", false, 0},        {1, 0, 10, " +7 ", true, 7},
      {1, 0, 10, "1,2.3", false, 0},      {10, 0, 100, ",5", true, 5},
      {1, 0, 4294967295LL, "3000000000", true, 3000000000LL},
  };
  for (const auto& c : cases) {
    TParamDesc d;
    d.Divisor = c.divisor;
    d.Min = c.min;
    d.Max = c.max;
    // The sentinel -999 proves an Ok result actually wrote raw.
    int64_t raw = -999;
    EXPECT_EQ(ParseScaledEntry(d, c.entry, &raw) == EntryCheck::Ok, c.ok) << c.entry << " / " << c.divisor;
    if (c.ok) {
      EXPECT_EQ(raw, c.raw) << c.entry;
    }
  }
}

// A power-of-ten divisor gives one decimal per zero, so 100 keeps "12.50". Any other divisor is
// divided and shown without decimals: 17/5 shows 3.
TEST(EditLogic, ScaledTextByDivisor) {
  TParamDesc d;
  const struct { uint32_t divisor; double raw; const char* text; } cases[] = {
      {1, 42, "42"}, {10, 125, "12.5"}, {100, 1250, "12.50"}, {1000, -1, "-0.001"}, {10000, 5, "0.0005"},
      {5, 17, "3"},  // not a power of ten: divided, no decimals
  };
  for (const auto& c : cases) {
    d.Divisor = c.divisor;
    EXPECT_EQ(FormatScaled(d, c.raw), c.text) << c.raw << " / " << c.divisor;
  }
}

// Choices map to values from Min upward. "MM_NONE" in any case is left out. Each text is padded to
// 26 characters ("[002] Ein" is 9 plus 17 blanks) before the factory marker. The selection is the
// position of the current value among the offered items, or 0 if it is not offered.
TEST(EditLogic, ChoiceItems) {
  TParamDesc d;
  d.Min = 0;
  d.Max = 3;
  d.Choices = {{"Aus"}, {"MM_NONE"}, {"Ein"}, {"mm_none"}};
  d.FactoryValue = 2;
  d.Value1 = 2;
  int sel = -1;
  auto items = BuildChoiceItems(d, "Werk", &sel);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text, "[000] Aus");
  EXPECT_EQ(items[1].text, "[002] Ein" + std::string(17, ' ') + "[Werk]");
  EXPECT_EQ(items[1].value, 2);
  EXPECT_EQ(sel, 1);
  d.Value1 = 1;  // not offered: the first item
  BuildChoiceItems(d, "Werk", &sel);
  EXPECT_EQ(sel, 0);

  d.Min = 1;
  d.Max = 2;
  d.Choices = {{"a choice text that is long"}, {"b"}};
  d.FactoryValue = 1;
  d.Value1 = 2;
  items = BuildChoiceItems(d, "W", &sel);
  EXPECT_EQ(items[0].text, "[001] a choice text that is long[W]");  // already past 26: no blanks
  EXPECT_EQ(sel, 1);
  d.Max = 9;  // fewer choices than values: only values with a choice are offered
  EXPECT_EQ(BuildChoiceItems(d, "W", &sel).size(), 2u);
}

// Storing 0 into an untouched description still sets ParamSetModified.
TEST(EditLogic, StoreMarksModifiedEvenWithoutChange) {
  ResetGlobals();
  TParamDesc d;
  StoreValue(d, 0);
  EXPECT_TRUE(ParamSet.ParamSetModified);
  StoreValue(d, 4294967295LL);
  EXPECT_EQ(d.Value3, -1);  // the drive's 32-bit pattern
  ResetGlobals();
}

// Only .RXV files in either case are listed. A first line starting "**" supplies the title, and a
// lone "*" gives an empty title. d.RXV's byte-order mark is dropped and its UTF-8 title kept. The
// selection matches the current file name exactly, otherwise it is 0.
TEST(MasterFiles, ListingAndChoosing) {
  TempDir dir;
  dir.writeLines("b.RXV", {"**Standard RX745", "#1"});
  dir.writeLines("A.rxv", {"**Standard RX745"});
  dir.writeLines("c.RXV", {"*"});
  dir.writeLines("notes.txt", {"**x"});
  dir.write("d.RXV", "\xEF\xBB\xBF**Z\xC3\xA4hler\r\n");  // UTF-8 of another writer, with its mark
  int sel = -1;
  auto list = ListMasterFiles(dir.path(), "b.RXV", &sel);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].text, "Standard RX745 [A.rxv]");
  EXPECT_EQ(list[1].text, "Standard RX745 [b.RXV]");
  EXPECT_EQ(list[2].text, " [c.RXV]");
  EXPECT_EQ(list[3].text, "Zähler [d.RXV]");
  EXPECT_EQ(sel, 1);
  ListMasterFiles(dir.path(), "B.RXV", &sel);  // exact name only
  EXPECT_EQ(sel, 0);
  // The first bracket pair gives the file, and an entry whose first "]" comes before its first "["
  // gives none.
  const struct { const char* text; const char* file; } entries[] = {
      {"Standard [A.RXV]", "A.RXV"}, {"Odd ] title [A.RXV]", ""}, {"no brackets", ""},
      {"Title [x] [A.RXV]", "x"},
  };
  for (const auto& e : entries) EXPECT_EQ(MasterFileOfEntry(e.text), e.file) << e.text;
}

// Passing false leaves Descriptions alone. Passing true clears the descriptions, the file, info
// and motor name, and the modified flag. Operating data and fault codes are zeroed, and type data
// loses its value but keeps its caption.
TEST(ClearDrive, ForgetsThePreviousSet) {
  ResetGlobals();
  DriveInfo drive;
  Descriptions.append(makeDesc(1, 0, 0));
  ParamSet.CurrentFile = "x.RXP";
  ParamSet.InfoText = "info";
  ParamSet.SelectedMotorName = "M";
  ParamSet.ParamSetModified = true;
  ParamSet.ParamSetValid = true;
  drive.OperatingData[3] = 5;
  drive.TypeData[2].Caption = "cap";
  drive.TypeData[2].Value = "v";
  drive.FaultLog[20].Code = 9;
  ForgetSetData(drive, false);
  EXPECT_EQ(Descriptions.size(), 1u);
  ForgetSetData(drive, true);
  EXPECT_TRUE(Descriptions.empty());
  EXPECT_TRUE(ParamSet.CurrentFile.empty() && ParamSet.InfoText.empty() && ParamSet.SelectedMotorName.empty());
  EXPECT_FALSE(ParamSet.ParamSetModified);
  EXPECT_TRUE(ParamSet.ParamSetValid);  // left as it was
  EXPECT_EQ(drive.OperatingData[3], 0);
  EXPECT_EQ(drive.TypeData[2].Caption, "cap");
  EXPECT_EQ(drive.TypeData[2].Value, "");
  EXPECT_EQ(drive.FaultLog[20].Code, 0);
  ResetGlobals();
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

// Motor database lines as editors and spreadsheets write them: a field that is wholly a number
// is taken, a quoted field is read as its content, and anything else is refused by name and
// leaves its parameter as it was (never 0, never its leading digits).
TEST_F(ParamSetTest, MotorDatabaseFieldsTakenOnlyWhenWhollyANumber) {
  TempDir d;
  // The header names the parameter each column feeds: 120, 122, 123 and 124, in order.
  d.writeLines("_Motordaten.csv", {"\"$$\";\"120\";\"122\";\"123\";\"124\"", "x"});
  ASSERT_EQ(LoadMotorData(d.path()), 1);
  const struct {
    const char* line;
    std::vector<int32_t> values;  // 120, 122, 123, 124 afterwards (all start at 7)
    std::vector<std::string> refused;
    const char* name;
  } cases[] = {
      {"M1;550;400;50;2350", {550, 400, 50, 2350}, {}, "M1"},
      {"M2;5,5;ca. 400;50 Hz;2350", {7, 7, 7, 2350}, {"120: 5,5", "122: ca. 400", "123: 50 Hz"}, "M2"},
      {"\"M3\";\"550\";\"400\";\"50\";\"2350\"", {550, 400, 50, 2350}, {}, "M3"},
      {"\"M;4\"; 550 ;\"4\"\"00\";;-12x", {550, 7, 7, 7}, {"122: 4\"00", "124: -12x"}, "M;4"},
      {"M5;4294967296;0x10;$1F;-2147483648", {7, 16, 31, INT32_MIN}, {"120: 4294967296"}, "M5"},
  };
  for (const auto& c : cases) {
    Descriptions.clear();
    // Each case starts from fresh descriptions at 7, so a refused or empty field shows as 7. An
    // empty field (123 in M;4) is neither taken nor refused. Hex in "0x" or "$" form is taken, and
    // 4294967296 does not fit 32 bits.
    for (uint16_t n : {120, 122, 123, 124}) add(makeDesc(n, 7, 0));
    std::vector<std::string> refused;
    for (const RefusedMotorField& f : ApplyMotorLine(c.line)) refused.push_back(std::to_string(f.param) + ": " + f.text);
    EXPECT_EQ(refused, c.refused) << c.line;
    std::vector<int32_t> values;
    for (const TParamDesc& x : Descriptions.items()) {
      values.push_back(x.Value1);
      // Every value slot receives the taken number, not Value1 alone.
      EXPECT_EQ(x.Value4, x.Value1) << c.line;
    }
    EXPECT_EQ(values, c.values) << c.line;
    EXPECT_EQ(ParamSet.SelectedMotorName, c.name);
  }
}

}  // namespace
}  // namespace vesk
