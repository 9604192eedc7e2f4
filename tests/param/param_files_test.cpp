#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "drive/reset.h"
#include "fixtures/temp_dir.h"
#include "base/conv.h"
#include "base/cp1252.h"
#include "model/descriptions.h"
#include "model/global.h"
#include "model/language.h"
#include "model/text_file.h"
#include "param/param_files.h"
#include "param/param_set.h"
#include "base/paths.h"

namespace vesk {
namespace {

using test::TempDir;

const std::vector<std::string> kMaster = {
    "**Testsatz", "#110", "Motortyp", "@Asynchron", "@Synchron", "0,0,0,0,0", "0", "1", "1", "135",
    "#300", "Beschleunigung", "0,0,0,0,125", "-50", "1000", "10", "15",
    "#301", "Versteckt", "0,0,0,0,1", "0", "10", "1", "2",   // not present: values line only
    "#1301", "Zaehler", "0,0,0,0,7", "0", "4294967295", "1", "1",
    "#1920", "Nenngeschwindigkeit", "0,0,0,0,1000", "0", "4000", "1", "15",
    "#1922", "V2", "0,0,0,0,800", "0", "4000", "1", "15",
    "#1978", "Tabelle 0", "0,0,0,0,5", "0", "100", "1", "15",
    "#1978;2", "Tabelle 2", "0,0,0,0,7", "0", "100", "1", "15",
};

class ParamFilesTest : public ::testing::Test {
 protected:
  DriveInfo drive;  // what a drive told, read or loaded
  void SetUp() override { makeSet(); }
  void makeSet() {
    ResetGlobals();
    drive = DriveInfo();  // as a new run of the program has it
    dir.writeLines("M.RXV", kMaster);
    ASSERT_TRUE(LoadMasterDescription(dir.path(), "M.RXV").ok());
    MakeSetFromFactory();
    for (int n : {34, 35, 36, 50, 53, 116}) Lang.Texts[n] = "Text" + std::to_string(n);
    for (int k = 0; k < 6; ++k) Lang.Texts[65 + k] = "Op" + std::to_string(k);
  }
  void TearDown() override { ResetGlobals(); }

  TParamDesc& desc(uint16_t number, uint16_t index = 0) {
    for (TParamDesc& d : Descriptions.items())
      if (d.Number == number && d.Index == index) return d;
    throw std::runtime_error("no description");
  }
  std::string save(const std::string& name = "set.RXP") {
    EXPECT_TRUE(WriteTextLines(dir.file(name), ParameterSetFileLines(drive)));
    return dir.file(name);
  }

  TempDir dir;
};

TEST_F(ParamFilesTest, LayoutOfTheParameterSetFile) {
  const auto lines = ParameterSetFileLines(drive);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(Utf8ToCp1252(lines[i]).size(), 100u) << i;
  EXPECT_EQ(lines[1].substr(0, 30), "// Kembarune-Parameterdatei   ");
  EXPECT_EQ(lines[25], "&&");
  EXPECT_EQ(lines[26], "");  // an empty info text is one empty line
  EXPECT_EQ(lines[27], "&&");
  EXPECT_EQ(lines[28], "// Text35");
  EXPECT_EQ(lines[29], "!110;0;0;0;0");
  EXPECT_EQ(lines[30], "!300;125;125;125;125");
  EXPECT_EQ(lines[35], "!1978_0;5;5;5;5");  // the indexed parameter carries its index, 0 included
  const auto at = [&](const std::string& s) { return std::find(lines.begin(), lines.end(), s) - lines.begin(); };
  const auto opEnd = at("\"1505;Op5;0") + 1;
  EXPECT_EQ(lines[static_cast<size_t>(opEnd)], "  ");
  EXPECT_EQ(lines[static_cast<size_t>(opEnd) + 1], "// Ab hier Masterdefinition");  // no motor section
  EXPECT_EQ(lines[static_cast<size_t>(opEnd) + 2], "**Testsatz [M.RXV]");
  const auto rec = at("#110");
  EXPECT_EQ((std::vector<std::string>(lines.begin() + rec, lines.begin() + rec + 9)),
            (std::vector<std::string>{"#110", "Motortyp", "@Asynchron", "@Synchron", "0;0;0;0;0", "0", "1", "1", "135"}));
  EXPECT_EQ(lines[static_cast<size_t>(at("#300") + 2)], "125;125;125;125;125");  // numeric: no choice lines
  EXPECT_EQ(at("#301"), static_cast<long>(lines.size()));  // not present: no record
  EXPECT_LT(at("#1978;2"), static_cast<long>(lines.size()));
  EXPECT_EQ(lines[static_cast<size_t>(at("#1301") + 4)], "4294967295");
  EXPECT_EQ(lines.back(), "  ");
}

TEST_F(ParamFilesTest, RoundTripKeepsTheSet) {
  desc(300).Value1 = -20;
  desc(1978, 2).Value1 = 42;
  desc(1920).Value1 = 900;
  ParamSet.InfoText = "Anlage Süd\r\n\r\nzweite Zeile";
  ParamSet.SelectedMotorName = "Motor 7";
  drive.TypeData[3] = {0, "Caption", "Wert 3"};
  drive.FaultLog[2] = {17, 300, 5};
  drive.FaultLog[12] = {4, 77, 9};
  drive.OperatingData[4] = 12345;
  const std::string path = save();
  ResetGlobals();
  drive = DriveInfo();  // as a new run of the program has it
  ASSERT_EQ(ReadParameterSetFile(path, drive), kFileOk);
  EXPECT_EQ(desc(300).Value3, -20);
  EXPECT_EQ(desc(300).Min, -50);
  EXPECT_EQ(desc(1978, 2).Value4, 42);
  EXPECT_EQ(desc(1978).Value1, 5);
  EXPECT_EQ(desc(1301).Max, 4294967295LL);  // loads again as it was written
  EXPECT_EQ(desc(1922).Max, 900);           // follows the loaded 1920
  EXPECT_EQ(desc(110).Flags, 135 | kFlagSigned);
  EXPECT_EQ(desc(110).Choices.size(), 2u);
  EXPECT_EQ(Descriptions.size(), 7u);  // the description without flag 1 is gone
  EXPECT_EQ(ParamSet.InfoText, "Anlage Süd\r\n\r\nzweite Zeile");
  EXPECT_EQ(ParamSet.SelectedMotorName, "Motor 7");
  EXPECT_EQ(ParamSet.DescriptionTitle, "Testsatz [M.RXV]");
  EXPECT_EQ(drive.TypeData[3].Value, "Wert 3");
  EXPECT_EQ(drive.TypeData[25].Nummer, 1990);
  EXPECT_EQ(drive.FaultLog[2].Value, 5);
  EXPECT_EQ(drive.FaultLog[12].Code, 4);
  EXPECT_EQ(drive.FaultLog[12].Value, 0);  // the ring keeps two numbers only
  EXPECT_EQ(drive.OperatingData[4], 12345);
}

TEST_F(ParamFilesTest, TextsWrittenIntoTheSetNeverBreakIt) {
  // Language texts (headings, type-data captions, operating-data names) and drive texts (the
  // type-data values) go into the saved set as they are. Each case is the text and the value
  // that reads back.
  const struct { std::string text, back; } cases[] = {
      {"Typ;Version", "Typ;Version"},
      {"Typ\x1A" "daten", "Typ daten"},  // the old end-of-file mark would end the file there
      {"zwei\r\nZeilen", "zwei  Zeilen"},
      {"CR\rLF\n", "CR LF "},
      {"&&", "&&"},
      {"**Titel", "**Titel"},
      {std::string(300, 'x') + ";", std::string(300, 'x') + ";"},
  };
  for (const auto& c : cases) {
    makeSet();
    for (int n : {35, 36, 50, 53}) Lang.Texts[n] = c.text;
    for (int k = 0; k < 6; ++k) Lang.Texts[65 + k] = c.text;
    for (size_t k = 0; k < drive.TypeData.size(); ++k) drive.TypeData[k] = {0, c.text, c.text + std::to_string(k)};
    for (size_t k = 0; k < drive.OperatingData.size(); ++k) drive.OperatingData[k] = 1000 + static_cast<int32_t>(k);
    desc(300).Value1 = -20;
    const std::string path = save();
    ResetGlobals();
    drive = DriveInfo();  // as a new run of the program has it
    ASSERT_EQ(ReadParameterSetFile(path, drive), kFileOk) << c.back;
    EXPECT_EQ(desc(300).Value1, -20) << c.back;
    for (size_t k = 0; k < drive.TypeData.size(); ++k) EXPECT_EQ(drive.TypeData[k].Value, c.back + std::to_string(k)) << k;
    for (size_t k = 0; k < drive.OperatingData.size(); ++k) EXPECT_EQ(drive.OperatingData[k], 1000 + static_cast<int32_t>(k)) << c.back;
  }
}

TEST_F(ParamFilesTest, MasterNamesThatLookLikeValueLinesStayNames) {
  // A name below the title begins with a marker of the value sections above it.
  for (const std::string name : {"!5;1", "%0;9;9;9", "&Motor X", "\"1500;x;77", "§1540;y;z"}) {
    makeSet();
    desc(300).Name = name;
    ParamSet.SelectedMotorName = "M1";
    drive.FaultLog[0] = {3, 4, 5};
    drive.OperatingData[0] = 11;
    drive.TypeData[0].Value = "v";
    const std::string path = save();
    ResetGlobals();
    drive = DriveInfo();  // as a new run of the program has it
    ASSERT_EQ(ReadParameterSetFile(path, drive), kFileOk) << name;
    EXPECT_EQ(desc(300).Name, name);
    EXPECT_EQ(ParamSet.SelectedMotorName, "M1") << name;
    EXPECT_EQ(drive.FaultLog[0].Code, 3) << name;
    EXPECT_EQ(drive.OperatingData[0], 11) << name;
    EXPECT_EQ(drive.TypeData[0].Value, "v") << name;
  }
}

TEST_F(ParamFilesTest, ReaderFailuresTable) {
  const std::string good = save();
  std::vector<std::string> lines;
  ReadTextLines(good, lines);
  int n = 0;
  auto variant = [&](auto change) {
    std::vector<std::string> l = lines;
    change(l);
    const std::string path = dir.file("v" + std::to_string(++n) + ".RXP");
    WriteTextLines(path, l);
    return path;
  };
  // Each failure with the language text of its message.
  const struct { std::string path; int code; int text; } cases[] = {
      {dir.file("missing.RXP"), kFileCannotOpen, 181},
      {variant([](auto& l) { std::erase_if(l, [](const std::string& s) { return s.rfind("**", 0) == 0; }); }), kFileNoTitle, 182},
      {variant([](auto& l) { l.push_back("#500"); l.push_back("ends early"); }), kFileBadMaster, 183},
      {variant([](auto& l) { l.insert(l.begin() + 30, "!5000;1;1;1;1"); }), kFileBadNumber, 188},
  };
  for (const auto& c : cases) {
    ResetGlobals();
    drive = DriveInfo();  // as a new run of the program has it
    EXPECT_EQ(ReadParameterSetFile(c.path, drive), c.code) << c.path;
    Lang.Texts[c.text] = "Fehler " + std::to_string(c.text);
    EXPECT_EQ(ParamFileMessage(c.code, c.path), "Fehler " + std::to_string(c.text) + ": " + FileNamePart(c.path));
  }
  EXPECT_EQ(ParamFileCodeText(kFileOk), 0);
}

TEST_F(ParamFilesTest, InfoTextUnchangedAfterThreeRounds) {
  for (const char* info : {"", "\r\n", "\r\nerste Zeile leer", "letzte Zeile leer\r\n", "a\r\n\r\n\r\nb",
                           " &&", "&&\r\n&&", "  "}) {
    SCOPED_TRACE(info);
    makeSet();
    desc(300).Value1 = 77;
    ParamSet.InfoText = info;
    for (int round = 0; round < 3; ++round) {
      const std::string path = save();
      ResetGlobals();
      drive = DriveInfo();  // as a new run of the program has it
      ASSERT_EQ(ReadParameterSetFile(path, drive), kFileOk);
      EXPECT_EQ(ParamSet.InfoText, info) << "round " << round;
      EXPECT_EQ(desc(300).Value1, 77);
    }
  }
}

// Lines of a saved file, changed by CHANGE and written as NAME.
std::string variantOf(TempDir& dir, const std::string& good, const std::string& name,
                      const std::function<void(std::vector<std::string>&)>& change) {
  std::vector<std::string> l;
  EXPECT_TRUE(ReadTextLines(good, l));
  change(l);
  EXPECT_TRUE(WriteTextLines(dir.file(name), l));
  return dir.file(name);
}

TEST_F(ParamFilesTest, DamagedInfoBlocksNeverGiveAFactorySet) {
  desc(300).Value1 = 77;
  desc(1978, 2).Value1 = 42;
  ParamSet.InfoText = "Anlage 3";
  const std::string good = save();
  const auto at = [](std::vector<std::string>& l, const std::string& s, size_t nth = 0) {
    auto it = l.begin();
    for (;; ++it) {
      it = std::find(it, l.end(), s);
      if (it == l.end() || nth-- == 0) return it;
    }
  };
  // Each file loads the values it holds, or is refused with the reason.
  const struct {
    const char* what;
    std::function<void(std::vector<std::string>&)> change;
    int code;
    const char* info;
  } cases[] = {
      {"closing && missing", [&](auto& l) { l.erase(at(l, "&&", 1)); }, kFileInfoNotClosed, ""},
      {"bare && in the info text", [&](auto& l) { l.insert(at(l, "&&", 1), {"&&", "mehr Text"}); },
       kFileInfoNotClosed, ""},
      {"opening && missing", [&](auto& l) { l.erase(at(l, "&&")); }, kFileInfoNotClosed, ""},
      {"no info block", [&](auto& l) { l.erase(at(l, "&&"), at(l, "&&", 1) + 1); }, kFileOk, ""},
      {"two info blocks", [&](auto& l) { l.insert(at(l, "&&", 1) + 1, {"&&", "zweiter Block", "&&"}); }, kFileOk,
       "Anlage 3\r\nzweiter Block"},
      {"values after the master block", [&](auto& l) { l.push_back("!300;77;77;77;77"); l.erase(at(l, "!300;77;77;77;77")); },
       kFileOk, "Anlage 3"},
      {"info block with an empty line and a title-like line",
       [&](auto& l) { l.insert(at(l, "&&", 1), {"", " **kein Titel"}); }, kFileOk, "Anlage 3\r\n\r\n**kein Titel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = variantOf(dir, good, "damaged.RXP", c.change);
    ResetGlobals();
    drive = DriveInfo();  // as a new run of the program has it
    Lang.Texts[527] = "Infoblock offen";
    EXPECT_EQ(ReadParameterSetFile(path, drive), c.code);
    if (c.code == kFileOk) {
      EXPECT_EQ(desc(300).Value1, 77);
      EXPECT_EQ(desc(1978, 2).Value1, 42);
      EXPECT_EQ(ParamSet.InfoText, c.info);
    } else {
      EXPECT_EQ(ParamFileMessage(c.code, path), "Infoblock offen: damaged.RXP");
    }
  }
}

const std::vector<std::string> kMasterWithBadNumbers = {
    "**Fremd", "#300", "Beschleunigung", "0,0,0,0,125", "-50", "1000", "10", "15",
    "#5000", "Zu gross", "0,0,0,0,1", "0", "10", "1", "15",
    "#19201", "Fuenfstellig", "0,0,0,0,1", "0", "10", "1", "15",
    "#0;3", "Null", "0,0,0,0,1", "0", "10", "1", "15",
    "#1920", "Nenngeschwindigkeit", "0,0,0,0,1000", "0", "4000", "1", "15",
};

TEST_F(ParamFilesTest, RecordsWithoutAUsableNumberAreLeftOutOfASave) {
  ResetGlobals();
  drive = DriveInfo();  // as a new run of the program has it
  dir.writeLines("Bad.RXV", kMasterWithBadNumbers);
  const DescriptionReadResult r = LoadMasterDescription(dir.path(), "Bad.RXV");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.badNumbers.count, 3u);  // reported for the master's note
  EXPECT_EQ(r.badNumbers.first, (std::vector<std::string>{"5000", "19201", "0;3"}));
  MakeSetFromFactory();
  desc(300).Value1 = 33;
  FoundItems leftOut;
  const auto lines = ParameterSetFileLines(drive, &leftOut);
  EXPECT_EQ(leftOut.count, 3u);
  EXPECT_EQ(leftOut.text(), "3 (Zu gross, Fuenfstellig, Null)");
  for (const std::string& l : lines) {
    EXPECT_NE(l.rfind("!0", 0), 0u) << l;
    EXPECT_NE(l.rfind("#0", 0), 0u) << l;
  }
  ASSERT_TRUE(WriteTextLines(dir.file("bad.RXP"), lines));
  ResetGlobals();
  drive = DriveInfo();  // as a new run of the program has it
  FileLoadReport report;
  ASSERT_EQ(ReadParameterSetFile(dir.file("bad.RXP"), drive, &report), kFileOk);
  EXPECT_EQ(desc(300).Value1, 33);
  EXPECT_EQ(desc(1920).Value1, 1000);
  EXPECT_EQ(Descriptions.size(), 2u);
  EXPECT_EQ(LoadNotesText(report), "");
}

TEST_F(ParamFilesTest, SpeedLimitAtItsMinimumStillSavesALoadableFile) {
  // 1920 at its minimum pulls the maximum of 1922 down to 1922's minimum: no maximum the
  // reader takes, so the file says one above it and the values section sets it again.
  desc(1920).Value1 = 0;
  ParamSet.MaxSpeedValue = 0;
  ApplySpeedLimits();
  ASSERT_EQ(desc(1922).Max, 0);
  const std::string path = save();
  ResetGlobals();
  drive = DriveInfo();  // as a new run of the program has it
  ASSERT_EQ(ReadParameterSetFile(path, drive), kFileOk);
  EXPECT_EQ(desc(1922).Max, 0);
  EXPECT_EQ(desc(1922).Value1, 0);
}

TEST_F(ParamFilesTest, MinusOneMaximaOfOtherWriters) {
  // Other writers give the maximum 4294967295 as its 32-bit pattern.
  ResetGlobals();
  drive = DriveInfo();  // as a new run of the program has it
  dir.writeLines("Other.RXV", {"**Fremd", "#1301", "Zaehler", "0,0,0,0,7", "0", "-1", "1", "1",
                               "#1302", "Zaehler 2", "0,0,0,0,7", "0", "-2", "1", "1",
                               "#1303", "Negativ", "0,0,0,0,-7", "-10", "-1", "1", "1"});
  ASSERT_TRUE(LoadMasterDescription(dir.path(), "Other.RXV").ok());
  EXPECT_EQ(desc(1301).Max, 4294967295LL);
  EXPECT_EQ(desc(1302).Max, 4294967294LL);
  EXPECT_EQ(desc(1303).Max, -1);  // below a negative minimum -1 is itself
  dir.writeLines("Wide.RXV", {"**Fremd", "#1", "x", "0,0,0,0,0", "0", "-2147483649", "1", "1"});
  EXPECT_EQ(LoadMasterDescription(dir.path(), "Wide.RXV").error, DescriptionError::BadRecord);  // no 32-bit pattern

  makeSet();
  desc(1301).Value1 = -1;  // 4294967295 as the file holds it
  const std::string path = variantOf(dir, save(), "other.RXP", [](auto& l) {
    std::replace(l.begin(), l.end(), std::string("4294967295"), std::string("-1"));
  });
  ResetGlobals();
  drive = DriveInfo();  // as a new run of the program has it
  FileLoadReport report;
  ASSERT_EQ(ReadParameterSetFile(path, drive, &report), kFileOk);
  EXPECT_EQ(desc(1301).Max, 4294967295LL);
  EXPECT_EQ(LimitValue(desc(1301), desc(1301).Value1), 4294967295LL);
  EXPECT_EQ(report.outsideLimits.count, 0u);  // the top of an unsigned range is inside it
}

TEST_F(ParamFilesTest, LoadNotesSayWhatWasFoundOnce) {
  const auto texts = [] {
    for (int n : {528, 529, 530, 531, 532, 533, 534, 706}) Lang.Texts[n] = "T" + std::to_string(n);
  };
  // A description without flag 1 has a values line but no record: its master lacks it. The
  // sample masters have none; here every parameter is present.
  desc(301).Flags |= kFlagPresent;
  ParamSet.InfoText = "Gr\xC3\xBC\xC3\x9F" "e";
  const std::string clean = save();
  ResetGlobals();
  drive = DriveInfo();  // as a new run of the program has it
  texts();
  FileLoadReport report;
  ASSERT_EQ(ReadParameterSetFile(clean, drive, &report), kFileOk);
  EXPECT_EQ(LoadNotesText(report), "");  // a file of our own has nothing to say
  // An editor that leaves tabs behind the closing blanks cuts nothing.
  const std::string tabs = variantOf(dir, clean, "tabs.RXP", [](auto& l) {
    for (std::string& line : l)
      if (line == "  ") line += "\t\t";
  });
  ResetGlobals();
  drive = DriveInfo();  // as a new run of the program has it
  texts();
  ASSERT_EQ(ReadParameterSetFile(tabs, drive, &report), kFileOk);
  EXPECT_EQ(LoadNotesText(report), "");
  // A file cut inside the last record's flags line: that record is left out and named.
  TempDir::writeFile(dir.file("cutflags.RXP"), TempDir::readFile(clean).substr(0, TempDir::readFile(clean).size() - 6));
  ResetGlobals();
  drive = DriveInfo();  // as a new run of the program has it
  texts();
  ASSERT_EQ(ReadParameterSetFile(dir.file("cutflags.RXP"), drive, &report), kFileOk);
  EXPECT_FALSE(report.cutRecord.empty());
  EXPECT_NE(LoadNotesText(report).find("T706: " + report.cutRecord), std::string::npos) << LoadNotesText(report);

  const std::string path = variantOf(dir, clean, "notes.RXP", [](auto& l) {
    const auto valuesEnd = std::find(std::find(l.begin(), l.end(), "// Text35"), l.end(), "  ");
    l.insert(valuesEnd, {"!300;5000", "!110;-1", "!777;1", "!1978_9;1", "!778", "!779", "!780", "!781"});
    l.pop_back();  // the last record's end line: the file was cut after a record
  });
  TempDir::writeFile(path, TempDir::readFile(path) + "// \xC3\xA4\r\n");  // UTF-8 in the file
  ResetGlobals();
  drive = DriveInfo();  // as a new run of the program has it
  texts();
  ASSERT_EQ(ReadParameterSetFile(path, drive, &report), kFileOk);
  EXPECT_EQ(report.outsideLimits.count, 2u);
  EXPECT_EQ(report.outsideLimits.first, (std::vector<std::string>{"110", "300"}));
  EXPECT_EQ(report.missingFromMaster.count, 6u);
  EXPECT_EQ(report.missingFromMaster.text(), "6 (777, 1978.9, 778, 779, 780, ...)");
  EXPECT_EQ(report.cutAfter, "1978.2");
  EXPECT_TRUE(report.notCp1252);
  EXPECT_EQ(LoadNotesText(report), "T528\rT529: 2 (110, 300)\rT530: 6 (777, 1978.9, 778, 779, 780, ...)"
                                   "\rT531: 1978.2\rT533");
  EXPECT_EQ(desc(300).Value1, 5000);  // the set loads as the file holds it

  std::vector<std::string> many;
  for (int k = 1; k <= 250; ++k) many.push_back("#" + std::to_string(k) + ";" + std::to_string(k));
  dir.writeLines("many.olo", many);
  std::vector<std::pair<int32_t, int32_t>> rows;
  ASSERT_TRUE(ReadValueListFile(dir.file("many.olo"), rows, &report));
  EXPECT_EQ(rows.size(), 201u);
  EXPECT_EQ(rows.back().first, 201);
  EXPECT_EQ(report.droppedEntries, 49u);
  EXPECT_EQ(LoadNotesText(report), "T528\rT532: 49");
}

TEST_F(ParamFilesTest, SetAndValueListReadersRefuseOtherKindsAndHugeFiles) {
  Lang.Texts[520] = "keine Datei";
  Lang.Texts[521] = "zu gross";
  ::mkdir(dir.file("folder.RXP").c_str(), 0755);
  ::mkfifo(dir.file("pipe.olo").c_str(), 0644);
  ::symlink("/dev/zero", dir.file("zero.RXP").c_str());
  dir.write("huge.RXP", "**x\r\n");
  ASSERT_EQ(::truncate(dir.file("huge.RXP").c_str(), kMaxReadFileSize + 1), 0);
  dir.write("huge.olo", "#1;1\r\n");
  ASSERT_EQ(::truncate(dir.file("huge.olo").c_str(), kMaxReadFileSize + 1), 0);
  for (const auto& [name, reason] : std::vector<std::pair<std::string, std::string>>{
           {"folder.RXP", "keine Datei"}, {"zero.RXP", "keine Datei"}, {"huge.RXP", "zu gross 64"}}) {
    FileLoadReport report;
    EXPECT_EQ(ReadParameterSetFile(dir.file(name), drive, &report), kFileCannotOpen) << name;
    EXPECT_EQ(report.detail, reason) << name;
  }
  for (const auto& [name, reason] : std::vector<std::pair<std::string, std::string>>{
           {"pipe.olo", "keine Datei"}, {"huge.olo", "zu gross 64"}}) {
    FileLoadReport report;
    std::vector<std::pair<int32_t, int32_t>> rows;
    EXPECT_FALSE(ReadValueListFile(dir.file(name), rows, &report)) << name;
    EXPECT_EQ(report.detail, reason) << name;
  }
  Lang.Texts[181] = "Nicht zu oeffnen";
  EXPECT_EQ(ParamFileMessage(kFileCannotOpen, dir.file("huge.RXP"), "zu gross"), "Nicht zu oeffnen: huge.RXP\rzu gross");
}

// The values pass as the description list walk reads it, line by line: the reference for the
// bookkeeping that does the same in one pass.
void referenceValuesPass(const std::vector<std::string>& lines) {
  std::array<std::string, 6> f;
  for (const std::string& l : lines) {
    if (l.empty() || l[0] != '!') continue;
    SplitMax6(l.substr(1, 255), ';', 5, f);
    const int32_t n = StrToIntLoose(f[1]);
    const size_t us = f[1].find('_');
    const bool indexed = us != std::string::npos;
    const int32_t idx = indexed ? StrToIntLoose(f[1].substr(us + 1, 3)) : 0;
    for (TParamDesc& d : Descriptions.items()) {
      const bool match = d.Number == n && (!indexed || d.Index == idx);
      if (match) d.Value1 = d.Value2 = d.Value3 = d.Value4 = StrToIntLoose(f[2]);
      if (!indexed) {
        if (d.Number == 1920) ParamSet.MaxSpeedValue = d.Value1;
        if (d.Number == 1921 || d.Number == 1922 || d.Number == 1924 || d.Number == 1925) d.Max = ParamSet.MaxSpeedValue;
      }
      if (match) break;
    }
  }
}

TEST_F(ParamFilesTest, SpeedLimitsFollow1920AsTheListWalkSetsThem) {
  // Speed limits before, between and after two 1920 records (one indexed), values lines in
  // every order, lines that match nothing, and an indexed 1920 line that walks nothing.
  const std::vector<std::string> master = {
      "**Geschwindigkeiten",
      "#1921", "A", "0,0,0,0,1", "0", "9000", "1", "15", "#1920", "N", "0,0,0,0,1000", "0", "9000", "1", "15",
      "#1922", "B", "0,0,0,0,1", "0", "9000", "1", "15", "#1920;1", "N1", "0,0,0,0,2000", "0", "9000", "1", "15",
      "#1924", "C", "0,0,0,0,1", "0", "9000", "1", "15", "#300", "X", "0,0,0,0,1", "0", "9000", "1", "15",
      "#1925", "D", "0,0,0,0,1", "0", "9000", "1", "15", "#1925", "E", "0,0,0,0,1", "0", "9000", "1", "15"};
  const std::vector<std::vector<std::string>> valueSets = {
      {"!1920;700", "!1921;1", "!1922;2", "!1924;3", "!1925;4"},
      {"!1925;4", "!1922;2", "!1920;700", "!300;5", "!1920_1;800", "!1924;1"},
      {"!1920_1;800", "!999;1", "!1921;1", "!1920;650", "!1920_0;600", "!1922;1"},
      {"!1920;1", "!1920;2", "!1920_1;3", "!1920;4", "!1925_0;9", "!1921;5", "!300;1"},
  };
  for (size_t k = 0; k < valueSets.size(); ++k) {
    SCOPED_TRACE(k);
    std::vector<std::string> file = {"**Geschwindigkeiten"};
    file.insert(file.begin(), valueSets[k].begin(), valueSets[k].end());
    std::vector<std::string> block(master.begin() + 1, master.end());
    for (std::string& l : block)
      if (l.find(',') != std::string::npos) std::replace(l.begin(), l.end(), ',', ';');
    file.insert(file.end(), block.begin(), block.end());
    dir.writeLines("speed.RXP", file);
    for (int32_t before : {0, 123}) {
      ResetGlobals();
      drive = DriveInfo();  // as a new run of the program has it
      ParamSet.MaxSpeedValue = before;
      ASSERT_EQ(ReadParameterSetFile(dir.file("speed.RXP"), drive), kFileOk);
      const auto loaded = Descriptions.items();
      const int32_t loadedSpeed = ParamSet.MaxSpeedValue;
      ResetGlobals();
      drive = DriveInfo();  // as a new run of the program has it
      ParamSet.MaxSpeedValue = before;
      ASSERT_TRUE(ReadDescriptionsFromLines(file, valueSets[k].size() + 1).ok());
      referenceValuesPass(file);
      ASSERT_EQ(loaded.size(), Descriptions.size());
      for (size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_EQ(loaded[i].Max, Descriptions.items()[i].Max) << i;
        EXPECT_EQ(loaded[i].Value1, Descriptions.items()[i].Value1) << i;
      }
      EXPECT_EQ(loadedSpeed, ParamSet.MaxSpeedValue);
    }
  }
}

TEST_F(ParamFilesTest, DamagedSetFilesFromOtherWritersTable) {
  // Each case edits the lines of a saved set (as UTF-8 texts); the file is written in
  // Windows-1252, or as UTF-8 bytes. The load reads it right, or refuses it with a word, and
  // a number is never changed without one.
  desc(301).Flags |= kFlagPresent;  // every values line has its record
  StoreValue(desc(300), 77);
  drive.TypeData[3] = {0, "Gerät", "Version 1"};
  const std::string good = save();
  std::vector<std::string> goodLines;
  ASSERT_TRUE(ReadTextLines(good, goodLines));
  const auto replaced = [](const std::string& from, const std::string& to) {
    return [from, to](std::vector<std::string>& l) { std::replace(l.begin(), l.end(), from, to); };
  };
  const auto joined = [](const std::vector<std::string>& l) {
    std::string bytes;
    for (const std::string& line : l) bytes += line + "\r\n";
    return bytes;
  };
  enum Form { Cp1252, Utf8, Utf8Bom };
  struct Case {
    const char* name;
    std::function<void(std::vector<std::string>&)> edit;
    Form form;
    int code;
    int32_t value300;       // data set 1 of 300 afterwards (with kFileOk)
    std::string note;       // the load note
  };
  const Case cases[] = {
      {"as saved", [](auto&) {}, Cp1252, kFileOk, 77, ""},
      {"33-bit value", replaced("!300;77;77;77;77", "!300;4294967346;0;0;0"), Cp1252, kFileOk, 125, "T528\rT582: 1 (300)"},
      {"33-bit parameter number", replaced("!300;77;77;77;77", "!4294967596;1"), Cp1252, kFileBadNumber, 0, ""},
      {"value that is no number", replaced("!300;77;77;77;77", "!300;x"), Cp1252, kFileOk, 0, "T528\rT591: 1 (300)"},
      {"33-bit fault log entry", replaced("%2;0;0;0", "%2;12345678901;0;0"), Cp1252, kFileOk, 77, "T528\rT582: 1 (%2)"},
      {"33-bit factory value in the master", replaced("125;125;125;125;125", "125;125;125;125;99999999999"), Cp1252,
       kFileOk, 77, "T528\rT582: 1 (300)"},
      {"UTF-8", [](auto&) {}, Utf8, kFileOk, 77, ""},
      {"UTF-8 with a byte order mark", [](auto&) {}, Utf8Bom, kFileOk, 77, ""},
      {"UTF-8 with a character Windows-1252 lacks", replaced("Beschleunigung", "Beschleunigung \xCE\xA9"), Utf8,
       kFileOk, 77, "T528\rT584: 1"},
      {"title only", [](auto& l) { l = {"**Nur ein Titel"}; }, Cp1252, kFileNoParameters, 0, ""},
      {"no parameter at all",
       [](auto& l) {
         l.erase(std::find(l.begin(), l.end(), "#110"), l.end());
         std::erase_if(l, [](const std::string& line) { return line.rfind('!', 0) == 0; });
       },
       Cp1252, kFileNoParameters, 0, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> l = goodLines;
    c.edit(l);
    const std::string path = dir.file("damaged.RXP");
    if (c.form == Cp1252) ASSERT_TRUE(WriteTextLines(path, l));
    else TempDir::writeFile(path, (c.form == Utf8Bom ? "\xEF\xBB\xBF" : "") + joined(l));
    ResetGlobals();
    drive = DriveInfo();  // as a new run of the program has it
    for (int n = 528; n <= 591; ++n) Lang.Texts[n] = "T" + std::to_string(n);
    FileLoadReport report;
    ASSERT_EQ(ReadParameterSetFile(path, drive, &report), c.code) << c.name;
    if (c.code != kFileOk) continue;
    EXPECT_EQ(LoadNotesText(report), c.note) << c.name;
    EXPECT_EQ(desc(300).Value1, c.value300) << c.name;
    // Every type-data row ("§" is two bytes in UTF-8) and every text reads as written.
    EXPECT_EQ(drive.TypeData[3].Caption, "Gerät") << c.name;
    EXPECT_EQ(drive.TypeData[3].Value, "Version 1") << c.name;
    EXPECT_EQ(drive.TypeData[25].Nummer, TypePnus[25]) << c.name;
    EXPECT_EQ(ParamSet.DescriptionTitle, "Testsatz [M.RXV]") << c.name;
  }
}

TEST_F(ParamFilesTest, EachOfTwoDescriptionsOfOneNumberKeepsItsValue) {
  // A master may list a number twice; a description that is not present may share it too.
  dir.writeLines("D.RXV", {"**Doppelt",
                           "#120", "Leistung A", "0,0,0,0,110", "0", "1000", "1", "15",
                           "#120", "Verborgen", "0,0,0,0,5", "0", "1000", "1", "2",
                           "#120", "Leistung B", "0,0,0,0,90", "0", "1000", "1", "15"});
  ResetGlobals();
  drive = DriveInfo();  // as a new run of the program has it
  ASSERT_TRUE(LoadMasterDescription(dir.path(), "D.RXV").ok());
  MakeSetFromFactory();
  auto& items = Descriptions.items();
  items[0].Value1 = 110;
  items[1].Value1 = 77;
  items[2].Value1 = 90;
  const std::string path = save("dup.RXP");
  for (int round = 0; round < 2; ++round) {
    ResetGlobals();
    drive = DriveInfo();  // as a new run of the program has it
    ASSERT_EQ(ReadParameterSetFile(path, drive), kFileOk);
    ASSERT_EQ(Descriptions.size(), 2u);  // the one not present has no record
    EXPECT_EQ(items[0].Name, "Leistung A");
    EXPECT_EQ(items[0].Value1, 110) << round;
    EXPECT_EQ(items[1].Name, "Leistung B");
    EXPECT_EQ(items[1].Value1, 90) << round;
    save("dup.RXP");
  }
  // A file that holds one line for the number still fills the first description, as before.
  variantOf(dir, path, "one.RXP", [](auto& l) {
    l.erase(std::find(l.begin(), l.end(), "!120;90;90;90;90"));
    std::replace(l.begin(), l.end(), std::string("!120;110;110;110;110"), std::string("!120;33"));
  });
  ResetGlobals();
  drive = DriveInfo();  // as a new run of the program has it
  ASSERT_EQ(ReadParameterSetFile(dir.file("one.RXP"), drive), kFileOk);
  EXPECT_EQ(items[0].Value1, 33);
  EXPECT_EQ(items[1].Value1, 90);  // the factory value of its record
}

TEST_F(ParamFilesTest, DamagedValueListEntriesAreSaidOnLoad) {
  for (int n = 528; n <= 591; ++n) Lang.Texts[n] = "T" + std::to_string(n);
  dir.writeLines("bad.olo", {"#110;1", "#120;12345678901", "#4294967416;5", "#0;x", "#abc;7", "#1920;-5", "#302;",
                             "#4398;7", "#-302;8", "#4096;9", "#4095;10"});
  std::vector<std::pair<int32_t, int32_t>> rows;
  FileLoadReport report;
  ASSERT_TRUE(ReadValueListFile(dir.file("bad.olo"), rows, &report));
  // Numbers beyond 32 bits are not loaded; entries without a number are shown, never saved;
  // a number no telegram can carry (4398 would go out as 302) is not loaded.
  EXPECT_EQ(rows, (std::vector<std::pair<int32_t, int32_t>>{{110, 1}, {0, 0}, {0, 7}, {1920, -5}, {302, 0}, {4095, 10}}));
  EXPECT_EQ(LoadNotesText(report),
            "T528\rT534: 3 (4398, -302, 4096)\rT582: 2 (120, 4294967416)\rT591: 1 (302)\rT583: 2 (#0;x, #abc;7)");
  const auto lines = ValueListFileLines();
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 7, lines.end()),
            (std::vector<std::string>{"#110;1", "#1920;-5", "#302;0", "#4095;10", "  "}));
}

TEST_F(ParamFilesTest, ValueListFiles) {
  EXPECT_EQ(ValueListFileLines().size(), 8u);  // header and terminator only
  ParamSet.ValueList[0] = {110, 1};
  ParamSet.ValueList[3] = {1920, -5};
  const auto lines = ValueListFileLines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(Utf8ToCp1252(lines[1]).size(), 100u);
  EXPECT_EQ(lines[5].size(), 91u);
  EXPECT_EQ(lines[6].size(), 82u);
  EXPECT_EQ(lines[7], "#110;1");
  EXPECT_EQ(lines[8], "#1920;-5");
  ASSERT_TRUE(WriteTextLines(dir.file("v.OLO"), lines));
  ParamSet.ValueList = {};
  std::vector<std::pair<int32_t, int32_t>> rows;
  ASSERT_TRUE(ReadValueListFile(dir.file("v.OLO"), rows));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(ParamSet.ValueList[1].Value, -5);
  std::vector<std::string> many(250, "#1;2");
  dir.writeLines("many.olo", many);
  ASSERT_TRUE(ReadValueListFile(dir.file("many.olo"), rows));
  EXPECT_EQ(rows.size(), 201u);  // no slot for more
  // The same list saved by a Windows editor as "Unicode": read as it was, nothing said.
  std::string utf8;
  for (const std::string& l : lines) utf8 += l + "\r\n";
  TempDir::writeFile(dir.file("u16.olo"), "\xFF\xFE" + Utf8ToUtf16(utf8, false));
  ParamSet.ValueList = {};
  FileLoadReport report;
  ASSERT_TRUE(ReadValueListFile(dir.file("u16.olo"), rows, &report));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(ParamSet.ValueList[0].Number, 110);
  EXPECT_EQ(ParamSet.ValueList[1].Value, -5);
  EXPECT_EQ(LoadNotesText(report), "");
}

// A parameter-set file saved by a Windows editor as "Unicode" loads as the file it was made
// from, umlauts included.
TEST_F(ParamFilesTest, SetFileInUtf16LoadsAsItsOriginal) {
  desc(300).Value1 = -20;
  ParamSet.InfoText = "Anlage S\xC3\xBC" "d";
  const std::string path = save();
  const std::string utf8 = Cp1252ToUtf8(TempDir::readFile(path));
  ResetGlobals();
  drive = DriveInfo();  // as a new run of the program has it
  FileLoadReport original;
  ASSERT_EQ(ReadParameterSetFile(path, drive, &original), kFileOk);
  for (bool be : {false, true}) {
    TempDir::writeFile(dir.file("u16.RXP"), std::string(be ? "\xFE\xFF" : "\xFF\xFE") + Utf8ToUtf16(utf8, be));
    ResetGlobals();
    drive = DriveInfo();  // as a new run of the program has it
    FileLoadReport report;
    ASSERT_EQ(ReadParameterSetFile(dir.file("u16.RXP"), drive, &report), kFileOk);
    EXPECT_EQ(desc(300).Value1, -20);
    EXPECT_EQ(ParamSet.InfoText, "Anlage S\xC3\xBC" "d");
    EXPECT_EQ(LoadNotesText(report), LoadNotesText(original));
  }
}

TEST_F(ParamFilesTest, InfoLinesThatLookLikeDataLinesStayInfo) {
  // Each line would otherwise read as a block marker, the title, a value, a drive-information
  // row or the motor; "!Wort" would even fail the load as a bad parameter number.
  const char* const kLines[] = {"&&", "&&Ende", " &&", "  **eingerückt", "**Titel", "!300;9", "!Wort",
                                "§1540;x;y", "%3;1;2;3", "\"1500;a;5", "&Motor", "#12 Tür", "// Notiz",
                                "4711", "@Wahl", "  "};
  for (const char* line : kLines) {
    SCOPED_TRACE(line);
    makeSet();
    const std::string info = std::string("Kopf\r\n") + line + "\r\nFuß";
    ParamSet.InfoText = info;
    const std::string path = save();
    ResetGlobals();
    drive = DriveInfo();  // as a new run of the program has it
    ASSERT_EQ(ReadParameterSetFile(path, drive), kFileOk);
    EXPECT_EQ(ParamSet.InfoText, info);
    EXPECT_EQ(ParamSet.DescriptionTitle, "Testsatz [M.RXV]");
    EXPECT_EQ(desc(300).Value1, 125);
    EXPECT_EQ(drive.TypeData[0].Caption, "");
    EXPECT_EQ(drive.FaultLog[3].Code, 0);
    EXPECT_EQ(drive.OperatingData[0], 0);
    EXPECT_EQ(ParamSet.SelectedMotorName, "");
  }
}

TEST_F(ParamFilesTest, TableIndexesFromTheFileStayInsideTheTables) {
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadTextLines(save(), lines));
  const auto master = std::find(lines.begin(), lines.end(), "// Ab hier Masterdefinition");
  lines.insert(master, {"%20;7;8;9", "%21;1;1;1", "%-1;2;2;2", "%99999999999;3;3;3", "§9999;Zu viel;x", "§9998;Noch eine;y"});
  ASSERT_TRUE(WriteTextLines(dir.file("extra.RXP"), lines));
  ResetGlobals();
  drive = DriveInfo();  // as a new run of the program has it
  ASSERT_EQ(ReadParameterSetFile(dir.file("extra.RXP"), drive), kFileOk);
  for (size_t i = 0; i < 20; ++i) EXPECT_EQ(drive.FaultLog[i].Code, 0) << i;
  EXPECT_EQ(drive.FaultLog[20].Code, 7);  // the spare entry is in the table
  EXPECT_EQ(drive.FaultLog[20].Value, 9);
  EXPECT_EQ(drive.TypeData[25].Nummer, 1990);  // rows past the table are not read
}

TEST_F(ParamFilesTest, FailedWriteKeepsThePreviousFile) {
  const std::string path = save();
  const std::string before = test::TempDir::readFile(path);
  desc(300).Value1 = 1;  // a change that must not reach the file
  rlimit oldLimit{}, oldFiles{};
  getrlimit(RLIMIT_FSIZE, &oldLimit);
  getrlimit(RLIMIT_NOFILE, &oldFiles);
  void (*oldHandler)(int) = SIG_DFL;
  const struct {
    const char* what;
    std::function<void()> arrange, undo;
  } cases[] = {
      {"temporary file cannot be made",
       [&] {
         rlimit none = oldFiles;
         none.rlim_cur = 0;
         setrlimit(RLIMIT_NOFILE, &none);
       },
       [&] { setrlimit(RLIMIT_NOFILE, &oldFiles); }},
      {"target is read-only", [&] { SetReadOnly(path, true); }, [&] { SetReadOnly(path, false); }},
      {"disk fills up while writing",
       [&] {
         oldHandler = std::signal(SIGXFSZ, SIG_IGN);
         rlimit small = oldLimit;
         small.rlim_cur = 1000;
         setrlimit(RLIMIT_FSIZE, &small);
       },
       [&] {
         setrlimit(RLIMIT_FSIZE, &oldLimit);
         std::signal(SIGXFSZ, oldHandler);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    std::string error;
    const bool written = WriteTextLines(path, ParameterSetFileLines(drive), &error);
    c.undo();
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(test::TempDir::readFile(path), before);
    EXPECT_FALSE(dir.exists("set.RXP.tmp~"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);  // M.RXV, set.RXP
  }
}

TEST_F(ParamFilesTest, ChoiceLinesAreTheParametersOwn) {
  // 110 offers two values but has one text of its own: the text of the description after it
  // is not written, or the file would give it to 110 when loaded.
  desc(110).Choices.pop_back();
  desc(300).Flags &= static_cast<uint8_t>(~kFlagNumeric);
  desc(300).Choices = {{"Langsam"}, {"Schnell"}};
  desc(300).Min = 0;
  desc(300).Max = 0;  // one value: one line, however many texts it has
  const auto lines = ParameterSetFileLines(drive);
  const auto rec = std::find(lines.begin(), lines.end(), "#110");
  EXPECT_EQ((std::vector<std::string>(rec + 1, rec + 4)),
            (std::vector<std::string>{"Motortyp", "@Asynchron", "0;0;0;0;0"}));
  const auto rec300 = std::find(lines.begin(), lines.end(), "#300");
  EXPECT_EQ(rec300[2], "@Langsam");
  EXPECT_EQ(rec300[3], "125;125;125;125;125");
  EXPECT_EQ(Descriptions.cursor(), static_cast<std::ptrdiff_t>(Descriptions.size()) - 1);  // the walk ends on the last
}

// The set that the reference files were written from, by hand, after the layout of the two
// formats.
const std::vector<std::string> kGoldenMaster = {
    "**Testsatz",
    "#110", "Motortyp", "@Asynchron", "@Synchron", "0,0,0,0,0", "0", "1", "1", "135",
    "#300", "Beschleunigung", "0,0,0,0,125", "-50", "1000", "10", "15",
    "#301", "Versteckt", "0,0,0,0,1", "0", "10", "1", "2",
    "#305", "Betriebsart", "@Aus", "@Ein", "0,0,0,0,1", "0", "3", "1", "7",
    "#306", "Richtung", "@Auf", "@Ab", "0,0,0,0,0", "0", "1", "1", "7",
    "#1301", "Z\xE4hler", "0,0,0,0,7", "0", "4294967295", "1", "1",
    "#1920", "Nenngeschwindigkeit", "0,0,0,0,1000", "0", "4000", "1", "15",
    "#1922", "V2", "0,0,0,0,800", "0", "4000", "1", "15",
    "#1978", "Tabelle 0", "0,0,0,0,5", "0", "100", "1", "15",
    "#1978;2", "Tabelle 2", "0,0,0,0,7", "0", "100", "1", "15",
};
const char* const kGoldenInfo =
    "Anlage Süd, Aufzug 2\r\n\r\n#12 Tür prüfen\r\n&&\r\n**kein Titel\r\n!300;9\r\n§1540;x;y\r\n%3;1;2;3\r\n"
    "\"1500;a;5\r\n&Motor X\r\n// Kommentar\r\n4711";

std::vector<std::string> crLfLines(const std::string& bytes) {
  std::vector<std::string> out;
  size_t start = 0, end;
  while ((end = bytes.find("\r\n", start)) != std::string::npos) {
    out.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  if (start < bytes.size()) out.push_back(bytes.substr(start));
  return out;
}

class GoldenFilesTest : public ::testing::Test {
 protected:
  DriveInfo drive;  // what a drive told, read or loaded
  void SetUp() override {
    ResetGlobals();
    const std::pair<int, const char*> texts[] = {
        {35, "Aktuelle Parameter"}, {36, "Umrichtertypdaten"}, {53, "Fehlerspeicher"},
        {50, "Betriebsdaten"},      {116, "Motor aus Datenbank"}, {65, "Betriebsstunden"},
        {66, "Motorlaufstunden"},   {67, "Energie"},           {68, "Netzeinschaltungen"},
        {69, "Übertemperaturen"},   {70, "Überspannungen"}};
    for (const auto& [n, t] : texts) Lang.Texts[n] = t;
  }
  void TearDown() override { ResetGlobals(); }

  void makeGoldenSet() {
    dir.writeLines("M.RXV", kGoldenMaster);
    ASSERT_TRUE(LoadMasterDescription(dir.path(), "M.RXV").ok());
    MakeSetFromFactory();
    const auto set = [](uint16_t number, uint16_t index, std::array<int32_t, 4> v) {
      for (TParamDesc& d : Descriptions.items())
        if (d.Number == number && d.Index == index) std::tie(d.Value1, d.Value2, d.Value3, d.Value4) = std::tuple_cat(v);
    };
    set(110, 0, {1, 1, 1, 1});
    set(300, 0, {-20, 125, 7, -8});  // data sets that differ
    set(301, 0, {3, 3, 3, 3});
    set(305, 0, {2, 2, 2, 2});
    set(1301, 0, {123456, 123456, 123456, 123456});
    set(1920, 0, {900, 900, 900, 900});  // 1922 keeps the limit the master load gave it
    set(1978, 2, {42, 42, 42, 42});
    ParamSet.InfoText = kGoldenInfo;
    ParamSet.SelectedMotorName = "Motor 7 (5,5 kW)";
    for (size_t k = 0; k < drive.TypeData.size(); ++k) drive.TypeData[k] = {0, "Feld " + std::to_string(k), ""};
    drive.TypeData[0] = {0, "Umrichtertyp", "RX745-011"};
    drive.TypeData[3] = {0, "Software", "V4.21"};
    drive.TypeData[25] = {0, "Typtext", "RX745_B - 745"};
    drive.FaultLog[0] = {17, 300, 5};
    drive.FaultLog[1] = {2, 12, -4};
    drive.FaultLog[9] = {99, 1, 1};
    drive.FaultLog[10] = {4, 77, 9};  // the ring keeps code and time only
    drive.FaultLog[19] = {8, 65535, 0};
    drive.FaultLog[20] = {1, 2, 3};   // the spare entry is not written
    drive.OperatingData = {12345, 6789, 100000, 42, 0, -1};
  }

  std::string golden() { return test::TempDir::readFile(test::GoldenFile("set.RXP")); }

  test::TempDir dir;
};

TEST_F(GoldenFilesTest, WrittenSetEqualsTheReferenceFile) {
  makeGoldenSet();
  ASSERT_TRUE(WriteTextLines(dir.file("out.RXP"), ParameterSetFileLines(drive)));
  const std::string written = dir.read("out.RXP");
  EXPECT_EQ(crLfLines(written), crLfLines(golden()));
  EXPECT_EQ(written, golden());
}

TEST_F(GoldenFilesTest, ReferenceFileLoadsEveryField) {
  ASSERT_EQ(ReadParameterSetFile(test::GoldenFile("set.RXP"), drive), kFileOk);
  const struct {
    uint16_t number, index;
    std::string name;
    std::vector<std::string> choices;
    int32_t value, factory;
    int64_t min, max;
    uint32_t divisor;
    uint8_t flags;
  } expected[] = {
      {110, 0, "Motortyp", {"Asynchron", "Synchron"}, 1, 0, 0, 1, 1, 135 | kFlagSigned},
      {300, 0, "Beschleunigung", {}, -20, 125, -50, 1000, 10, 15 | kFlagSigned},
      {305, 0, "Betriebsart", {"Aus", "Ein"}, 2, 1, 0, 3, 1, 7 | kFlagSigned},
      {306, 0, "Richtung", {"Auf", "Ab"}, 0, 0, 0, 1, 1, 7 | kFlagSigned},
      {1301, 0, "Zähler", {}, 123456, 7, 0, 4294967295LL, 1, 1 | kFlagSigned},
      {1920, 0, "Nenngeschwindigkeit", {}, 900, 1000, 0, 4000, 1, 15 | kFlagSigned},
      {1922, 0, "V2", {}, 800, 800, 0, 900, 1, 15 | kFlagSigned},  // limited by the loaded 1920
      {1978, 0, "Tabelle 0", {}, 5, 5, 0, 100, 1, 15 | kFlagSigned},
      {1978, 2, "Tabelle 2", {}, 42, 7, 0, 100, 1, 15 | kFlagSigned},
  };
  ASSERT_EQ(Descriptions.size(), std::size(expected));  // 301 had no record: it is gone
  for (size_t i = 0; i < std::size(expected); ++i) {
    const auto& e = expected[i];
    const TParamDesc& d = Descriptions.items()[i];
    SCOPED_TRACE(d.Name);
    EXPECT_EQ(d.Number, e.number);
    EXPECT_EQ(d.Index, e.index);
    EXPECT_EQ(d.Name, e.name);
    std::vector<std::string> choices;
    for (const TChoiceText& c : d.Choices) choices.push_back(c.Text);
    EXPECT_EQ(choices, e.choices);
    EXPECT_EQ((std::array{d.Value1, d.Value2, d.Value3, d.Value4}), (std::array{e.value, e.value, e.value, e.value}));
    EXPECT_EQ(d.FactoryValue, e.factory);
    EXPECT_EQ(d.Min, e.min);
    EXPECT_EQ(d.Max, e.max);
    EXPECT_EQ(d.Divisor, e.divisor);
    EXPECT_EQ(d.Flags, e.flags);
  }
  EXPECT_EQ(ParamSet.DescriptionTitle, "Testsatz [M.RXV]");
  EXPECT_EQ(ParamSet.InfoText, kGoldenInfo);
  EXPECT_EQ(ParamSet.SelectedMotorName, "Motor 7 (5,5 kW)");
  EXPECT_EQ(ParamSet.MaxSpeedValue, 900);
  for (size_t k = 0; k < drive.TypeData.size(); ++k) {
    EXPECT_EQ(drive.TypeData[k].Nummer, TypePnus[k]) << k;
    const std::string caption = k == 0 ? "Umrichtertyp" : k == 3 ? "Software" : k == 25 ? "Typtext" : "Feld " + std::to_string(k);
    EXPECT_EQ(drive.TypeData[k].Caption, caption) << k;
    EXPECT_EQ(drive.TypeData[k].Value, k == 0 ? "RX745-011" : k == 3 ? "V4.21" : k == 25 ? "RX745_B - 745" : "") << k;
  }
  std::array<TFaultEntry, 21> faults{};
  faults[0] = {17, 300, 5};
  faults[1] = {2, 12, -4};
  faults[9] = {99, 1, 1};
  faults[10] = {4, 77, 0};
  faults[19] = {8, 65535, 0};
  for (size_t i = 0; i < faults.size(); ++i)
    EXPECT_EQ((std::array{drive.FaultLog[i].Code, drive.FaultLog[i].Time, drive.FaultLog[i].Value}),
              (std::array{faults[i].Code, faults[i].Time, faults[i].Value})) << i;
  EXPECT_EQ(drive.OperatingData, (std::array<int32_t, 6>{12345, 6789, 100000, 42, 0, -1}));
}

TEST_F(GoldenFilesTest, SavingALoadedSetChangesOnlyWhatLoadingChanges) {
  ASSERT_EQ(ReadParameterSetFile(test::GoldenFile("set.RXP"), drive), kFileOk);
  ASSERT_TRUE(WriteTextLines(dir.file("once.RXP"), ParameterSetFileLines(drive)));
  const std::string once = dir.read("once.RXP");

  // Loading gives all four data sets the first value, drops the description that had no
  // record (and with it its values line), adds the "signed" flag to every record and limits
  // 1922 by the loaded 1920; nothing else may differ.
  std::vector<std::string> expected = crLfLines(golden());
  *std::find(expected.begin(), expected.end(), "!300;-20;125;7;-8") = "!300;-20;-20;-20;-20";
  expected.erase(std::find(expected.begin(), expected.end(), "!301;3;3;3;3"));
  for (auto it = std::find(expected.begin(), expected.end(), "// Ab hier Masterdefinition"); it != expected.end(); ++it) {
    if (it->empty() || (*it)[0] != '#') continue;
    const auto end = std::find(it, expected.end(), "  ");  // the record's terminator
    end[-1] = std::to_string(std::stoi(end[-1]) | kFlagSigned);
    if (*it == "#1922") end[-3] = "900";
  }
  EXPECT_EQ(crLfLines(once), expected);

  // A second round changes nothing more.
  ResetGlobals();
  drive = DriveInfo();  // as a new run of the program has it
  SetUp();
  ASSERT_EQ(ReadParameterSetFile(dir.file("once.RXP"), drive), kFileOk);
  ASSERT_TRUE(WriteTextLines(dir.file("twice.RXP"), ParameterSetFileLines(drive)));
  EXPECT_EQ(dir.read("twice.RXP"), once);
}

TEST_F(GoldenFilesTest, ValueListEqualsAndReloadsTheReferenceFile) {
  ParamSet.ValueList[0] = {110, 1};
  ParamSet.ValueList[2] = {1920, -5};
  ParamSet.ValueList[3] = {1978, 2000042};
  ParamSet.ValueList[5] = {300, 0};
  const std::string reference = test::TempDir::readFile(test::GoldenFile("values.olo"));
  ASSERT_TRUE(WriteTextLines(dir.file("out.olo"), ValueListFileLines()));
  EXPECT_EQ(dir.read("out.olo"), reference);

  std::vector<std::pair<int32_t, int32_t>> rows;
  ASSERT_TRUE(ReadValueListFile(test::GoldenFile("values.olo"), rows));
  const std::vector<std::pair<int32_t, int32_t>> entries = {{110, 1}, {1920, -5}, {1978, 2000042}, {300, 0}};
  EXPECT_EQ(rows, entries);
  for (size_t i = 0; i < entries.size(); ++i)
    EXPECT_EQ((std::pair{ParamSet.ValueList[i].Number, ParamSet.ValueList[i].Value}), entries[i]) << i;
  ASSERT_TRUE(WriteTextLines(dir.file("again.olo"), ValueListFileLines()));
  EXPECT_EQ(dir.read("again.olo"), reference);

  EXPECT_FALSE(ReadValueListFile(dir.file("missing.olo"), rows));
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(ParamSet.ValueList[0].Number, 0);
}

}  // namespace
}  // namespace vesk
