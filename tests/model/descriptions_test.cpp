#include <gtest/gtest.h>

#include "drive/reset.h"
#include "fixtures/temp_dir.h"
#include "model/descriptions.h"
#include "model/global.h"

namespace vesk {
namespace {

using test::TempDir;

class MasterTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobals(); }
  void TearDown() override { ResetGlobals(); }

  DescriptionReadResult load(const std::vector<std::string>& lines, const std::string& name = "A.RXV") {
    dir.writeLines(name, lines);
    return LoadMasterDescription(dir.path(), name);
  }
  const TParamDesc& desc(size_t i) const { return Descriptions.items().at(i); }

  TempDir dir;
};

// A whole record with the given number line and limits.
std::vector<std::string> record(const std::string& head, const std::string& min = "0",
                                const std::string& max = "100", const std::string& div = "1",
                                const std::string& flags = "7") {
  return {head, "Name", "1,2,3,4,5", min, max, div, flags};
}

// Reading a master for another purpose (the simulator's table) leaves the program's list and
// title as they are; loading it stores both.
TEST_F(MasterTest, ReadingReturnsListAndTitleLoadingStoresThem) {
  std::vector<std::string> lines = {"**Lift 3"};
  for (const char* head : {"#1920", "#1921;2"})
    for (const std::string& l : record(head)) lines.push_back(l);
  dir.writeLines("B.RXV", lines);
  Descriptions.append().Number = 7;
  ParamSet.DescriptionTitle = "Kept";

  const MasterDescription m = ReadMasterDescription(dir.path(), "B.RXV");
  ASSERT_TRUE(m.result.ok());
  ASSERT_EQ(m.list.size(), 2u);
  EXPECT_EQ(m.list.items()[1].Index, 2);
  EXPECT_EQ(m.title, "Lift 3 [B.RXV]");
  ASSERT_EQ(Descriptions.size(), 1u);
  EXPECT_EQ(desc(0).Number, 7);
  EXPECT_EQ(ParamSet.DescriptionTitle, "Kept");

  ASSERT_TRUE(LoadMasterDescription(dir.path(), "B.RXV").ok());
  EXPECT_EQ(Descriptions.size(), 2u);
  EXPECT_EQ(ParamSet.DescriptionTitle, "Lift 3 [B.RXV]");
  // A master without a title line keeps the title it finds.
  EXPECT_FALSE(load(record("#1")).ok() && ReadMasterDescription(dir.path(), "A.RXV").title);
  EXPECT_EQ(ParamSet.DescriptionTitle, "Lift 3 [B.RXV]");
}

TEST_F(MasterTest, NumberAndIndexLines) {
  const struct { const char* line; int number; int index; } cases[] = {
      {"#1920;3", 1920, 3}, {"#1920", 1920, 0},   {"#19201", 0, 0},  // five digits: refused, not cut
      {"#19201;0", 0, 0},   {"#5000;1", 0, 0},    {"#12;300", 12, 0}, {"#0110", 110, 0},
      {"#abc", 0, 0},       {"#1978;5 comment", 1978, 5},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(load(record(c.line)).ok()) << c.line;
    EXPECT_EQ(desc(0).Number, c.number) << c.line;
    EXPECT_EQ(desc(0).Index, c.index) << c.line;
  }
}

TEST_F(MasterTest, RecordFieldsAndFailuresTable) {
  const struct {
    std::vector<std::string> lines;
    DescriptionError error;
    int failLine;
  } cases[] = {
      {record("#1", "0", "0"), DescriptionError::BadRecord, 5},            // max must exceed min
      {record("#1", "0", "4294967296"), DescriptionError::BadRecord, 5},
      {record("#1", "x"), DescriptionError::BadRecord, 4},
      {record("#1", "0", "100", "0"), DescriptionError::BadRecord, 6},     // a divisor of 0
      {record("#1", "0", "100", "3600001"), DescriptionError::BadRecord, 6},
      {record("#1", "0", "100", "1", "257"), DescriptionError::BadRecord, 7},
      {record("#1", "0", "100", "1", "-1"), DescriptionError::BadRecord, 7},
      {{"#1", "Name only"}, DescriptionError::UnfinishedRecord, 2},        // ends inside a record
      {{"#1", "Name", "1,2,3,4,5", "0"}, DescriptionError::UnfinishedRecord, 4},
      {{"/ nothing but a comment"}, DescriptionError::Ok, 0},
  };
  for (const auto& c : cases) {
    const auto r = load(c.lines);
    EXPECT_EQ(r.error, c.error) << c.lines.front() << " / " << c.lines.size();
    EXPECT_EQ(r.line, c.failLine) << c.lines.front();
  }
  EXPECT_TRUE(Descriptions.empty());  // the last case: a master without records
  EXPECT_EQ(LoadMasterDescription(dir.path(), "missing.RXV").error, DescriptionError::CannotOpen);
  EXPECT_EQ(LoadMasterDescription(dir.path(), "").error, DescriptionError::CannotOpen);
}

TEST_F(MasterTest, WideLimitsDivisorsAndFlags) {
  std::vector<std::string> lines = {"**Standard set", "/ comment before", ""};
  for (const auto& r : {record("#1", "0", "4294967295"), record("#2", "-2147483648", "10", "3600000", "3"),
                        record("#3", "0", "10", "1", "2"), record("#4", "0", "10", "1", "256"),
                        record("#5", "$10", "0x20", "10", "255")})
    lines.insert(lines.end(), r.begin(), r.end());
  ASSERT_TRUE(load(lines).ok());
  EXPECT_EQ(ParamSet.DescriptionTitle, "Standard set [A.RXV]");
  ASSERT_EQ(Descriptions.size(), 5u);
  EXPECT_EQ(desc(0).Max, 4294967295LL);
  EXPECT_EQ(desc(1).Min, -2147483648LL);
  EXPECT_EQ(desc(1).Divisor, 3600000u);
  EXPECT_EQ(desc(1).Flags, 3);
  EXPECT_EQ(desc(2).Flags, 0);
  EXPECT_EQ(desc(3).Flags, 0);
  EXPECT_EQ(desc(4).Min, 16);
  EXPECT_EQ(desc(4).Max, 32);
  EXPECT_EQ(desc(4).Flags, 255);
  EXPECT_EQ(Descriptions.cursor(), 4);  // the cursor stands on the last description after a load
}

TEST_F(MasterTest, ValuesNamesAndChoices) {
  const std::string longName(60, 'N');
  const std::string commaLate = "1" + std::string(49, ' ') + ",2,3,4,5";  // fourth comma past 50
  ASSERT_TRUE(load({"#10", longName, "@" + std::string(30, 'c'), "@second", "1,2,3,4,5", "0", "1", "1", "7",
                    "#11", "Eleven", "/ a comment inside the record", "", "7", "0", "9", "1", "7",
                    "#12", "Twelve", "1,2,3", "0", "9", "1", "7",
                    "#13", "Thirteen", "@only", commaLate, "0", "9", "1", "7"})
                  .ok());
  EXPECT_EQ(desc(0).Name.size(), 50u);
  ASSERT_EQ(desc(0).Choices.size(), 2u);
  EXPECT_EQ(desc(0).Choices[0].Text, std::string(20, 'c'));
  EXPECT_EQ((std::vector<int32_t>{desc(0).Value1, desc(0).Value2, desc(0).Value3, desc(0).Value4, desc(0).FactoryValue}),
            (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ((std::vector<int32_t>{desc(1).Value1, desc(1).Value4, desc(1).FactoryValue}), (std::vector<int32_t>{0, 0, 7}));
  EXPECT_EQ((std::vector<int32_t>{desc(2).Value1, desc(2).Value2, desc(2).Value3, desc(2).FactoryValue}),
            (std::vector<int32_t>{1, 2, 0, 1}));
  EXPECT_EQ(desc(3).FactoryValue, 1);
  EXPECT_TRUE(desc(1).Choices.empty());  // choices belong to their own description only
  ASSERT_EQ(desc(3).Choices.size(), 1u);
  EXPECT_EQ(desc(3).Choices[0].Text, "only");
}

TEST_F(MasterTest, ParameterSetBlockUsesSemicolonsAndSignedFlag) {
  const std::vector<std::string> lines = {"** title is ordinary here", "#7;2", "Seven", "@a", "@b", "1;0;0;0;1",
                                          "0", "1", "1", "3"};
  ASSERT_TRUE(ReadDescriptionsFromLines(lines, 0).ok());
  ASSERT_EQ(Descriptions.size(), 1u);
  EXPECT_EQ(desc(0).Flags, 0x13);
  EXPECT_EQ(desc(0).Value1, 1);
  EXPECT_EQ(desc(0).FactoryValue, 1);
  EXPECT_EQ(desc(0).Index, 2);
  EXPECT_EQ(ParamSet.DescriptionTitle, "");
  EXPECT_EQ(ReadDescriptionsFromLines({"#8", "x"}, 0).error, DescriptionError::UnfinishedRecord);
}

TEST(FormatParameterValue, NumbersAndChoicesTable) {
  TParamDesc num;
  num.Min = -1000;
  num.Max = 100000;
  TParamDesc choice = num;
  choice.Choices = {{"zero"}, {"one"}, {"two"}, {"MM_NONE"}};
  choice.Min = 0;
  choice.Max = 3;
  TParamDesc signedChoice = choice;
  signedChoice.Min = -2;
  TParamDesc p1950 = choice;
  p1950.Number = 1950;
  // Limits at the ends of the 64-bit range: the step from the minimum must not overflow.
  TParamDesc farMin = choice;
  farMin.Min = INT64_MIN + 1;
  farMin.Max = 0;
  TParamDesc lowestMin = farMin;
  lowestMin.Min = INT64_MIN;
  const struct { const TParamDesc& d; uint32_t divisor; bool numeric; double value; const char* text; } cases[] = {
      {num, 100, false, 1250, "12.5"},  {num, 100, false, 1200, "12"},   {num, 1, false, -7, "-7"},
      {num, 10, false, 5, "0.5"},       {num, 1000, false, 1, "0.001"},  {num, 10000, false, 123456, "12.3456"},
      {num, 5, false, 15, "15"},        {num, 100, false, -1, "-0.01"},
      {choice, 1, false, 2, "two"},     {choice, 1, false, -5, "zero"},  {choice, 1, false, 3, "MM_NONE"},
      {choice, 1, false, 9, "9"},       // past the last choice: the number
      {choice, 10, true, 25, "2.5"},    // numeric despite choices
      {signedChoice, 1, false, 1, "MM_NONE"}, {signedChoice, 1, false, 0, "two"},
      {p1950, 1, false, 7, "7"},        {p1950, 1, false, 1, "one"},
      {farMin, 1, false, 0, "0"},       {farMin, 1, false, 4294967295.0, "4294967295"},
      {farMin, 1, false, -9223372036854775807.0, "zero"},  {lowestMin, 1, false, 5, "5"},
      {lowestMin, 1, false, -1e30, "zero"}, {choice, 1, false, 1e30, "1000000000000000019884624838656"},
  };
  for (const auto& c : cases) {
    TParamDesc d = c.d;
    d.Divisor = c.divisor;
    const uint8_t flagsBefore = d.Flags;
    EXPECT_EQ(FormatParameterValue(d, c.numeric, c.value), c.text) << c.value << " / " << c.divisor;
    EXPECT_EQ(d.Flags, flagsBefore);  // showing a value never changes the description
  }
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

// A master copied short, cut at every byte from its first record on: each cut reads the
// records before it right and is either read whole, refused with the line where it ends, or
// loaded with the cut record named and left out. Never a record with a shortened flags or
// limit line (235 read as 23 would make a parameter writable that is not).
TEST(MasterCuts, EveryCutReadRightOrSaid) {
  const std::vector<std::string> lines = {"**Kurz", "#300", "Beschleunigung", "0,0,0,0,125", "0", "1000", "10", "235",
                                          "#301;2", "Zeit", "@aus", "@ein", "0,0,0,0,1", "0", "1", "1", "135",
                                          "#302", "Strom", "0,0,0,0,7", "-50", "150", "100", "7"};
  std::string whole;
  for (const std::string& l : lines) whole += l + "\r\n";
  TempDir dir;
  const size_t firstRecord = whole.find("#300");
  for (size_t cut = firstRecord; cut <= whole.size(); ++cut) {
    const std::string bytes = whole.substr(0, cut);
    TempDir::writeFile(dir.file("Cut.RXV"), bytes);
    const MasterDescription m = ReadMasterDescription(dir.path(), "Cut.RXV");
    SCOPED_TRACE(testing::Message() << "cut at " << cut << ": ..." << bytes.substr(bytes.size() > 12 ? bytes.size() - 12 : 0));
    if (!m.result.ok()) {
      // Ends inside a record, or with a limit line cut to a sign: refused, with the line.
      EXPECT_TRUE(m.result.error == DescriptionError::UnfinishedRecord || m.result.error == DescriptionError::BadRecord);
      EXPECT_GT(m.result.line, 0);
      continue;
    }
    // Every record in the list is whole and as in the file.
    const auto& items = m.list.items();
    ASSERT_LE(items.size(), 3u);
    const int32_t flags[] = {235, 135, 7};
    const int64_t maxima[] = {1000, 1, 150};
    for (size_t k = 0; k < items.size(); ++k) {
      EXPECT_EQ(items[k].Flags, flags[k]);
      EXPECT_EQ(items[k].Max, maxima[k]);
    }
    const bool endsWithLine = bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n";
    if (endsWithLine) {
      EXPECT_TRUE(m.result.cutRecord.empty());
    } else {
      // Cut inside or at the end of a flags line: that record is named and left out.
      const std::string names[] = {"300", "301.2", "302"};
      EXPECT_EQ(m.result.cutRecord, names[items.size()]);
    }
  }
}

}  // namespace
}  // namespace vesk
