/*
 * Drives the main window's parameter page from start to end. Each test writes master files (.RXV),
 * parameter sets (.RXP) or value lists (.OLO) into the working folder, starts the application
 * through settings that name a master, and then calls click handlers directly. Modal dialogs get
 * their input from handlers queued on prompts, and message questions and file dialogs get theirs
 * from prompts->answers and prompts->files. The checks then read the shared ParamSet, CfgRec,
 * Descriptions and session state, the rows shown in the tree widgets and the messages that prompts
 * collected. A dialog's handler has to be queued before the action that shows it, so typeValue and
 * chooseMaster always come before the click that opens the dialog.
 */
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <ctime>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "fixtures/app_fixture.h"
#include "fixtures/window_input.h"
#include "model/language.h"
#include "model/texts.h"
#include "frame_dialogs/param_dialogs.h"
#include "param/param_files.h"

namespace vesk {
namespace {

// Master records as these tests read them: "#number" with an optional ";index", the name, any "@"
// choice lines, a comma line whose last field is the default, then minimum, maximum, divisor and
// flags. For example, 300 has default 125 and divisor 10, so it shows 12.5, and 130 has 120 over
// 1000, so it shows 0.12. The tests below expect the edit to refuse 301 (flags 71) and 1978;2
// (flags 11).
const std::vector<std::string> kSmallMaster = {
    "**Kleiner Satz RX745",
    "/ test master",
    "#110", "Motortyp", "@Asynchron", "@Synchron", "0,0,0,0,0", "0", "1", "1", "7",
    "#125", "Nenndrehzahl Motor", "0,0,0,0,1450", "0", "6000", "1", "7",
    "#130", "Statorwiderstand", "0,0,0,0,120", "0", "10000", "1000", "15",
    "#300", "Beschleunigung", "0,0,0,0,125", "0", "1000", "10", "15",
    "#301", "Einmalwert", "0,0,0,0,1", "0", "10", "1", "71",
    "#1910", "Treibscheibe", "0,0,0,0,500", "1", "2000", "1", "15",
    "#1911", "Getriebe", "0,0,0,0,30", "1", "100", "1", "15",
    "#1912", "Aufhaengung", "0,0,0,0,1", "1", "4", "1", "15",
    "#1920", "Nenngeschwindigkeit", "0,0,0,0,1000", "0", "4000", "1", "15",
    "#1922", "Geschwindigkeit V2", "0,0,0,0,800", "0", "4000", "1", "15",
    "#1977", "Auswahl Index", "0,0,0,0,0", "0", "9", "1", "7",
    "#1978;0", "Tabelle 0", "0,0,0,0,5", "0", "100", "1", "15",
    "#1978;1", "Tabelle 1", "0,0,0,0,6", "0", "100", "1", "15",
    "#1978;2", "Tabelle 2", "0,0,0,0,7", "0", "100", "1", "11",
};

// Hydraulic master: loading it sets ParamSet.HydMaster and shows the TS_Hydr page instead of
// TS_SBU, where 1987;0 is listed with its index.
const std::vector<std::string> kSmallHydMaster = {
    "**Kleiner Satz PNV745",
    "#110", "Motortyp", "@Asynchron", "@Synchron", "0,0,0,0,0", "0", "1", "1", "7",
    "#300", "Beschleunigung", "0,0,0,0,125", "0", "1000", "10", "15",
    "#1986", "Auswahl Index", "0,0,0,0,0", "0", "9", "1", "7",
    "#1987;0", "Ventil 0", "0,0,0,0,5", "0", "100", "1", "15",
    "#3209", "Hydraulik", "0,0,0,0,1", "0", "1", "1", "7",
};

// Starts the application against masters written into the working folder, and reads or edits the
// parameter lists by number rather than by row position.
class ParamPageTest : public test::AppFixture {
 protected:
  // The masters are written before any test starts the application, so both Small.RXV and Hyd.RXV
  // are there to be named in the settings or picked in the selection dialog.
  void SetUp() override {
    AppFixture::SetUp();
    work.writeLines("Small.RXV", kSmallMaster);
    work.writeLines("Hyd.RXV", kSmallHydMaster);
  }

  TForm1& startWith(const std::string& master) {
    // Lines end in CRLF as in the application's own settings files. An empty master name makes the
    // start open the master selection (Form2): it is answered by a handler queued earlier, or
    // cancelled when there is none.
    writeSettings("[GLOBAL]\r\nSprache=1\r\nMaster=" + master + "\r\n");
    return start();
  }

  QTreeWidget* lv(const char* name = "LV") { return Windows.Form1->w<QTreeWidget>(name); }

  // Searches only the top-level items of the named tree. Column 0 must equal NUMBER, and column 1
  // must equal INDEX when one is given. Returns nullptr when nothing matches, for example 1978 on
  // "LV", since indexed parameters are listed on LV_SBU.
  QTreeWidgetItem* row(const char* number, const char* list = "LV", const char* index = nullptr) {
    for (int i = 0; i < lv(list)->topLevelItemCount(); ++i) {
      QTreeWidgetItem* it = lv(list)->topLevelItem(i);
      if (it->text(0) == number && (!index || it->text(1) == index)) return it;
    }
    return nullptr;
  }

  // Returns the last column with its two-character prefix. The tests expect "* " before a value
  // that was edited or loaded away from its default, and two spaces otherwise. A missing row
  // yields "<no row>", so a failed comparison names the cause instead of dereferencing null.
  QString value(const char* number, const char* list = "LV", const char* index = nullptr) {
    QTreeWidgetItem* it = row(number, list, index);
    return it ? it->text(it->columnCount() - 1) : QString("<no row>");
  }

  // Chooses the master selection's entry for FILE and presses OK.
  void chooseMaster(const std::string& file) {
    prompts->modals["Form2"].push_back([file](QDialog& d) {
      auto& f = static_cast<TForm2&>(d);
      // Master entries end in "[file]", so matching the bracketed file name with MatchEndsWith
      // still finds a title that holds brackets of its own. If the name is not found, findText
      // gives -1 and no entry stays selected.
      f.CB_Master->setCurrentIndex(f.CB_Master->findText(QString::fromStdString("[" + file + "]"), Qt::MatchEndsWith));
      f.okButton()->click();
      return d.result();
    });
  }

  // Types TEXT into the edit dialog's number field and presses OK.
  void typeValue(const QString& text) {
    prompts->modals["Form_Edit"].push_back([text](QDialog& d) {
      auto& e = static_cast<TForm_Edit&>(d);
      // The text goes in as typed: the tests use a comma as the decimal sign and also feed it
      // entries that are not numbers at all.
      e.N_Satz1->setText(text);
      e.okButton()->click();
      return d.result();
    });
  }

  // Calls the double-click handler directly instead of sending a mouse event, so the item only has
  // to be current, not visible or laid out.
  void editRow(const char* number) {
    lv()->setCurrentItem(row(number));
    Windows.Form1->LVDblClick();
  }
};

TEST_F(ParamPageTest, ConfiguredMasterFillsTheLists) {
  TForm1& f = startWith("Small.RXV");
  // A configured, loadable master must not open the selection dialog.
  EXPECT_EQ(std::count(prompts->modalsShown.begin(), prompts->modalsShown.end(), "Form2"), 0);
  EXPECT_TRUE(ParamSet.ParamSetValid);
  EXPECT_EQ(lv()->currentItem(), lv()->topLevelItem(0));
  // 1977/1978 belong to the index page; 130 is listed while parameter 110 is not 1.
  QStringList numbers;
  // Order follows the master's record order, minus the parameters kept for the index page.
  for (int i = 0; i < lv()->topLevelItemCount(); ++i) numbers << lv()->topLevelItem(i)->text(0);
  EXPECT_EQ(numbers, QStringList({"110", "125", "130", "300", "301", "1910", "1911", "1912", "1920", "1922"}));
  // The choice text stands in place of the raw default 0.
  EXPECT_EQ(value("110"), "  Asynchron");
  EXPECT_EQ(value("300"), "  12.5");
  EXPECT_EQ(value("130"), "  0.12");
  EXPECT_TRUE(f.pageTabVisible("TS_SBU"));
  EXPECT_FALSE(f.pageTabVisible("TS_Hydr"));
  // The three 1978 records, indices 0 to 2, appear on the index page.
  EXPECT_EQ(lv("LV_SBU")->topLevelItemCount(), 3);
  EXPECT_TRUE(f.w<QWidget>("SB_Save")->isEnabled());
  auto* speed = f.w<QLineEdit>("E_MSpeed");
  EXPECT_FALSE(speed->isHidden());
  // The speed line changes with 1920: the test further down lowers 1920 from 1000 to 500 and the
  // text goes from 11 to 5.
  EXPECT_EQ(speed->text(), QString::fromStdString(Texts(457)) + "11 Umin");
  EXPECT_TRUE(speed->styleSheet().contains("rgb(0,128,0)"));
}

TEST_F(ParamPageTest, WithoutMasterTheSelectionOpensAndTheHydraulicMasterShowsItsLists) {
  chooseMaster("Hyd.RXV");
  TForm1& f = startWith("");
  // ASSERT stops the test here, because everything that follows depends on the chosen master
  // having loaded.
  ASSERT_EQ(std::count(prompts->modalsShown.begin(), prompts->modalsShown.end(), "Form2"), 1);
  EXPECT_EQ(CfgRec.Master, "Hyd.RXV");
  EXPECT_TRUE(ParamSet.HydMaster);
  EXPECT_TRUE(f.pageTabVisible("TS_Hydr"));
  EXPECT_FALSE(f.pageTabVisible("TS_SBU"));
  EXPECT_TRUE(f.w<QWidget>("E_MSpeed")->isHidden());
  // Indexed hydraulic parameters are found on LV_Hydr by number and index, just as 1978 is found
  // on LV_SBU.
  EXPECT_EQ(value("1987", "LV_Hydr", "0"), "  5");
  // Only the two masters written in SetUp are offered.
  EXPECT_EQ(Windows.Form2->CB_Master->count(), 2);
}

TEST_F(ParamPageTest, EditingByNumberRoundsChecksAndMarks) {
  TForm1& f = startWith("Small.RXV");
  // With divisor 10, 12.56 becomes raw 125.6, which rounds to 126 and reads back as 12.6.
  typeValue("12,56");  // 125.6 raw rounds to 126
  editRow("300");
  EXPECT_EQ(value("300"), "* 12.6");
  EXPECT_TRUE(ParamSet.ParamSetModified);
  EXPECT_TRUE(f.windowTitle().endsWith(" *"));

  const size_t before = prompts->messages.size();
  // Both answers are queued now and used by the next two edits in turn. The first stores 1000, the
  // second is refused, and the value stays 100.
  typeValue("100,04");  // raw 1000.4 rounds to 1000, the maximum: accepted
  typeValue("100,06");  // raw 1000.6 rounds to 1001: refused
  editRow("300");
  editRow("300");
  EXPECT_EQ(value("300"), "* 100");
  // Exactly one message: the accepted edit says nothing, and the refused one says Texts(259) once.
  ASSERT_EQ(prompts->messages.size(), before + 1);
  EXPECT_EQ(prompts->messages.back().text, Texts(259));
  // The title carries a single star, however many edits have been made since the last save.
  EXPECT_EQ(f.windowTitle().count('*'), 1);
}

TEST_F(ParamPageTest, EntriesThatAreNoNumberAreRefusedAndWideValuesStayUnsigned) {
  // A master of another writer: the maximum 4294967295 given as -1.
  work.writeLines("Wide.RXV", {"**Breit", "#300", "Beschleunigung", "0,0,0,0,125", "0", "1000", "10", "15",
                               "#1301", "Zaehler", "0,0,0,0,7", "0", "-1", "1", "15"});
  TForm1& f = startWith("Wide.RXV");
  // Letters, an empty text, blanks only and a number with trailing letters must all be refused
  // instead of being read as 0 or as their leading digits.
  for (const char* entry : {"abc", "", "  ", "12x"}) {
    SCOPED_TRACE(entry);
    const size_t before = prompts->messages.size();
    typeValue(entry);
    editRow("300");
    ASSERT_EQ(prompts->messages.size(), before + 1);
    EXPECT_EQ(prompts->messages.back().text, Texts(536));
    // Nothing is stored, so the set stays unmodified and the title gets no star.
    EXPECT_EQ(value("300"), "  12.5");  // nothing stored, not 0
    EXPECT_FALSE(ParamSet.ParamSetModified);
    EXPECT_FALSE(f.windowTitle().endsWith("*"));
  }
  // 3000000000 is above the signed 32-bit maximum of 2147483647 but below 4294967295, so it must
  // be kept and shown as unsigned.
  typeValue("3000000000");
  editRow("1301");
  EXPECT_EQ(value("1301"), "* 3000000000");
  // This handler only looks at the dialog: the current value and the maximum must both appear
  // unsigned. It then rejects the dialog, so nothing changes.
  prompts->modals["Form_Edit"].push_back([](QDialog& d) {
    EXPECT_EQ(static_cast<TForm_Edit&>(d).N_Satz1->text(), "3000000000");
    EXPECT_EQ(static_cast<TForm_Edit&>(d).L_Max->text(), "4294967295");
    return QDialog::Rejected;
  });
  editRow("1301");
  // 4294967296 does not fit in 32 bits at all, so it must be refused rather than wrap around to 0.
  typeValue("4294967296");  // one above the maximum
  editRow("1301");
  EXPECT_EQ(prompts->messages.back().text, Texts(259));
  EXPECT_EQ(value("1301"), "* 3000000000");
}

TEST_F(ParamPageTest, MastersFromOtherWritersLoadRightOrSaySo) {
  struct Case { const char* file; std::string bytes; std::string said; std::string title; };
  // One complete record, with CRLF line ends and a name containing non-ASCII bytes, reused by each
  // case below.
  const std::string record = "#300\r\nZ\xC3\xA4hler\r\n0,0,0,0,125\r\n0\r\n1000\r\n10\r\n15\r\n";
  // Each case gives the Texts number of a message that must appear (empty when the load must
  // succeed quietly) and the description title expected then.
  const Case cases[] = {
      {"Empty.RXV", "**Leer\r\n", "585", ""},
      {"Bom.RXV", "\xEF\xBB\xBF**Z\xC3\xA4hlersatz\r\n" + record, "", "Z\xC3\xA4hlersatz [Bom.RXV]"},
      {"Wide.RXV", "**Breit\r\n" + record + "#301\r\nB\r\n0,0,0,0,99999999999\r\n0\r\n1000\r\n1\r\n15\r\n", "582", ""},
      // Cut inside the flags line of its last record (235 shortened to 23): that record is
      // left out and named.
      {"Cut.RXV", "**Kurz\r\n" + record + "#301\r\nB\r\n0,0,0,0,1\r\n0\r\n1000\r\n1\r\n23", "706", ""},
  };
  // Each case writes its bytes, starts the application with that file as master, and finishes it,
  // so the next case starts afresh.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    work.write(c.file, c.bytes);
    // Messages are cleared first so that only this start's messages are searched.
    prompts->messages.clear();
    startWith(c.file);
    std::string shown;
    for (const auto& m : prompts->messages) shown += m.text + "\n";
    if (c.said.empty()) {
      // A successful load must show none of the complaints that the other cases provoke.
      for (int n : {528, 582, 584, 585}) EXPECT_EQ(shown.find(Texts(n)), std::string::npos) << shown;
      // The title is the master's title line without the stars and without the byte order mark,
      // followed by the file name in brackets.
      EXPECT_EQ(ParamSet.DescriptionTitle, c.title);
      EXPECT_EQ(Descriptions.items().front().Name, "Z\xC3\xA4hler");
    } else {
      EXPECT_NE(shown.find(Texts(std::stoi(c.said))), std::string::npos) << shown;
    }
    if (std::string(c.file) == "Cut.RXV") {
      // The left-out record is named by its number after Texts(706).
      EXPECT_NE(shown.find(Texts(706) + ": 301"), std::string::npos) << shown;
      ASSERT_EQ(Descriptions.size(), 1u);
      // Only record 300 is loaded, since 301 ended inside its flags line.
      EXPECT_EQ(Descriptions.items()[0].Number, 300);
    }
    finish();
  }
}

TEST_F(ParamPageTest, MasterWithBracketsInItsTitleIsChosenByItsFileName) {
  work.writeLines("Klammer.RXV", {"**Master ] Stand [2024] neu", "#300", "Beschleunigung", "0,0,0,0,125", "0",
                                  "1000", "10", "15"});
  // No handler is queued yet, so the start's own selection is cancelled and leaves no master.
  TForm1& f = startWith("");
  // Queued after the start, this handler answers the selection that SB_NewClick opens.
  chooseMaster("Klammer.RXV");
  f.SB_NewClick();
  EXPECT_EQ(CfgRec.Master, "Klammer.RXV");
  EXPECT_TRUE(ParamSet.ParamSetValid);
  EXPECT_EQ(value("300"), "  12.5");
}

TEST_F(ParamPageTest, CaptionNamesWhatIsShownAfterNewAndAfterAValueList) {
  // The caption of a started window, followed by " - " and the name of the file that is shown.
  const std::string base = "Orvanta Kembarune RX745  4.2.138 - ";
  TForm1& f = startWith("Small.RXV");
  const std::string started = f.windowTitle().toStdString();
  // Right after a start, no file is named and no " - " is shown.
  EXPECT_EQ(started, "Orvanta Kembarune RX745  4.2.138");
  // The save takes its target from the queued file answer, so the caption now names mine.RXP.
  prompts->files = {work.file("mine.RXP")};
  f.SB_SaveClick();
  typeValue("20");
  editRow("300");
  EXPECT_EQ(f.windowTitle().toStdString(), base + "mine.RXP *");
  // Answers the question about unsaved changes that the new set asks.
  prompts->answers = {mrNo};  // drop the change
  chooseMaster("Hyd.RXV");
  f.SB_NewClick();
  EXPECT_EQ(f.windowTitle().toStdString(), started);  // a new set is captioned as after a start

  typeValue("20");
  editRow("300");
  // A value list only needs "#number;value" lines. Loading it names the list in the caption with
  // no star, even though a modified set was replaced.
  work.writeLines("werte.olo", {"#110;1"});
  // Answers the unsaved-changes question again, since the edit above modified the new set.
  prompts->answers = {mrNo};
  prompts->files = {work.file("werte.olo")};
  f.SB_LoadClick();
  EXPECT_EQ(f.windowTitle().toStdString(), base + "werte.olo");
}

TEST_F(ParamPageTest, LoadsAndSavesSayOnceWhatTheyFound) {
  // Parameter 5000 is loaded from the master, but the save reports it as the one value it could
  // not write.
  work.writeLines("Bad.RXV", {"**Fremd", "#300", "Beschleunigung", "0,0,0,0,125", "0", "1000", "10", "15",
                              "#5000", "Zu gross", "0,0,0,0,1", "0", "10", "1", "15"});
  TForm1& f = startWith("Bad.RXV");
  prompts->files = {work.file("bad.RXP")};
  const size_t before = prompts->messages.size();
  f.SB_SaveClick();
  ASSERT_EQ(prompts->messages.size(), before + 1);
  // The warning names the file, the count of values not written and their names.
  EXPECT_EQ(prompts->messages.back().text, "bad.RXP: " + Texts(535) + ": 1 (Zu gross)");
  EXPECT_EQ(prompts->messages.back().type, mtWarning);

  // A file of our own says nothing; one with a value beyond its limit says so once.
  prompts->files = {work.file("bad.RXP")};
  f.SB_LoadClick();
  // Loading the file just written adds no message.
  EXPECT_EQ(prompts->messages.size(), before + 1);
  std::string text = work.read("bad.RXP");
  // Value lines in a saved set start with "!number;". Replacing the 8 characters of "!300;125"
  // turns 300's raw value into 5000, above its maximum of 1000.
  text.replace(text.find("!300;125"), 8, "!300;5000");
  work.write("wild.RXP", text);
  prompts->files = {work.file("wild.RXP")};
  f.SB_LoadClick();
  ASSERT_EQ(prompts->messages.size(), before + 2);
  EXPECT_EQ(prompts->messages.back().text, "wild.RXP: " + Texts(528) + "\r" + Texts(529) + ": 1 (300)");
  // 5000 over divisor 10: the value is kept as the file holds it, not clamped to the maximum.
  EXPECT_EQ(value("300"), "* 500");  // loaded as the file holds it
}

TEST_F(ParamPageTest, HelpPictureThatIsADeviceIsNotRead) {
  startWith("Small.RXV");
  ::symlink("/dev/zero", work.file("bild.bmp").c_str());
  std::string error;
  EXPECT_FALSE(Windows.Frm_Hint->ShowPicture(work.file("bild.bmp"), 300, &error));
  // The error names the path and Texts(520), separated by a carriage return.
  EXPECT_EQ(error, work.file("bild.bmp") + "\r" + Texts(520));
  EXPECT_TRUE(Windows.Frm_Hint->isHidden());
}

TEST_F(ParamPageTest, ChoicesRefusalsAndRoutes) {
  startWith("Small.RXV");
  // 110 has two "@" choices, so its edit dialog shows a combo box instead of a number field. The
  // first entry is marked with Texts(203) in brackets.
  prompts->modals["Form_Edit"].push_back([](QDialog& d) {
    auto& e = static_cast<TForm_Edit&>(d);
    EXPECT_FALSE(e.Combo_Satz1->isHidden());
    EXPECT_EQ(e.Combo_Satz1->count(), 2);
    EXPECT_TRUE(e.Combo_Satz1->itemText(0).endsWith("[" + QString::fromStdString(Texts(203)) + "]"));
    e.Combo_Satz1->setCurrentIndex(1);
    e.okButton()->click();
    return d.result();
  });
  editRow("110");
  // Choosing the second entry stores raw 1 and shows its text.
  EXPECT_EQ(value("110"), "* Synchron");

  editRow("301");  // one value instead of four data sets
  EXPECT_EQ(prompts->messages.back().text, Texts(202));
  // Whether 130 opens the motor data dialog was fixed when the list was built, so the change of
  // 110 to 1 just above does not matter here.
  editRow("130");  // motor data while parameter 110 was 0 when the list was built
  EXPECT_EQ(prompts->modalsShown.back(), "F_motDat");

  // Indices are matched as text in column 1 of LV_SBU.
  lv("LV_SBU")->setCurrentItem(row("1978", "LV_SBU", "2"));
  const size_t shown = prompts->modalsShown.size();
  Windows.Form1->LV_SBUDblClick();  // read-only node
  EXPECT_EQ(prompts->messages.back().text, Texts(202));
  // A refused read-only node opens no dialog, so the queued handlers stay unused.
  EXPECT_EQ(prompts->modalsShown.size(), shown);
  // Queued for index 1, which the test expects to be editable.
  typeValue("42");
  lv("LV_SBU")->setCurrentItem(row("1978", "LV_SBU", "1"));
  Windows.Form1->LV_SBUDblClick();
  EXPECT_EQ(value("1978", "LV_SBU", "1"), "* 42");
}

TEST_F(ParamPageTest, LoweringTheSpeedLimitPullsDependentSpeeds) {
  TForm1& f = startWith("Small.RXV");
  // 500 lies below 1922's current 800, so the test expects 1922 to be lowered to the new limit.
  typeValue("500");
  editRow("1920");
  EXPECT_EQ(value("1922"), "* 500");
  // The speed line is recomputed from the new limit.
  EXPECT_EQ(ParamSet.MaxSpeedValue, 500);
  EXPECT_EQ(f.w<QLineEdit>("E_MSpeed")->text(), QString::fromStdString(Texts(457)) + "5 Umin");
}

TEST_F(ParamPageTest, ChangedOnlyView) {
  TForm1& f = startWith("Small.RXV");
  // 2 lies within 1912's range of 1 to 4, so it is stored and marks this one row as changed.
  typeValue("2");
  editRow("1912");
  // The first click shows only the changed rows and relabels the button with Texts(19). The second
  // click shows all rows again.
  f.Butt_AlleClick();
  EXPECT_EQ(lv()->topLevelItemCount(), 1);
  EXPECT_EQ(f.w<QPushButton>("Butt_Alle")->text(), QString::fromStdString(Texts(19)));
  f.Butt_AlleClick();
  EXPECT_EQ(lv()->topLevelItemCount(), 10);
  // After the full list returns, the first row is current again, as after a start.
  EXPECT_EQ(lv()->currentItem(), lv()->topLevelItem(0));
}

TEST_F(ParamPageTest, ReplacingOrClosingAModifiedSetAsksFirst) {
  TForm1& f = startWith("Small.RXV");
  typeValue("20");
  editRow("300");
  // No to the unsaved-changes question drops the edit and goes on with the new master.
  prompts->answers = {mrNo};
  chooseMaster("Hyd.RXV");
  f.SB_NewClick();
  // Texts(187) is the question both the new set and the close ask about a modified set.
  EXPECT_EQ(prompts->messages.back().text, Texts(187));
  EXPECT_TRUE(ParamSet.HydMaster);
  EXPECT_FALSE(ParamSet.ParamSetModified);

  typeValue("20");
  editRow("300");
  prompts->answers = {mrYes};  // the save does not complete: the window stays
  // Yes starts a save, but prompts->files is empty, so the test expects no file to be chosen and
  // the close to be called off.
  f.close();
  EXPECT_FALSE(isClosed());
  EXPECT_EQ(prompts->messages.back().text, Texts(187));
  prompts->answers = {mrNo};
  // No drops the change and lets the window close.
  f.close();
  EXPECT_TRUE(isClosed());
}

TEST_F(ParamPageTest, BrokenMasterIsReportedAndTheSelectionOpens) {
  // The record stops after its name, so the master cannot be loaded.
  work.writeLines("Broken.RXV", {"**Kaputt", "#100", "Ende mitten im Satz"});
  TForm1& f = startWith("Broken.RXV");
  ASSERT_FALSE(prompts->messages.empty());
  // The message names the file, with a number in brackets after it.
  EXPECT_EQ(prompts->messages.front().text, Texts(183) + ": Broken.RXV (3)");
  EXPECT_EQ(prompts->modalsShown.back(), "Form2");
  EXPECT_EQ(lv()->topLevelItemCount(), 0);
  EXPECT_FALSE(ParamSet.ParamSetValid);
  EXPECT_FALSE(f.w<QWidget>("SB_Save")->isEnabled());
  // The failed master is kept in the configuration so that the next start tries it again.
  EXPECT_EQ(CfgRec.Master, "Broken.RXV");  // tried again at the next start
}

TEST_F(ParamPageTest, WithoutASetNoFileIsWrittenAndAFileWithoutParametersIsRefused) {
  // No Form2 handler is queued, so the selection is cancelled.
  TForm1& f = startWith("");  // the selection is cancelled: no set
  ASSERT_FALSE(ParamSet.ParamSetValid);
  EXPECT_FALSE(f.w<QWidget>("Butt_Info")->isEnabled());
  // Calling the handler directly must also open nothing, since the button's being disabled does
  // not guard a direct call.
  f.Butt_InfoClick();
  EXPECT_EQ(std::count(prompts->modalsShown.begin(), prompts->modalsShown.end(), "F_Info"), 0);
  // Even with the set marked changed, neither Save nor the close question's Yes writes.
  ParamSet.ParamSetModified = true;
  // Two file answers and a Yes are offered. The test expects none of them to be asked for, because
  // no file dialog may open without a valid set.
  prompts->files = {work.file("empty.RXP"), work.file("empty.RXP")};
  prompts->answers = {mrYes};
  f.SB_SaveClick();
  f.close();
  EXPECT_TRUE(isClosed());
  EXPECT_FALSE(work.exists("empty.RXP"));
  EXPECT_TRUE(prompts->fileRequests.empty());
  // What such a save would have written: a file whose master block names no parameter.
  ParamSet.InfoText = "Info";
  // Writes what the session would save: the info text and no parameter records. finish() ends this
  // run so that a new start can load the file.
  work.writeLines("empty.RXP", ParameterSetFileLines(session->info));
  finish();

  TForm1& g = startWith("Small.RXV");
  prompts->files = {work.file("empty.RXP")};
  g.SB_LoadClick();
  ASSERT_FALSE(prompts->messages.empty());
  // A set whose master block names no parameter is refused as an error and leaves no set behind.
  EXPECT_EQ(prompts->messages.back().text, Texts(570) + ": empty.RXP");
  EXPECT_EQ(prompts->messages.back().type, mtError);
  EXPECT_FALSE(ParamSet.ParamSetValid);
  EXPECT_FALSE(g.w<QWidget>("SB_Save")->isEnabled());
  EXPECT_FALSE(g.w<QWidget>("SB_Print")->isEnabled());
  EXPECT_FALSE(g.w<QWidget>("Butt_Info")->isEnabled());
}

TEST_F(ParamPageTest, SaveAndLoadBack) {
  TForm1& f = startWith("Small.RXV");
  typeValue("20");
  editRow("300");
  prompts->files = {work.file("mine.RXP")};
  f.SB_SaveClick();
  // With no file yet, the save dialog proposes Noname.RXP.
  EXPECT_EQ(prompts->fileRequests.back().fileName, "Noname.RXP");
  EXPECT_FALSE(ParamSet.ParamSetModified);
  EXPECT_EQ(f.windowTitle(), "Orvanta Kembarune RX745  4.2.138 - mine.RXP");

  typeValue("30");
  editRow("300");
  // No to the unsaved-changes question, so the load replaces the set without saving 30.
  prompts->answers = {mrNo};                  // do not save the change
  prompts->files = {work.file("mine.RXP")};
  f.SB_LoadClick();
  // Loading restores the saved 20, starred as differing from the master default while the set
  // counts as unmodified.
  EXPECT_EQ(value("300"), "* 20");
  EXPECT_FALSE(ParamSet.ParamSetModified);
  EXPECT_TRUE(ParamSet.ParamSetValid);
  EXPECT_EQ(ParamSet.CurrentFile, work.file("mine.RXP"));

  // Saving again proposes the file's own name; No to the overwrite question keeps it.
  typeValue("40");
  editRow("300");
  prompts->files = {work.file("mine.RXP")};
  prompts->answers = {mrNo};
  f.SB_SaveClick();
  EXPECT_EQ(prompts->fileRequests.back().fileName, "mine.RXP");
  // The last message starts with Texts(37), the overwrite question. Its answer No keeps both the
  // file and the modified state.
  EXPECT_EQ(prompts->messages.back().text.rfind(Texts(37), 0), 0u);
  EXPECT_TRUE(ParamSet.ParamSetModified);
}

TEST_F(ParamPageTest, FailedSaveAndLoadAreReported) {
  TForm1& f = startWith("Small.RXV");
  typeValue("20");
  editRow("300");
  // The folder does not exist, so the save fails with an error.
  prompts->files = {work.file("no/such/folder/x.RXP")};
  f.SB_SaveClick();
  EXPECT_EQ(prompts->messages.back().type, mtError);
  EXPECT_TRUE(ParamSet.ParamSetModified);  // nothing was saved
  EXPECT_TRUE(f.windowTitle().endsWith(" *"));

  // A value line with no title or master block in front is refused with Texts(182), as the notitle
  // case further down shows.
  work.writeLines("broken.RXP", {"!300;1;1;1;1"});
  prompts->answers = {mrNo};
  prompts->files = {work.file("broken.RXP")};
  f.SB_LoadClick();
  EXPECT_EQ(prompts->messages.back().text, Texts(182) + ": broken.RXP");
  EXPECT_FALSE(ParamSet.ParamSetValid);
  EXPECT_EQ(lv()->topLevelItemCount(), 0);
  // After a failed load the caption ends in " - " with no file name.
  EXPECT_EQ(f.windowTitle(), "Orvanta Kembarune RX745  4.2.138 - ");
  EXPECT_FALSE(f.w<QWidget>("SB_Save")->isEnabled());

  // A save over an existing file that fails leaves that file whole and the set unsaved.
  finish();
  TForm1& g = startWith("Small.RXV");
  prompts->files = {work.file("mine.RXP")};
  g.SB_SaveClick();
  // The save question names a file that another program has written since.
  const auto question = [&] {
    prompts->files = {work.file("mine.RXP")};
    prompts->answers = {mrNo};
    g.SB_SaveClick();
    return prompts->messages.back().text;
  };
  // The file is unchanged since its own save, so the question does not mention Texts(589).
  EXPECT_EQ(question().find(Texts(589)), std::string::npos);
  work.write("mine.RXP", work.read("mine.RXP") + "// from elsewhere\r\n");
  // Leaves the access time alone and moves the modification time ten seconds ahead, so it surely
  // differs from the time of the test's own save.
  const timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 10, 0}};
  ::utimensat(AT_FDCWD, work.file("mine.RXP").c_str(), later, 0);
  EXPECT_NE(question().find(Texts(589)), std::string::npos);
  const std::string before = work.read("mine.RXP");
  typeValue("30");
  editRow("300");
  ::chmod(work.file("mine.RXP").c_str(), 0444);  // the file is read-only
  prompts->files = {work.file("mine.RXP")};
  prompts->answers = {mrYes};  // overwrite
  g.SB_SaveClick();
  EXPECT_EQ(prompts->messages.back().type, mtError);
  // The error starts with Texts(590) and the full path.
  EXPECT_EQ(prompts->messages.back().text.rfind(Texts(590) + ": " + work.file("mine.RXP"), 0), 0u);
  // The old content must still be there after the failed overwrite.
  EXPECT_EQ(work.read("mine.RXP"), before);
  EXPECT_TRUE(ParamSet.ParamSetModified);
  EXPECT_TRUE(g.windowTitle().endsWith(" *"));
}

TEST_F(ParamPageTest, FailedLoadsLeaveNoSetBehind) {
  TForm1& f = startWith("Small.RXV");
  prompts->files = {work.file("good.RXP")};
  f.SB_SaveClick();
  // Everything a load fills, so that what a failed load leaves behind shows.
  const std::vector<std::string> filled = {"&&", "Info", "&&", "\xA7" "1540;Typ;RX", "%0;5;6;7", "\"1500;x;9", "&Motor"};
  // A master block that follows the filled lines in the set files below.
  const std::vector<std::string> master = {"**T", "#300", "Beschleunigung", "1;1;1;1;1", "0", "1000", "10", "15",
                                           "#1978", "Tabelle 0", "5;5;5;5;5", "0", "100", "1", "15"};
  // Takes the first list by value, appends the second to it and returns the result, so the cases
  // can be built inline.
  const auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const struct {
    const char* name;
    std::vector<std::string> lines;  // empty: no such file
    int text;
  } cases[] = {
      {"gone.RXP", {}, 181},
      {"notitle.RXP", join(filled, {"!300;7;7;7;7"}), 182},
      {"badmaster.RXP", join(join(filled, master), {"#301", "Kaputt", "0", "x"}), 183},
      {"badnumber.RXP", join(join(filled, {"!300;7;7;7;7", "!1978_0;8;8;8;8", "!5000;1;1;1;1"}), master), 188},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case first loads the good set, so the failed load has a full set to clear.
    prompts->files = {work.file("good.RXP")};
    f.SB_LoadClick();
    ASSERT_TRUE(ParamSet.ParamSetValid);
    ASSERT_TRUE(f.pageTabVisible("TS_SBU"));
    // An empty line list writes nothing, so "gone.RXP" does not exist.
    if (!c.lines.empty()) work.writeLines(c.name, c.lines);
    prompts->files = {work.file(c.name)};
    f.SB_LoadClick();
    EXPECT_EQ(prompts->messages.back().text, Texts(c.text) + ": " + c.name);
    EXPECT_EQ(prompts->messages.back().type, mtError);
    // Nothing that save, print or write all could take for a set.
    EXPECT_FALSE(ParamSet.ParamSetValid);
    EXPECT_FALSE(ParamSet.ValueListMode);
    EXPECT_TRUE(Descriptions.empty());
    // Every parameter tree must be empty after the failed load.
    for (const char* list : {"LV", "LV_SBU", "LV_Hydr"}) EXPECT_EQ(lv(list)->topLevelItemCount(), 0) << list;
    EXPECT_FALSE(f.pageTabVisible("TS_SBU"));
    EXPECT_FALSE(f.w<QWidget>("SB_Save")->isEnabled());
    EXPECT_EQ(ParamSet.InfoText, "");
    EXPECT_EQ(ParamSet.SelectedMotorName, "");
    // The first entries of each drive-information table must be cleared as well.
    EXPECT_EQ(session->info.TypeData[0].Value, "");
    EXPECT_EQ(session->info.FaultLog[0].Code, 0);
    EXPECT_EQ(session->info.OperatingData[0], 0);
    // The drive information says it was not read, as after any clearing; nothing of the file
    // shows there.
    EXPECT_EQ(f.w<QLineEdit>("E_Betr")->text(), QString::fromStdString(Texts(kNotReadText)));
    EXPECT_EQ(f.w<QTreeWidget>("LV_ERR1")->topLevelItem(0)->text(1), QString::fromStdString(Texts(kNotReadText)));
    EXPECT_EQ(ParamSet.CurrentFile, "");
    EXPECT_EQ(f.windowTitle(), "Orvanta Kembarune RX745  4.2.138 - ");
  }
}

TEST_F(ParamPageTest, ReferenceSetShowsInEveryView) {
  TForm1& f = startWith("Small.RXV");
  // A reference set kept with the tests. Its own master block brings rows that Small.RXV lacks,
  // such as 305.
  work.copyIn(test::GoldenFile("set.RXP"));
  prompts->files = {work.file("set.RXP")};
  f.SB_LoadClick();
  ASSERT_TRUE(ParamSet.ParamSetValid);
  EXPECT_EQ(f.windowTitle(), "Orvanta Kembarune RX745  4.2.138 - set.RXP");
  EXPECT_EQ(value("110"), "* Synchron");
  EXPECT_EQ(value("300"), "* -2");
  // A stored value with no choice for it is shown as its number.
  EXPECT_EQ(value("305"), "* 2");  // past its own choices: the number
  EXPECT_EQ(value("1978", "LV_SBU", "2"), "* 42");
  // The motor name line shows the name stored in the set.
  EXPECT_EQ(f.w<QLabel>("L_Mot_Name")->text(), "Motor 7 (5,5 kW)");

  auto* types = lv("LV1");
  // The type table lists 26 entries. Entries the set leaves empty show an empty value, as at row
  // 8.
  ASSERT_EQ(types->topLevelItemCount(), 26);
  const auto rowTexts = [](QTreeWidgetItem* item) {
    QStringList l;
    for (int c = 0; c < item->columnCount(); ++c) l << item->text(c);
    return l;
  };
  EXPECT_EQ(rowTexts(types->topLevelItem(0)), QStringList({"1540", "Umrichtertyp", "RX745-011"}));
  EXPECT_EQ(rowTexts(types->topLevelItem(8)), QStringList({"1547", "Feld 8", ""}));
  EXPECT_EQ(rowTexts(types->topLevelItem(25)), QStringList({"1990", "Typtext", "RX745_B - 745"}));
  auto* alarms = lv("LV_ERR1");
  auto* ring = lv("LV_Err2");
  ASSERT_EQ(alarms->topLevelItemCount(), 10);
  EXPECT_EQ(rowTexts(alarms->topLevelItem(0)), QStringList({"0", "17", "5", "300"}));
  EXPECT_EQ(rowTexts(alarms->topLevelItem(1)), QStringList({"1", "2", "-4", "12"}));
  // Fault log entries past those stored show "-" in each column.
  EXPECT_EQ(rowTexts(alarms->topLevelItem(2)), QStringList({"2", "-", "-", "-"}));
  EXPECT_EQ(rowTexts(ring->topLevelItem(0)), QStringList({"0", "4", "77"}));
  EXPECT_EQ(rowTexts(ring->topLevelItem(9)), QStringList({"9", "8", "65535"}));
  const std::pair<const char*, const char*> counters[] = {{"E_Betr", "12345"}, {"E_Motor", "6789"}, {"E_Energie", "100000"},
                                                          {"E_Netz", "42"},    {"E_Temp", "0"},     {"E_Spann", "-1"}};
  for (const auto& [field, text] : counters) EXPECT_EQ(f.w<QLineEdit>(field)->text(), text) << field;
}

TEST_F(ParamPageTest, ValueListLoadAndSave) {
  TForm1& f = startWith("Small.RXV");
  // A comment line and two "#number;value" lines. A value list holds no master block, so no valid
  // set comes with it.
  work.writeLines("werte.OLO", {"// x", "#110;1", "#1920;800"});
  prompts->files = {work.file("werte.OLO")};
  f.SB_LoadClick();
  EXPECT_TRUE(ParamSet.ValueListMode);
  EXPECT_FALSE(ParamSet.ParamSetValid);
  // In value-list mode the save button stays enabled while print is disabled.
  EXPECT_TRUE(f.w<QWidget>("GB_Liste")->isHidden());
  EXPECT_TRUE(f.w<QWidget>("SB_Save")->isEnabled());
  EXPECT_FALSE(f.w<QWidget>("SB_Print")->isEnabled());
  ASSERT_EQ(lv()->topLevelItemCount(), 2);
  // The second entry's name column reads "Unkown" (spelled as the program shows it).
  EXPECT_EQ(lv()->topLevelItem(1)->text(1), "Unkown");
  prompts->files = {work.file("copy.olo")};
  f.SB_SaveClick();
  // The save proposes Noname.olo, and the written list keeps CRLF line ends.
  EXPECT_EQ(prompts->fileRequests.back().fileName, "Noname.olo");
  EXPECT_NE(test::TempDir::readFile(work.file("copy.olo")).find("#1920;800\r\n"), std::string::npos);

  // The reference list loads and saves again byte for byte.
  work.copyIn(test::GoldenFile("values.olo"));
  prompts->files = {work.file("values.olo")};
  f.SB_LoadClick();
  ASSERT_EQ(lv()->topLevelItemCount(), 4);
  // Values are shown raw here, with no divisor applied.
  EXPECT_EQ(lv()->topLevelItem(2)->text(2), "2000042");
  prompts->files = {work.file("again.olo")};
  f.SB_SaveClick();
  // A byte-for-byte round trip: loading and saving must not change order, spacing or line ends.
  EXPECT_EQ(work.read("again.olo"), test::TempDir::readFile(test::GoldenFile("values.olo")));

  // A list that cannot be read says so and leaves an empty list.
  prompts->files = {work.file("gone.olo")};
  f.SB_LoadClick();
  EXPECT_EQ(prompts->messages.back().text, Texts(181) + ": gone.olo");
  EXPECT_EQ(lv()->topLevelItemCount(), 0);
  // A failed load also clears the stored list, not only the shown rows.
  EXPECT_EQ(ParamSet.ValueList[0].Number, 0);
}

TEST_F(ParamPageTest, MotorDatabaseInfoTextAndHelpPictures) {
  // The "$$" header names the parameters that the motor columns fill. The three rows give an empty
  // field, plain numbers, and a quoted name with entries that are not wholly numbers.
  work.writeLines("_Motordaten.csv", {"$$;1910;1911", "Motor A;;25", "Motor B;600;40", "\"Motor C\";5,5;ca. 40"});
  QPixmap pic(30, 20);
  pic.fill(Qt::red);
  ASSERT_TRUE(pic.save(QString::fromStdString(work.file("p300.png"))));
  // One help picture for 300 with an empty language field and one for a named language whose file
  // does not exist.
  work.writeLines("_AddHelp.csv", {"$$300;;p300.png", "$$300;Deutsch;missing.png"});
  TForm1& f = startWith("Small.RXV");
  ASSERT_FALSE(f.w<QWidget>("Butt_motor")->isHidden());

  prompts->modals["Frm_Mot"].push_back([](QDialog& d) {
    auto& m = static_cast<TFrm_Mot&>(d);
    EXPECT_EQ(m.LB_Motor->count(), 3);
    // The quotes around a name are removed, and the name is shown as its content.
    EXPECT_EQ(m.LB_Motor->item(2)->text(), "Motor C");  // a quoted name is shown as its content
    m.LB_Motor->setCurrentRow(0);
    m.okButton()->click();
    return d.result();
  });
  f.Butt_motorClick();
  EXPECT_EQ(value("1910"), "  500");  // empty field: unchanged
  EXPECT_EQ(value("1911"), "* 25");
  EXPECT_EQ(ParamSet.SelectedMotorName, "Motor A");
  EXPECT_FALSE(f.w<QWidget>("L_Mot_Name")->isHidden());
  EXPECT_TRUE(ParamSet.ParamSetModified);  // applied motor data are a change to save

  // Fields that are not wholly a number are not taken and are named; nothing reads as 0.
  prompts->modals["Frm_Mot"].push_back([](QDialog& d) {
    auto& m = static_cast<TFrm_Mot&>(d);
    m.LB_Motor->setCurrentRow(2);
    m.okButton()->click();
    return d.result();
  });
  const size_t before = prompts->messages.size();
  f.Butt_motorClick();
  ASSERT_EQ(prompts->messages.size(), before + 1);
  // One message lists every field that was refused, each after a carriage return with its number
  // and the field quoted.
  EXPECT_EQ(prompts->messages.back().text, Texts(701) + " Motor C\r1910: '5,5'\r1911: 'ca. 40'");
  EXPECT_EQ(value("1910"), "  500");
  EXPECT_EQ(value("1911"), "* 25");
  // The motor name is taken even though none of its values were.
  EXPECT_EQ(ParamSet.SelectedMotorName, "Motor C");

  // Cleared so that the check below shows that the info edit marks the set by itself.
  ParamSet.ParamSetModified = false;
  prompts->modals["F_Info"].push_back([](QDialog& d) {
    auto& i = static_cast<TF_Info&>(d);
    i.Memo->setPlainText("Zeile 1\nZeile 2");
    i.okButton()->click();
    return d.result();
  });
  f.Butt_InfoClick();
  // Line ends typed as "\n" are stored as CRLF.
  EXPECT_EQ(ParamSet.InfoText, "Zeile 1\r\nZeile 2");
  EXPECT_TRUE(ParamSet.ParamSetModified);

  lv()->setCurrentItem(row("300"));
  // A left click on the row shows no hint. The right click below opens the hint window with the
  // picture found for 300.
  f.LVMouseDown(Qt::LeftButton);
  EXPECT_FALSE(Windows.Frm_Hint->isVisible());
  f.LVMouseDown(Qt::RightButton);  // English: the entry for every language
  EXPECT_TRUE(Windows.Frm_Hint->isVisible());
  EXPECT_EQ(Windows.Frm_Hint->windowTitle(), QString::fromStdString(Texts(312) + " 300"));
  // The picture's size matches the 30 by 20 pixmap saved above.
  EXPECT_EQ(Windows.Frm_Hint->HintImage->pixmap().size(), QSize(30, 20));
}

TEST_F(ParamPageTest, MotorDataDialogStoresAllOrNothing) {
  startWith("Small.RXV");
  prompts->modals["F_motDat"].push_back([](QDialog& d) {
    auto& m = static_cast<TF_motDat&>(d);
    EXPECT_EQ(m.EW[0]->text(), "0.12");  // 130 with divisor 1000
    EXPECT_TRUE(m.E[0]->text().startsWith("130 -- "));
    // The comma is read as the decimal sign: 0.25 times divisor 1000 gives raw 250.
    m.EW[0]->setText("0,25");
    m.okButton()->click();
    return d.result();
  });
  editRow("130");
  EXPECT_EQ(value("130"), "* 0.25");
  EXPECT_TRUE(ParamSet.ParamSetModified);

  prompts->modals["F_motDat"].push_back([](QDialog& d) {
    auto& m = static_cast<TF_motDat&>(d);
    m.EW[0]->setText("0.5");
    m.E_cosphi->setText("0,8");
    // B_rechne refuses the comma in cos phi, puts back 0.7 and reports Texts(185). The check reads
    // messages.back() after the dialog, so that message must be the last one.
    m.B_rechne->click();  // a comma in cos phi is refused and reset
    EXPECT_EQ(m.E_cosphi->text(), "0.7");
    m.okButton()->click();
    return d.result();
  });
  editRow("130");
  EXPECT_EQ(prompts->messages.back().text, Texts(185));
  // The new 0.5 is still stored on OK, apart from cos phi.
  EXPECT_EQ(value("130"), "* 0.5");
}

// A hidden page is not shown by any key, click or call: Ctrl+Tab and Ctrl+Shift+Tab from the
// list, the arrow keys on the focused tab bar (through the window system's queue) and a call
// that asks for it leave the shown page among those with a tab.
TEST_F(ParamPageTest, HiddenPagesCannotBeShown) {
  TForm1& f = startWith("Small.RXV");  // a standard set: no hydraulic page
  auto* tabs = f.w<QTabWidget>("Aktuell");
  ASSERT_FALSE(f.pageTabVisible("TS_Hydr"));
  ASSERT_FALSE(f.pageTabVisible("TS_Single"));  // the single-parameter page switched off
  std::set<QString> shown;
  QStringList hidden;
  // Records every page that becomes current, and any page that does so without a visible tab or
  // without being visible inside the tab widget.
  QObject::connect(tabs, &QTabWidget::currentChanged, [&] {
    QWidget* p = tabs->currentWidget();
    shown.insert(p->objectName());
    if (!tabs->isTabVisible(tabs->indexOf(p)) || !p->isVisibleTo(tabs)) hidden << p->objectName();
  });
  // Twice the page count, so every direction wraps around at least once.
  const int steps = 2 * tabs->count();
  tabs->setCurrentWidget(f.page("TS_Para"));
  lv()->setFocus();
  for (int i = 0; i < steps; ++i) test::PressKey(&f, Qt::Key_Tab, Qt::ControlModifier);
  for (int i = 0; i < steps; ++i) test::PressKey(&f, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  tabs->tabBar()->setFocus();
  for (int key : {Qt::Key_Right, Qt::Key_Left})
    for (int i = 0; i < steps; ++i) test::PressKey(&f, key);
  EXPECT_TRUE(hidden.isEmpty()) << hidden.join(' ').toStdString();
  // Without these, an empty hidden list could merely mean that no key had any effect.
  EXPECT_TRUE(shown.count("TS_Betrieb") && shown.count("TS_SBU") && shown.count("TS_Anzeige"));  // the keys did step

  for (const char* name : {"TS_Hydr", "TS_Single"}) {
    tabs->setCurrentWidget(f.page("TS_Betrieb"));
    // Asking for a hidden page must leave the previous page current and keep its tab disabled.
    tabs->setCurrentWidget(f.page(name));
    EXPECT_EQ(tabs->currentWidget(), f.page("TS_Betrieb")) << name;
    EXPECT_FALSE(tabs->tabBar()->isTabEnabled(tabs->indexOf(f.page(name)))) << name;
  }
}

// Values no read has got say so, in each drive-information table alike: at the start and
// after a new set, the operating data as the type data and the fault logs.
TEST_F(ParamPageTest, ValuesNeverReadSaySoInEveryTable) {
  TForm1& f = startWith("Small.RXV");
  const QString notRead = QString::fromStdString(Texts(kNotReadText));
  // The six counter fields and the value column of each table must all show Texts(kNotReadText).
  // ASSERT_GT only leaves this lambda, so the later call still runs.
  const auto expectNotRead = [&](const char* when) {
    for (const char* name : {"E_Betr", "E_Motor", "E_Energie", "E_Netz", "E_Temp", "E_Spann"})
      EXPECT_EQ(f.w<QLineEdit>(name)->text(), notRead) << when << " " << name;
    for (const auto& [list, column] : {std::pair{"LV1", 2}, std::pair{"LV_ERR1", 1}, std::pair{"LV_Err2", 1}}) {
      QTreeWidget* t = f.w<QTreeWidget>(list);
      ASSERT_GT(t->topLevelItemCount(), 0) << list;
      for (int i = 0; i < t->topLevelItemCount(); ++i)
        EXPECT_EQ(t->topLevelItem(i)->text(column), notRead) << when << " " << list << " row " << i;
    }
  };
  expectNotRead("at the start");
  chooseMaster("Small.RXV");
  // A new set must bring every table back to the "not read" state.
  f.SB_NewClick();
  expectNotRead("after a new set");
}

// Tab walks the side panel as it reads on the screen, the keys coming through the window
// system's queue: changed only, edit, info, read all, write all.
TEST_F(ParamPageTest, TabFollowsTheSidePanelAsItReads) {
  TForm1& f = startWith("Small.RXV");
  // The window must be active for the focus changes caused by the keys to take effect.
  f.activateWindow();
  f.w<QWidget>("Butt_Alle")->setFocus();
  // The motor's speed stands below edit, where a set shows it.
  QStringList expected{"Butt_Alle", "Butt_EditPara", "Butt_Info", "BB_Readall", "BB_Writeall"};
  // The speed line takes the third place in the order only while it is shown.
  if (f.w<QWidget>("E_MSpeed")->isVisible()) expected.insert(2, "E_MSpeed");
  QStringList order{QApplication::focusWidget()->objectName()};
  // Presses Tab until the recorded order is as long as the expected one, so a wrong order fails
  // the comparison instead of looping.
  while (order.size() < expected.size()) {
    test::PressKey(&f, Qt::Key_Tab);
    order << QApplication::focusWidget()->objectName();
  }
  EXPECT_EQ(order, expected);
}

}  // namespace
}  // namespace vesk
