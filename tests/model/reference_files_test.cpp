/*
 * Tests the loaders for the reference CSV files in a folder. They fill Motors from
 * _motordaten.csv, HintPictures from _AddHelp.csv, and MesswerteStd and MesswerteHyd from
 * _Messdata.csv. ParseMesswertLine is also checked on single lines, including short and overlong
 * ones. Each loader returns a count that the tests compare.
 */
#include <gtest/gtest.h>

#include "fixtures/temp_dir.h"
#include "model/reference_files.h"

namespace vesk {
namespace {

using test::TempDir;

TEST(ReferenceFiles, MotorDatabase) {
  TempDir d;
  // An empty folder gives 0 motors.
  EXPECT_EQ(LoadMotorData(d.path()), 0);
  // The "$$" line names the parameter of each column. The "//" line, the blank line and the line
  // starting with ";" are skipped, which leaves two motor lines.
  d.writeLines("_motordaten.csv", {"// motors", "$$;1910;1911;1920", "Motor A;500;30;1000", "", ";skipped",
                                   "Motor B;400;20;800"});
  EXPECT_EQ(LoadMotorData(d.path()), 2);
  EXPECT_EQ(Motors.MotorHeaderCount, 3);
  // Column 0, the name column, has parameter 0, and the three header numbers follow it.
  EXPECT_EQ((std::vector<int32_t>(Motors.MotorColumnParam.begin(), Motors.MotorColumnParam.begin() + 4)),
            (std::vector<int32_t>{0, 1910, 1911, 1920}));
  EXPECT_EQ(Motors.MotorLines[1], "Motor B;400;20;800");
  d.writeLines("_Motordaten.csv", {"$$;125;", "M;1;"});
  // Motors is cleared so that header count and columns reflect only this load.
  Motors = {};
  EXPECT_EQ(LoadMotorData(d.path()), 1);
  EXPECT_EQ(Motors.MotorHeaderCount, 2);  // a trailing ";" counts one more column
  // The empty column after the trailing ";" gets parameter 0.
  EXPECT_EQ(Motors.MotorColumnParam[2], 0);
}

TEST(ReferenceFiles, HelpPictures) {
  TempDir d;
  d.write("pic120.png", "x");
  // Only lines starting with "$$" whose picture file exists are kept. "PIC120.PNG" is found
  // although the file is named pic120.png, which gives 2 entries.
  d.writeLines("_AddHelp.csv", {"$$120;;pic120.png", "$$130;English;missing.png", "no marker;x;pic120.png",
                                "$$1920;Deutsch;PIC120.PNG"});
  ASSERT_EQ(LoadHintPictures(d.path()), 2);
  EXPECT_EQ(HintPictures[0].Nummer, 120);
  EXPECT_EQ(HintPictures[0].Sprache, "");
  EXPECT_EQ(HintPictures[0].Datei, "pic120.png");
  EXPECT_EQ(HintPictures[1].Sprache, "Deutsch");
}

TEST(ReferenceFiles, MeasurementSignalsTable) {
  TempDir d;
  // Sections start with "@" and a model name; anything after a ";" on that line is ignored. The
  // second "@RX745" section is not read.
  d.writeLines("_Messdata.csv", {"@PNV745;Nr;Flag;Einheit;Bit;Name;Name", "x3458;32;mm/s;0;Geschw.;Speed",
                                 "", "@RX745;columns", "x1614;33;A;0;Strom;Current",
                                 "x1992;0;;3;Bremse;Brake", "x12a;0;;0;bad;bad", "x1;0;;0;after;after",
                                 "@RX745", "x9;0;;0;second section;ignored"});
  // Both model sections are present, and the count is 2. A file with one model gives 0 further
  // down.
  EXPECT_EQ(LoadMeasurementSignals(d.path()), 2 * 1);
  ASSERT_EQ(MesswerteStd.size(), 2u);  // the bad number ends the section
  EXPECT_EQ(MesswerteStd[0].PNum, 1614);
  EXPECT_EQ(MesswerteStd[0].Flag, 33);
  // Flag 33 gives divisor 100 here, and flag 32 on the hydraulic line gives the same.
  EXPECT_EQ(MesswerteStd[0].Divisor, 100);
  EXPECT_EQ(MesswerteStd[0].Einheit, "A");
  EXPECT_EQ(MesswerteStd[0].Name[1], "Current");
  EXPECT_EQ(MesswerteStd[1].Bit, 3);
  EXPECT_EQ(MesswerteHyd[0].Divisor, 100);

  // Flags are read as hex with "0x" or as decimal. "3x" and a missing number after "x" make the
  // line fail.
  const struct { const char* line; bool ok; int divisor; } lines[] = {
      {"x1;0xA0;u;0;a;b", true, 1}, {"x1;0xF0;u;0;a;b", true, 1}, {"x1;3x;u;0;a;b", false, 0},
      {"x1;16;u;0;a;b", true, 10}, {"x;0;u;0;a;b", false, 0},
  };
  for (const auto& c : lines) {
    TMesswert m;
    EXPECT_EQ(ParseMesswertLine(c.line, m), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(m.Divisor, c.divisor) << c.line;
    }
  }
  // Fewer than five ";": the field right behind the last one and all after it are empty, and
  // the second name holds the whole line; a single ";" leaves no flags, so the line fails.
  const struct { const char* line; bool ok; const char* unit; int bit; const char* name0; } shortLines[] = {
      {"x7", false, "", 0, ""},
      {"x7;", false, "", 0, ""},
      {"x7;1", false, "", 0, ""},
      {"x7;1;", true, "", 0, ""},
      {"x7;1;u", true, "", 0, ""},
      {"x7;1;u;3", true, "u", 0, ""},
      {"x7;1;u;3;n0", true, "u", 3, ""},
      {"x7;1;u;3;n0;n1", true, "u", 3, "n0"},
  };
  for (const auto& c : shortLines) {
    TMesswert m;
    ASSERT_EQ(ParseMesswertLine(c.line, m), c.ok) << c.line;
    if (!c.ok) continue;
    EXPECT_EQ(m.PNum, 7) << c.line;
    EXPECT_EQ(m.Einheit, c.unit) << c.line;
    EXPECT_EQ(m.Bit, c.bit) << c.line;
    EXPECT_EQ(m.Name[0], c.name0) << c.line;
    // A length of 14 is exactly the full line "x7;1;u;3;n0;n1", the only case with a real second
    // name.
    EXPECT_EQ(m.Name[1], std::string(c.line).size() == 14 ? "n1" : c.line) << c.line;
  }
  // Only the first 114 characters are searched: a fifth ";" beyond them does not count.
  const std::string longName(120, 'n');
  TMesswert far;
  // "x7;1;u;3;" is 9 characters, so the fifth ";" sits at position 129, past the 114 that are
  // searched.
  ASSERT_TRUE(ParseMesswertLine("x7;1;u;3;" + longName + ";n1", far));
  EXPECT_EQ(far.Bit, 3);
  EXPECT_EQ(far.Name[0], "");
  EXPECT_EQ(far.Name[1], "x7;1;u;3;" + longName + ";n1");

  // The file is replaced by one holding only the standard model.
  d.writeLines("_Messdata.csv", {"@RX745", "x1;0;;0;a;b"});
  EXPECT_EQ(LoadMeasurementSignals(d.path()), 0);  // one model only
  // The entries are still loaded although the count is 0.
  EXPECT_EQ(MesswerteStd.size(), 1u);
}

}  // namespace
}  // namespace vesk
