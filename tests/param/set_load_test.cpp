#include <gtest/gtest.h>

#include "fixtures/temp_dir.h"
#include "model/descriptions.h"
#include "model/global.h"
#include "model/language.h"
#include "model/text_file.h"
#include "base/paths.h"
#include "param/param_set.h"
#include "param/set_load.h"

namespace vesk {
namespace {

using test::TempDir;

const std::vector<std::string> kLoadMaster = {
    "**Testsatz", "#300", "Beschleunigung", "0,0,0,0,125", "-50", "1000", "10", "15",
    "#1920", "Nenngeschwindigkeit", "0,0,0,0,1000", "0", "4000", "1", "15",
    "#1922", "V2", "0,0,0,0,800", "0", "4000", "1", "15",
};

// Every field a set load may touch, named, so a comparison says which one differs.
std::vector<std::string> setDifferences(const ParamSetState& a, const ParamSetState& b) {
  std::vector<std::string> d;
  const auto check = [&d](bool same, const char* name) {
    if (!same) d.push_back(name);
  };
  check(a.HydMaster == b.HydMaster, "HydMaster");
  check(a.ParamSetValid == b.ParamSetValid, "ParamSetValid");
  check(a.ValueListMode == b.ValueListMode, "ValueListMode");
  check(a.ParamSetModified == b.ParamSetModified, "ParamSetModified");
  check(a.ListHasRows == b.ListHasRows, "ListHasRows");
  check(a.MasterLoaded == b.MasterLoaded, "MasterLoaded");
  check(a.MotorTypeFlag == b.MotorTypeFlag, "MotorTypeFlag");
  check(a.ChangedOnly == b.ChangedOnly, "ChangedOnly");
  check(a.MotorChanged == b.MotorChanged, "MotorChanged");
  check(a.MaxSpeedValue == b.MaxSpeedValue, "MaxSpeedValue");
  check(a.CurrentFile == b.CurrentFile, "CurrentFile");
  check(a.StampedFile == b.StampedFile, "StampedFile");
  check(a.StampedAs == b.StampedAs, "StampedAs");
  check(a.MasterSelection == b.MasterSelection, "MasterSelection");
  check(a.DescriptionTitle == b.DescriptionTitle, "DescriptionTitle");
  check(a.InfoText == b.InfoText, "InfoText");
  check(a.SelectedMotorName == b.SelectedMotorName, "SelectedMotorName");
  bool sameList = true;
  for (size_t k = 0; k < a.ValueList.size(); ++k)
    sameList = sameList && a.ValueList[k].Number == b.ValueList[k].Number && a.ValueList[k].Value == b.ValueList[k].Value;
  check(sameList, "ValueList");
  check(a.NotFromDrive == b.NotFromDrive, "NotFromDrive");
  return d;
}

// The drive information as a load leaves it, in one comparable text.
std::string driveDataText(const DriveInfo& drive) {
  std::string s;
  for (const TTyp& t : drive.TypeData) s += std::to_string(t.Nummer) + t.Caption + "=" + t.Value + (t.NotRead ? "?" : "") + ";";
  for (const TFaultEntry& e : drive.FaultLog)
    s += std::to_string(e.Code) + "/" + std::to_string(e.Time) + "/" + std::to_string(e.Value) + "/" +
         std::to_string(e.NotRead) + ";";
  for (size_t k = 0; k < drive.OperatingData.size(); ++k) s += std::to_string(drive.OperatingData[k]) + (drive.OperatingNotRead[k] ? "?" : "") + ";";
  return s;
}

class SetLoadTest : public ::testing::Test {
 protected:
  DriveInfo drive;  // what a drive told, read or loaded
  void SetUp() override {
    dir.writeLines("M.RXV", kLoadMaster);
    ASSERT_TRUE(LoadMasterDescription(dir.path(), "M.RXV").ok());
    MakeSetFromFactory();
    for (int n : {181, 182, 183, 188, 527, 570}) Lang.Texts[n] = "Fehler" + std::to_string(n);
  }

  // A good set file: info text, values, drive information and a motor.
  std::vector<std::string> goodLines() {
    std::vector<std::string> l = {"&&", "Aufzug 3", "&&", "!300;200", "!1920;1500", "\xA7" "1547;Typ;RX745",
                                  "%0;11;22;33", "\"1500;Betrieb;4711", "&Motor A", "**Geladener Satz"};
    l.insert(l.end(), kLoadMaster.begin() + 1, kLoadMaster.end());
    return l;
  }
  std::string write(const std::string& name, std::vector<std::string> lines) {
    dir.writeLines(name, lines);
    return dir.file(name);
  }
  // The state of an earlier set that a load replaces: every field away from its start value.
  void setEarlierSet() {
    ParamSet.HydMaster = true;
    ParamSet.ParamSetValid = true;
    ParamSet.ListHasRows = true;
    ParamSet.MasterLoaded = true;
    ParamSet.MotorTypeFlag = true;
    ParamSet.ChangedOnly = true;
    ParamSet.MotorChanged = true;
    ParamSet.ParamSetModified = true;
    ParamSet.MaxSpeedValue = 777;
    ParamSet.CurrentFile = "/alt/alt.RXP";
    ParamSet.StampedFile = "/alt/alt.RXP";
    ParamSet.StampedAs = {5, 6};
    ParamSet.MasterSelection = "ALT.RXV";
    ParamSet.DescriptionTitle = "Alter Satz";
    ParamSet.InfoText = "alte Info";
    ParamSet.SelectedMotorName = "Alter Motor";
    ParamSet.ValueList[3] = {1, 2};
    ParamSet.NotFromDrive = {1, 0};
    drive.TypeData[0] = {1547, "Typ", "ALT", false};
    drive.FaultLog[0] = {9, 8, 7, 0};
    drive.OperatingData[0] = 99;
    drive.OperatingNotRead[0] = false;
  }

  TempDir dir;
};

TEST_F(SetLoadTest, ParameterSetTakesThePlaceOfTheEarlierOne) {
  const std::string path = write("neu.RXP", goodLines());
  setEarlierSet();
  const SetFileLoad load = LoadSetFile(path, drive);
  ASSERT_TRUE(load.ok());
  EXPECT_FALSE(load.valueList);
  EXPECT_EQ(load.captionFile, path);
  EXPECT_EQ(load.messageText(), 0);
  EXPECT_TRUE(ParamSet.ParamSetValid);
  EXPECT_FALSE(ParamSet.HydMaster);  // no 3209 in the file's master
  EXPECT_FALSE(ParamSet.ValueListMode);
  EXPECT_FALSE(ParamSet.ChangedOnly);
  EXPECT_FALSE(ParamSet.ParamSetModified);
  EXPECT_EQ(ParamSet.CurrentFile, path);
  EXPECT_EQ(ParamSet.StampedFile, path);
  EXPECT_EQ(ParamSet.StampedAs, StampOf(path));
  EXPECT_EQ(ParamSet.DescriptionTitle, "Geladener Satz");
  EXPECT_EQ(ParamSet.InfoText, "Aufzug 3");
  EXPECT_EQ(ParamSet.SelectedMotorName, "Motor A");
  EXPECT_EQ(ParamSet.MaxSpeedValue, 1500);
  ASSERT_EQ(Descriptions.size(), 3u);
  EXPECT_EQ(Descriptions.items()[0].Value1, 200);
  // The file's drive information; what it lacks says it was not read.
  EXPECT_EQ(drive.TypeData[0].Value, "RX745");
  EXPECT_FALSE(drive.TypeData[0].NotRead);
  EXPECT_TRUE(drive.TypeData[1].NotRead);
  EXPECT_EQ(drive.FaultLog[0].Code, 11);
  EXPECT_EQ(drive.OperatingData[0], 4711);
  EXPECT_FALSE(drive.OperatingNotRead[0]);
  EXPECT_TRUE(drive.OperatingNotRead[1]);
}

// A set file that fails leaves the set as the clearing before the read left it: every field of
// the earlier set that a load clears is cleared, every other one is the earlier set's, and
// nothing the reader took from the file before it failed stays.
TEST_F(SetLoadTest, FailedParameterSetLeavesTheClearedSetTable) {
  std::vector<std::string> lines = goodLines();
  const auto variant = [&](const std::string& name, auto change) {
    std::vector<std::string> l = lines;
    change(l);
    return write(name, l);
  };
  const struct {
    std::string path;
    int code;
    int text;
  } cases[] = {
      {dir.file("fehlt.RXP"), kFileCannotOpen, 181},
      {variant("ohne_titel.RXP", [](auto& l) { std::erase(l, std::string("**Geladener Satz")); }), kFileNoTitle, 182},
      {variant("stamm_kaputt.RXP", [](auto& l) { l.push_back("#500"); l.push_back("zu kurz"); }), kFileBadMaster, 183},
      // The values before the bad number are applied, 1920 sets the speed limit, the title and
      // the info text are read: all of it must go.
      {variant("nummer.RXP", [](auto& l) { l.insert(l.begin() + 5, "!5000;1"); }), kFileBadNumber, 188},
      {variant("info_offen.RXP", [](auto& l) { l.erase(l.begin() + 2); }), kFileInfoNotClosed, 527},
      {variant("leer.RXP", [](auto& l) { l.resize(10); }), kFileNoParameters, 570},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    setEarlierSet();
    ParamSetState expected = ParamSet;
    expected.CurrentFile.clear();
    expected.InfoText.clear();
    expected.SelectedMotorName.clear();
    expected.NotFromDrive.clear();
    expected.ParamSetModified = false;
    expected.ChangedOnly = false;
    expected.ValueListMode = false;
    expected.ParamSetValid = false;
    expected.ListHasRows = false;
    drive.MarkUnread();
    const std::string unread = driveDataText(drive);
    setEarlierSet();

    const SetFileLoad load = LoadSetFile(c.path, drive);
    EXPECT_EQ(load.code, c.code);
    EXPECT_FALSE(load.valueList);
    EXPECT_EQ(load.messageText(), c.text);
    EXPECT_EQ(load.message().rfind("Fehler" + std::to_string(c.text) + ": " + FileNamePart(c.path), 0), 0u);
    EXPECT_TRUE(load.captionFile.empty());
    EXPECT_EQ(setDifferences(ParamSet, expected), std::vector<std::string>{});
    EXPECT_TRUE(Descriptions.empty());
    EXPECT_EQ(driveDataText(drive), unread);
  }
}

TEST_F(SetLoadTest, ValueListTakesThePlaceOfTheSet) {
  const std::string path = write("liste.olo", {"#300;5", "#1920;-7"});
  setEarlierSet();
  Samples.append({1, 2, 1});
  const SetFileLoad load = LoadSetFile(path, drive);
  ASSERT_TRUE(load.ok());
  EXPECT_TRUE(load.valueList);
  EXPECT_EQ(load.captionFile, path);
  EXPECT_EQ(load.rows, (std::vector<std::pair<int32_t, int32_t>>{{300, 5}, {1920, -7}}));
  EXPECT_TRUE(ParamSet.ValueListMode);
  EXPECT_FALSE(ParamSet.ParamSetValid);
  EXPECT_FALSE(ParamSet.ListHasRows);
  EXPECT_FALSE(ParamSet.ChangedOnly);
  EXPECT_TRUE(ParamSet.CurrentFile.empty());
  EXPECT_EQ(ParamSet.ValueList[1].Number, 1920);
  EXPECT_EQ(ParamSet.ValueList[3].Number, 0);
  EXPECT_TRUE(Samples.empty());
  EXPECT_TRUE(Descriptions.empty());
  EXPECT_TRUE(drive.TypeData[0].NotRead);

  // One that cannot be read is an empty value list, said as the set reader's first failure.
  const SetFileLoad missing = LoadSetFile(dir.file("fehlt.OLO"), drive);
  EXPECT_TRUE(missing.valueList);
  EXPECT_EQ(missing.code, kFileCannotOpen);
  EXPECT_EQ(missing.messageText(), 181);
  EXPECT_TRUE(missing.captionFile.empty());
  EXPECT_TRUE(missing.rows.empty());
  EXPECT_TRUE(ParamSet.ValueListMode);
  EXPECT_EQ(ParamSet.ValueList[0].Number, 0);
}

}  // namespace
}  // namespace vesk
