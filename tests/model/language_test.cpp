/*
 * Tests reading the language file. ReadLanguageNames collects the names of the {*Name*} headers of
 * the file in a folder, found as sprachen.lng or Sprachen.LNG, and returns their count.
 * LoadLanguageSection then copies the numbered texts of one section into Lang.Texts and can fill a
 * LanguageLoad report. FillLanguageTables builds further tables from those texts. Every test
 * starts and ends with ResetGlobals, because Lang is global state shared by all tests.
 */
#include <gtest/gtest.h>

#include "drive/reset.h"
#include "fixtures/temp_dir.h"
#include "model/global.h"
#include "model/language.h"

namespace vesk {
namespace {

using test::TempDir;

class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobals(); }
  void TearDown() override { ResetGlobals(); }
  TempDir dir;
};

TEST_F(LanguageTest, MissingFileLeavesNames) {
  Lang.LanguageNames[0] = "before";
  // With no file the count is 0, and names set earlier stay as they were.
  EXPECT_EQ(ReadLanguageNames(dir.path()), 0);
  EXPECT_EQ(Lang.LanguageNames[0], "before");
  // Loading a section fails too when the file is missing.
  EXPECT_FALSE(LoadLanguageSection(dir.path(), 0));
}

TEST_F(LanguageTest, SectionLinesTable) {
  // Expected handling of these lines: a line before any header is ignored. Both "|x" and "no bar
  // here" go to text 0. The 1200 characters are cut to 1000. Numbers 1000 and -3 are dropped.
  // Windows-1252 bytes come out as UTF-8.
  dir.writeLines("sprachen.lng",
                 {"5|before any section", "{*Deutsch*}", "12|abc", "13|a|b", "|x", "no bar here",
                  "14|", "", "15|" + std::string(1200, 'z'), "1000|out of range", "-3|negative",
                  "16|Gr\xFC\xDF" "e", "{*English*} ", "12|english"});
  ASSERT_EQ(ReadLanguageNames(dir.path()), 2);
  EXPECT_EQ(Lang.LanguageNames[0], "Deutsch");
  EXPECT_EQ(Lang.LanguageNames[1], "English");  // a blank after the header does not count
  // The text is set beforehand to show that "14|" replaces it with an empty text rather than
  // leaving it alone.
  Lang.Texts[14] = "old";
  ASSERT_TRUE(LoadLanguageSection(dir.path(), 0));
  EXPECT_EQ(Texts(12), "abc");
  EXPECT_EQ(Texts(13), "a|b");
  EXPECT_EQ(Texts(0), "no bar here");  // the later of the two lines without a number
  EXPECT_EQ(Texts(14), "");
  EXPECT_EQ(Texts(15).size(), 1000u);
  EXPECT_EQ(Texts(5), "");
  EXPECT_EQ(Texts(16), "Grüße");
  // Text 1000 lies past the table, and Texts gives an empty string for it.
  EXPECT_EQ(Texts(1000), "");
  LanguageLoad report;
  // report.texts counts only the lines of the chosen section, so the English section's single line
  // gives 1.
  ASSERT_TRUE(LoadLanguageSection(dir.path(), 1, &report));
  EXPECT_EQ(Texts(12), "english");
  EXPECT_EQ(report.texts, 1);
  // An index past the names that were read fails.
  EXPECT_FALSE(LoadLanguageSection(dir.path(), 25));
}

// Sections as editors leave them: blanks around a header are no part of its name; a section
// without a single text line is refused and changes nothing; lines without "|" are counted,
// so the start-up can say that they became text 0.
TEST_F(LanguageTest, DamagedSectionsTable) {
  // withoutBar holds 1-based file line numbers: "Hallo" is the file's third line, giving {3}. The
  // refused section of unbarred words reports none.
  const struct {
    const char* what;
    std::vector<std::string> lines;
    bool loads;
    int texts;
    std::vector<int> withoutBar;
  } cases[] = {
      {"blank after the header", {"{*Deutsch*} ", "12|a"}, true, 1, {}},
      {"blanks and a tab around it", {"  {*Deutsch*}\t", "12|a", "13|b"}, true, 2, {}},
      {"a section of no text", {"{*Deutsch*}", "", "{*English*}", "12|a"}, false, 0, {}},
      {"a section of words without a bar", {"{*Deutsch*}", "Hallo", "Welt"}, false, 0, {}},
      {"a caption without a bar", {"{*Deutsch*}", "12|a", "Hallo", "13|b"}, true, 2, {3}},
  };
  for (const auto& c : cases) {
    // The reset keeps names and texts of the previous case out of this one.
    ResetGlobals();
    dir.writeLines("Sprachen.LNG", c.lines);
    ASSERT_GE(ReadLanguageNames(dir.path()), 1) << c.what;
    EXPECT_EQ(Lang.LanguageNames[0], "Deutsch") << c.what;
    // "old" shows whether a refused section left the texts untouched.
    Lang.Texts[12] = "old";
    LanguageLoad r;
    EXPECT_EQ(LoadLanguageSection(dir.path(), 0, &r), c.loads) << c.what;
    // found is expected even for refused sections, since the header itself is there.
    EXPECT_TRUE(r.found) << c.what;
    EXPECT_EQ(r.texts, c.texts) << c.what;
    EXPECT_EQ(r.withoutBar, c.withoutBar) << c.what;
    EXPECT_EQ(Texts(12), c.loads ? "a" : "old") << c.what;
  }
}

TEST_F(LanguageTest, SwitchingKeepsTextsTheNewSectionLacks) {
  // The name A appears twice, so three names are read.
  dir.writeLines("Sprachen.LNG", {"{*A*}", "12|a12", "500|a500", "{*B*}", "12|b12", "{*A*}", "12|second A"});
  ASSERT_EQ(ReadLanguageNames(dir.path()), 3);
  ASSERT_TRUE(LoadLanguageSection(dir.path(), 0));
  ASSERT_TRUE(LoadLanguageSection(dir.path(), 1));
  EXPECT_EQ(Texts(12), "b12");
  // Text 500 exists only in A, and it survives the switch to B, so a load does not clear the texts
  // first.
  EXPECT_EQ(Texts(500), "a500");
  // Index 2 is the second A, yet text 12 becomes "a12", not "second A".
  ASSERT_TRUE(LoadLanguageSection(dir.path(), 2));  // same name: the first section wins
  EXPECT_EQ(Texts(12), "a12");
}

TEST_F(LanguageTest, AtMost21Languages) {
  std::vector<std::string> lines;
  // 25 headers are written, but only 21 names are kept.
  for (int k = 0; k < 25; ++k) lines.push_back("{*L" + std::to_string(k) + "*}");
  dir.writeLines("Sprachen.LNG", lines);
  EXPECT_EQ(ReadLanguageNames(dir.path()), 21);
  EXPECT_EQ(Lang.LanguageNames[20], "L20");
}

TEST_F(LanguageTest, IoLabelTablesShareText360) {
  // Each text holds its own number, so every table entry shows which text it came from.
  for (int n = 0; n < 1000; ++n) Lang.Texts[n] = std::to_string(n);
  FillLanguageTables();
  EXPECT_EQ(Lang.IoLabelTexts[0], "101");
  EXPECT_EQ(Lang.IoLabelTexts[10], "121");
  EXPECT_EQ(Lang.IoLabelTexts[58], "179");
  EXPECT_EQ(Lang.IoLabelTexts[59], "341");
  EXPECT_EQ(Lang.IoLabelTexts[78], "360");
  // Entries 78 and 79 both take text 360. From 79 on, the text number is the index plus 281, so
  // 117 gives 398.
  EXPECT_EQ(Lang.IoLabelTexts[79], "360");
  EXPECT_EQ(Lang.IoLabelTexts[117], "398");
  EXPECT_EQ(Lang.ModelTextStd, "316");
  EXPECT_EQ(Lang.ModelTextHyd, "317");
}

TEST_F(LanguageTest, ShippedFileHasBothLanguagesWithTheSameNumbers) {
  ASSERT_EQ(ReadLanguageNames(test::DataFolder()), 2);
  ASSERT_TRUE(LoadLanguageSection(test::DataFolder(), 0));
  const auto german = Lang.Texts;
  // Lang is cleared because a load keeps texts the new section lacks, and German texts would
  // otherwise fill gaps in English.
  Lang = {};
  ReadLanguageNames(test::DataFolder());
  ASSERT_TRUE(LoadLanguageSection(test::DataFolder(), 1));
  // Both languages must set exactly the same text numbers.
  for (int n = 0; n < 1000; ++n) EXPECT_EQ(german[n].empty(), Lang.Texts[n].empty()) << n;
  for (int n : {0, 8, 13, 114, 226, 251, 280, 316, 317, 400, 446, 459, 460, 461, 462, 463, 480, 481, 482, 483, 484,
                485, 486, 520, 521, 536, 537, 545, 546, 550, 551, 560, 561, 562, 563, 570, 571,
                572, 573, 574, 575, 576, 577})
    EXPECT_FALSE(Lang.Texts[n].empty()) << n;
}

}  // namespace
}  // namespace vesk
