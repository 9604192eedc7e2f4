#include <gtest/gtest.h>

#include "base/cp1252.h"

#include <sys/stat.h>

#include "drive/reset.h"
#include "fixtures/temp_dir.h"
#include "model/global.h"
#include "model/ini_file.h"
#include "model/settings.h"

namespace vesk {
namespace {

using test::TempDir;

TEST(IniFile, ReadsValuesWithProfileRules) {
  TempDir d;
  d.writeLines("a.ini", {"; a comment", "[Global]", "sprache = 1", "Port=0x10", "Hex=0X1f",
                         "Timeout=12ab", "Letters=abc", "Hilfen=2", "Empty=", "Neg=-3",
                         "Quoted=\"x y\"", "[com]", "Port=7"});
  IniFile f(d.file("a.ini"));
  EXPECT_EQ(f.readInteger("GLOBAL", "Sprache", 0), 1);  // names without case, blanks trimmed
  EXPECT_EQ(f.readInteger("global", "port", 1), 16);
  EXPECT_EQ(f.readInteger("GLOBAL", "Hex", 0), 31);
  EXPECT_EQ(f.readInteger("GLOBAL", "Timeout", 1200), 1200);  // not wholly a number
  EXPECT_EQ(f.readInteger("GLOBAL", "Letters", 1200), 1200);
  EXPECT_EQ(f.readInteger("GLOBAL", "Empty", 5), 5);
  EXPECT_EQ(f.readInteger("GLOBAL", "Neg", 0), -3);
  EXPECT_TRUE(f.readBool("GLOBAL", "Hilfen", false));
  EXPECT_EQ(f.readString("GLOBAL", "Quoted", ""), "x y");
  EXPECT_EQ(f.readString("GLOBAL", "Missing", "def"), "def");
  EXPECT_EQ(f.readInteger("COM", "Port", 1), 7);
  EXPECT_EQ(f.readInteger("NOSECTION", "Port", 9), 9);
}

TEST(IniFile, WritingKeepsForeignLinesAndOrder) {
  TempDir d;
  d.writeLines("a.ini", {"[Other]", "Keep=me", "", "[GLOBAL]", "; note", "Sprache=0", "Extra=1", ""});
  IniFile f(d.file("a.ini"));
  f.writeInteger("global", "SPRACHE", 1);  // existing key: changed in place, its spelling kept
  f.writeString("GLOBAL", "Master", "x.RXV");
  f.writeBool("COM", "Flag", true);
  ASSERT_TRUE(f.save());
  EXPECT_EQ(d.read("a.ini"),
            "[Other]\r\nKeep=me\r\n\r\n[GLOBAL]\r\n; note\r\nSprache=1\r\nExtra=1\r\nMaster=x.RXV\r\n\r\n"
            "[COM]\r\nFlag=1\r\n");
}

// Keys added one after another, read back between the writes, in sections with foreign lines,
// trailing blank lines and repeated keys: what the file gives at once must be what the same
// file gives when read anew.
TEST(IniFile, KeysAddedBetweenReadsReadAsTheSavedFile) {
  TempDir d;
  d.writeLines("a.ini", {"[PORTS]", "COM5=/dev/a", "; kept", "com5=/dev/dup", "", "", "[GLOBAL]", "Sprache=0", ""});
  IniFile f(d.file("a.ini"));
  EXPECT_EQ(f.readString("PORTS", "COM5", ""), "/dev/a");  // the first of a repeated key
  for (int n = 6; n < 40; ++n) {
    f.writeString(n % 3 ? "ports" : "NEW", "COM" + std::to_string(n), "/dev/x" + std::to_string(n));
    EXPECT_EQ(f.readString(n % 3 ? "PORTS" : "new", "com" + std::to_string(n), ""), "/dev/x" + std::to_string(n));
    EXPECT_EQ(f.readString("PORTS", "COM5", ""), "/dev/a");
  }
  f.writeString("PORTS", "COM5", "/dev/b");  // an existing key changes in place
  ASSERT_TRUE(f.save());
  const IniFile again(d.file("a.ini"));
  for (const char* section : {"PORTS", "NEW", "GLOBAL"})
    EXPECT_EQ(f.entries(section), again.entries(section)) << section;
  EXPECT_EQ(f.lines(), again.lines());
  EXPECT_EQ(again.readString("PORTS", "COM5", ""), "/dev/b");
  EXPECT_EQ(again.keys("PORTS").size(), 1u + 22u);  // COM5 and the 22 numbers from 6 to 39 not divisible by 3
}

// A section name with a NUL byte in it is a name of its own: the settings written into the
// file's real section are found again, and a second save writes the same file.
TEST(IniFile, NameWithANulByteIsNotTheShorterName) {
  TempDir d;
  TempDir::writeFile(d.file("a.ini"), std::string("[GLOBAL\0\0x]\r\nSprache=1\r\n", 24));
  IniFile f(d.file("a.ini"));
  EXPECT_EQ(f.readInteger("GLOBAL", "Sprache", 7), 7);
  f.writeInteger("GLOBAL", "Sprache", 2);
  EXPECT_EQ(f.readInteger("GLOBAL", "Sprache", 7), 2);
  ASSERT_TRUE(f.save());
  const std::string first = d.read("a.ini");
  IniFile again(d.file("a.ini"));
  again.writeInteger("GLOBAL", "Sprache", 2);
  ASSERT_TRUE(again.save());
  EXPECT_EQ(d.read("a.ini"), first);
  EXPECT_EQ(again.keys("GLOBAL"), std::vector<std::string>{"Sprache"});
}

// A value is one line: a folder name with line breaks adds no section or key, and an old
// end-of-file mark, which the settings reader reads past, stays in its value.
TEST(IniFile, ValuesNeverMakeOtherLines) {
  TempDir d;
  TempDir::writeFile(d.file("a.ini"), "[GLOBAL]\r\nTyp=RX\x1A" "745\r\nSprache=1\r\n");
  IniFile f(d.file("a.ini"));
  EXPECT_EQ(f.readString("GLOBAL", "Typ", ""), "RX\x1A" "745");
  f.writeString("GLOBAL", "Ordner", "/home/a\n[PORTS]\r\nCOM1=/dev/ttyS9");
  ASSERT_TRUE(f.save());
  const IniFile again(d.file("a.ini"));
  EXPECT_EQ(again.readString("GLOBAL", "Typ", ""), "RX\x1A" "745");
  EXPECT_EQ(again.readString("GLOBAL", "Ordner", ""), "/home/a [PORTS]  COM1=/dev/ttyS9");
  EXPECT_TRUE(again.keys("PORTS").empty());
  EXPECT_EQ(again.readInteger("GLOBAL", "Sprache", 0), 1);
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobals(); }
  void TearDown() override { ResetGlobals(); }
  TempDir dir;
};

TEST_F(SettingsTest, MissingFileGivesDefaultsAndFirstWriteOrder) {
  LoadSettings(dir.path() + "/");
  EXPECT_EQ(CfgRec.Port, 1);
  EXPECT_EQ(CfgRec.Baudrate, 8);
  EXPECT_EQ(CfgRec.USB, 64560);
  EXPECT_EQ(CfgRec.Timeout, 1200);
  EXPECT_TRUE(CfgRec.Hilfen);
  EXPECT_EQ(CfgRec.CH[3].Typ, "RX745");
  EXPECT_EQ(CfgRec.CH[8].Farbe, kNoColour);
  ASSERT_TRUE(ApplyDefaultChannelColours(CfgRec));
  ASSERT_TRUE(SaveSettings());

  const std::string text = dir.read("Vesk.INI");
  std::vector<std::string> sections;
  for (size_t p = 0; (p = text.find('[', p)) != std::string::npos; ++p)
    sections.push_back(text.substr(p + 1, text.find(']', p) - p - 1));
  EXPECT_EQ(sections, (std::vector<std::string>{"GLOBAL", "COM", "CH1", "CH2", "CH3", "CH4", "CH5",
                                                "CH6", "CH7", "CH8"}));
  EXPECT_NE(text.find("[GLOBAL]\r\nSprache=0\r\nMaster=\r\nHilfen=1\r\nSeite=1\r\nFace=0\r\nStatus=0\r\n"
                      "Einzel=0\r\n[COM]\r\nUSB=64560\r\nPort=1\r\nBaudrate=8\r\nMin_Delay=4\r\n"
                      "Timeout=1200\r\n[CH1]\r\nAktiv=0\r\nAdresse=1\r\nPNum=0\r\nIdx=0\r\nTyp=RX745\r\n"
                      "Flag=0\r\nBit=0\r\nFarbe=255\r\n[CH2]"),
            std::string::npos)
      << text;
  for (const char* colour : {"Farbe=16711680", "Farbe=8421376", "Farbe=8388736"})
    EXPECT_NE(text.find(colour), std::string::npos) << colour;
  EXPECT_NE(text.find("[CH8]\r\nAktiv=0\r\nAdresse=1\r\nPNum=0\r\nIdx=0\r\nTyp=RX745\r\nFlag=0\r\nBit=0\r\nFarbe=0\r\n"),
            std::string::npos);
}

TEST_F(SettingsTest, HandEditedValuesAndForeignKeysSurvive) {
  dir.writeLines("vesk.ini", {"[GLOBAL]", "Hilfen=2", "Face=-4", "Sprache=99", "Master=Anlage S\xFC" "d.RXV",
                              "Custom=keep", "[COM]", "Port=0x10", "Timeout=12ab", "Baudrate=12",
                              "[CH2]", "Adresse=257", "Bit=200", "Farbe=16711680", "[CH3]", "Aktiv=1",
                              "[Vendor]", "Key=value"});
  LoadSettings(dir.path() + "/");
  EXPECT_TRUE(CfgRec.Hilfen);
  EXPECT_EQ(CfgRec.Port, 16);
  EXPECT_EQ(CfgRec.Timeout, 1200);
  EXPECT_EQ(CfgRec.Baudrate, 8);   // clamped into the baud table
  EXPECT_EQ(CfgRec.Sprache, 20);   // clamped into the language table
  EXPECT_EQ(CfgRec.Face, 0);
  EXPECT_EQ(CfgRec.Master, "Anlage Süd.RXV");
  EXPECT_EQ(CfgRec.CH[2].Adresse, 1);  // low 8 bits of 257
  EXPECT_EQ(CfgRec.CH[2].Bit, 8);
  EXPECT_EQ(CfgRec.CH[3].Typ, "RX745");  // missing key in one section only
  EXPECT_TRUE(CfgRec.CH[3].Aktiv);
  EXPECT_FALSE(ApplyDefaultChannelColours(CfgRec));  // one colour set: all kept as read
  EXPECT_EQ(CfgRec.CH[1].Farbe, kNoColour);

  CfgRec.Port = 3;
  ASSERT_TRUE(SaveSettings());
  const std::string text = dir.read("vesk.ini");  // the existing file, whatever its case
  EXPECT_FALSE(dir.exists("Vesk.INI"));
  EXPECT_NE(text.find("Custom=keep"), std::string::npos);
  EXPECT_NE(text.find("[Vendor]\r\nKey=value"), std::string::npos);
  EXPECT_NE(text.find("Port=3"), std::string::npos);
  EXPECT_NE(text.find("Master=Anlage S\xFC" "d.RXV"), std::string::npos);  // Windows-1252 on disk
}

TEST_F(SettingsTest, ASaveWritesOnlyThisInstancesChangesOntoTheFileAsItIsNow) {
  dir.writeLines("Vesk.INI", {"[GLOBAL]", "Sprache=0", "Face=1", "[COM]", "Timeout=1200", "Port=2"});
  LoadSettings(dir.path() + "/");
  // Another instance on the same folder saves its own changes meanwhile.
  dir.writeLines("Vesk.INI", {"[GLOBAL]", "Sprache=0", "Face=3", "[COM]", "Timeout=500", "Port=2", "[Other]", "A=1"});
  CfgRec.Sprache = 1;
  CfgRec.Port = 4;
  ASSERT_TRUE(SaveSettings());
  IniFile f(dir.file("Vesk.INI"));
  EXPECT_EQ(f.readInteger("GLOBAL", "Sprache", -1), 1);
  EXPECT_EQ(f.readInteger("COM", "Port", -1), 4);
  EXPECT_EQ(f.readInteger("GLOBAL", "Face", -1), 3);
  EXPECT_EQ(f.readInteger("COM", "Timeout", -1), 500);
  EXPECT_EQ(f.readInteger("Other", "A", -1), 1);
  EXPECT_EQ(f.readInteger("COM", "Baudrate", -1), 8);  // a key the file lacked is written

  // After the save, the other instance's later change again survives a second save.
  dir.writeLines("Vesk.INI", {"[GLOBAL]", "Sprache=1", "Face=2", "[COM]", "Timeout=500", "Port=4"});
  ASSERT_TRUE(SaveSettings());
  EXPECT_EQ(IniFile(dir.file("Vesk.INI")).readInteger("GLOBAL", "Face", -1), 2);
}

TEST_F(SettingsTest, DamagedSettingsFilesTable) {
  // Each case: the file's bytes, what the program uses, and the lines the file holds after a
  // save: nothing changed without the user, one [GLOBAL] section.
  struct Case {
    const char* name;
    std::string bytes;
    int32_t port, timeout, sprache;
    std::vector<std::string> after;
  };
  const auto utf16 = [](const std::string& utf8, bool be) { return std::string(be ? "\xFE\xFF" : "\xFF\xFE") + Utf8ToUtf16(utf8, be); };
  const std::string ini16 = "[GLOBAL]\r\nSprache=1\r\nMaster=S\xC3\xBC" "d \xE2\x82\xAC.RXV\r\n[COM]\r\nPort=3\r\n";
  const Case cases[] = {
      // A file in UTF-8 is written back in UTF-8, with its byte order mark when it had one.
      {"byte order mark", "\xEF\xBB\xBF[GLOBAL]\r\nSprache=1\r\n[COM]\r\nPort=3\r\n", 3, 1200, 1,
       {"\xEF\xBB\xBF[GLOBAL]\r\nSprache=1\r\n", "Port=3\r\n"}},
      {"UTF-8 text", "[GLOBAL]\r\nMaster=S\xC3\xBC" "d.RXV\r\n", 1, 1200, 0, {"Master=S\xC3\xBC" "d.RXV\r\n"}},
      {"33-bit numbers", "[COM]\r\nPort=4294967299\r\nTimeout=8589934592\r\n", 1, 1200, 0,
       {"Port=4294967299\r\n", "Timeout=8589934592\r\n"}},
      {"out of range", "[GLOBAL]\r\nSprache=99\r\n[COM]\r\nPort=-5\r\nTimeout=5\r\n", 0, 10, 20,
       {"Sprache=99\r\n", "Port=-5\r\n", "Timeout=5\r\n"}},
      // UTF-16 (a Windows editor's "Unicode") is read, and written back in UTF-16: nothing of
      // another encoding is appended behind it.
      {"UTF-16", utf16(ini16, false), 3, 1200, 1, {utf16("[GLOBAL]\r\nSprache=1\r\nMaster=S\xC3\xBC" "d \xE2\x82\xAC.RXV\r\n", false)}},
      {"UTF-16 big-endian", utf16(ini16, true), 3, 1200, 1, {utf16("[GLOBAL]\r\nSprache=1\r\n", true)}},
  };
  for (const Case& c : cases) {
    dir.write("Vesk.INI", c.bytes);
    LoadSettings(dir.path() + "/");
    EXPECT_EQ(CfgRec.Port, c.port) << c.name;
    EXPECT_EQ(CfgRec.Timeout, c.timeout) << c.name;
    EXPECT_EQ(CfgRec.Sprache, c.sprache) << c.name;
    CfgRec.Einzel = true;  // a change of the user's, written with the others
    ASSERT_TRUE(SaveSettings()) << c.name;
    const std::string text = dir.read("Vesk.INI");
    EXPECT_EQ(text.find("[GLOBAL]"), text.rfind("[GLOBAL]")) << c.name;
    for (const std::string& line : c.after) EXPECT_NE(text.find(line), std::string::npos) << c.name << ": " << line;
    const bool wide = std::string(c.name).find("UTF-16") == 0;
    const std::string einzel = wide ? Utf8ToUtf16("Einzel=1\r\n", c.bytes[0] == '\xFE') : "Einzel=1\r\n";
    EXPECT_NE(text.find(einzel), std::string::npos) << c.name;
    EXPECT_EQ(text.find("\xEF\xBB\xBF"), c.bytes.find("\xEF\xBB\xBF")) << c.name;  // a mark only where there was one
  }
  // A setting the user changes is written as he set it.
  dir.write("Vesk.INI", "[COM]\r\nPort=-5\r\n");
  LoadSettings(dir.path() + "/");
  CfgRec.Port = 4;
  ASSERT_TRUE(SaveSettings());
  EXPECT_NE(dir.read("Vesk.INI").find("Port=4\r\n"), std::string::npos);
}

TEST_F(SettingsTest, RefusedWriteReportsAndKeepsFile) {
  dir.writeLines("Vesk.INI", {"[GLOBAL]", "Sprache=1"});
  ::chmod(dir.file("Vesk.INI").c_str(), 0444);
  LoadSettings(dir.path() + "/");
  CfgRec.Sprache = 0;
  std::string err;
  EXPECT_FALSE(SaveSettings(&err));
  EXPECT_FALSE(err.empty());
  EXPECT_EQ(dir.read("Vesk.INI"), "[GLOBAL]\r\nSprache=1\r\n");
}

}  // namespace
}  // namespace vesk
