#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "app/apply_language.h"
#include "app/main_window.h"
#include "app/windows.h"
#include "fixtures/app_fixture.h"
#include "fixtures/scripted_prompts.h"
#include "fixtures/temp_dir.h"
#include "frame_dialogs/disclaimer.h"
#include "frame_dialogs/prompts.h"
#include "frame_dialogs/setup.h"
#include "link/exchange.h"
#include "model/global.h"
#include "base/paths.h"
#include "platform/qt_translations.h"
#include "platform/skins.h"

namespace vesk {
namespace {

using test::ScriptedPrompts;
using test::TempDir;

class StartupTest : public test::AppFixture {};

TEST_F(StartupTest, FirstStartShowsDisclaimerThenRunsAndWritesSettings) {
  acceptDisclaimer();
  TForm1& f = start();
  EXPECT_EQ(prompts->modalsShown.front(), "Form3");
  EXPECT_FALSE(isClosed());
  EXPECT_EQ(f.windowTitle(), "Orvanta Kembarune RX745  4.2.138");
  EXPECT_EQ(f.w<QTabWidget>("Aktuell")->currentWidget(), f.page("TS_Para"));
  struct stat st;
  ASSERT_EQ(::stat(work.file("Sprachen.LNG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);  // the language file is now read-only

  // No master configured: the master selection opens; no motor database: its message.
  EXPECT_NE(std::find(prompts->modalsShown.begin(), prompts->modalsShown.end(), "Form2"), prompts->modalsShown.end());
  ASSERT_FALSE(prompts->messages.empty());
  EXPECT_EQ(prompts->messages.back().text, Texts(114));
  EXPECT_FALSE(f.w<QWidget>("Butt_motor")->isVisibleTo(&f));
  EXPECT_FALSE(settingsWritten());

  finish();
  EXPECT_TRUE(settingsWritten());

  prompts->modalsShown.clear();
  start();
  EXPECT_TRUE(Frame.DisclaimerAccepted);
  EXPECT_EQ(std::count(prompts->modalsShown.begin(), prompts->modalsShown.end(), "Form3"), 0);
}

TEST_F(StartupTest, DeclinedDisclaimerClosesWithoutSettings) {
  prompts->modals["Form3"].push_back([](QDialog& d) {
    static_cast<TForm3&>(d).Button1->click();
    return d.result();
  });
  start();
  EXPECT_TRUE(isClosed());
  EXPECT_FALSE(Frame.DisclaimerAccepted);
  EXPECT_EQ(prompts->modalsShown, std::vector<std::string>{"Form3"});
  finish();
  EXPECT_FALSE(settingsWritten());
  start();  // the next start asks again (closing it without a choice declines too)
  EXPECT_EQ(prompts->modalsShown, (std::vector<std::string>{"Form3", "Form3"}));
  EXPECT_TRUE(isClosed());
}

TEST_F(StartupTest, NoLanguageEndsRightAfterTheMessage) {
  std::filesystem::remove(work.file("Sprachen.LNG"));
  writeSettings("[GLOBAL]\r\nSprache=0\r\n");
  start();
  ASSERT_EQ(prompts->messages.size(), 1u);
  EXPECT_EQ(prompts->messages[0].text, "No Language-Files!!\rProgram could not start!");
  EXPECT_EQ(prompts->messages[0].type, mtError);
  EXPECT_EQ(prompts->messages[0].buttons, unsigned(mbOK));
  EXPECT_TRUE(prompts->modalsShown.empty());  // no master selection after the message
  EXPECT_TRUE(isClosed());
  EXPECT_NE(TempDir::readFile(settingsFile()).find("[CH8]"), std::string::npos);  // written on the way out
}

// A language file whose chosen section holds no text would leave every caption empty: the
// start ends the same way, saying which section it is; a blank after a header does not make
// its section vanish.
TEST_F(StartupTest, ASectionWithoutTextsEndsRightAfterTheMessage) {
  TempDir::writeFile(work.file("Sprachen.LNG"), "{*Deutsch*}\r\n\r\n{*English*} \r\n12|a\r\n");
  writeSettings("[GLOBAL]\r\nSprache=0\r\n");
  start();
  ASSERT_EQ(prompts->messages.size(), 1u);
  EXPECT_EQ(prompts->messages[0].text, "No Language-Files!!\rProgram could not start!\rSprachen.LNG: {*Deutsch*}: no texts");
  EXPECT_EQ(prompts->messages[0].type, mtError);
  EXPECT_TRUE(prompts->modalsShown.empty());
  EXPECT_TRUE(isClosed());
  finish();
  writeSettings("[GLOBAL]\r\nSprache=1\r\n");
  start();
  EXPECT_FALSE(isClosed());
  EXPECT_EQ(Lang.LanguageNames[1], "English");
  EXPECT_EQ(Texts(12), "a");
}

TEST_F(StartupTest, TraceSwitchInTheFirstThreeArguments) {
  writeSettings("[GLOBAL]\r\nSprache=1\r\n");
  const struct { QStringList args; bool on; } cases[] = {
      {{"prog", "D"}, true},           {{"prog", "x", "d"}, true},  {{"prog", "a", "b", "D"}, true},
      {{"prog", "a", "b", "c", "D"}, false}, {{"prog", "-D"}, false}, {{"prog", "DD"}, false},
      {{"prog"}, false},
  };
  for (const auto& c : cases) {
    work.write("Dump.txt", "old trace");
    start(c.args);
    EXPECT_EQ(session->DumpOn, c.on) << c.args.join(' ').toStdString();
    EXPECT_EQ(work.read("Dump.txt").empty(), c.on) << "emptied only when the trace is on";
    finish();
  }
}

// What the windows keep outside any one window does not reach the next run once the program
// is reset: the look (the application's font too), Qt's language, the prompts' closing, and
// the tools a recording had disabled.
TEST_F(StartupTest, ResetProgramForgetsWhatTheWindowsKeepOutsideAWindow) {
  writeSettings("[GLOBAL]\r\nSprache=1\r\n");
  const QFont platform = QApplication::font();
  TForm1& f = start();
  ASSERT_NE(QApplication::font(), platform);  // the windows' own 8-point text
  f.w<QWidget>("SB_Save")->setEnabled(false);
  f.EnableRecordingControls(false);  // the run ends inside a recording
  finish();
  ApplySkin(1);
  SetHintsEnabled(false);
  SetPromptsClosing(true);
  const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
  // Where the distribution has Qt's German texts, their buttons speak German until the reset.
  if (InstallQtTranslation("deutsch", 0)) {
    EXPECT_NE(cancel(), "Cancel");
  }
  ResetProgram();
  EXPECT_EQ(cancel(), "Cancel");
  EXPECT_EQ(QApplication::font(), platform);
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
  EXPECT_TRUE(HintsEnabled());
  EXPECT_FALSE(PromptsClosing());
  TForm1& g = start();
  g.w<QWidget>("SB_Save")->setEnabled(true);
  g.EnableRecordingControls(true);  // nothing of the old run's recording is given back
  EXPECT_TRUE(g.w<QWidget>("SB_Save")->isEnabled());
}

TEST_F(StartupTest, CustomLogoNeedsBothFiles) {
  writeSettings("[GLOBAL]\r\nSprache=1\r\n");
  QPixmap pic(40, 20);
  pic.fill(Qt::blue);
  const struct { bool txt, bmp, enabled; } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const auto& c : cases) {
    std::filesystem::remove(work.file("Logo.txt"));
    std::filesystem::remove(work.file("logo.bmp"));
    if (c.txt) work.write("LOGO.TXT", "https://service.example.com/rx745\r\nsecond line\r\n");
    if (c.bmp) {
      ASSERT_TRUE(pic.save(QString::fromStdString(work.file("logo.bmp")), "BMP"));
    }
    TForm1& f = start();
    EXPECT_EQ(f.w<QToolButton>("SP_Logo")->isEnabled(), c.enabled);
    EXPECT_EQ(Frame.CustomLogo, c.enabled);
    EXPECT_EQ(f.logoTarget(), c.enabled ? "https://service.example.com/rx745" : "");
    finish();
    std::filesystem::remove(work.file("LOGO.TXT"));
  }
}

TEST_F(StartupTest, ChannelColoursSkinAndSwitchesFromSettings) {
  writeSettings("[GLOBAL]\r\nSprache=1\r\nFace=99\r\nEinzel=1\r\nStatus=1\r\n");
  TForm1& f = start();
  EXPECT_EQ(CfgRec.CH[1].Farbe, 0x0000FF);
  EXPECT_EQ(CfgRec.CH[8].Farbe, 0);
  EXPECT_EQ(f.w<QLabel>("Lab_da1")->palette().color(QPalette::Window), QColor(255, 0, 0));
  EXPECT_EQ(f.w<QLabel>("lab_ma2")->palette().color(QPalette::Window), QColor(0, 0, 255));
  EXPECT_EQ(f.w<QLabel>("lab_md2")->palette().color(QPalette::Window), QColor(0, 0, 0));
  EXPECT_TRUE(qApp->styleSheet().isEmpty());  // beyond the stored skins: no skin
  EXPECT_TRUE(f.pageTabVisible("TS_Single"));
  EXPECT_FALSE(f.w<QWidget>("GB_Status")->isHidden());
  EXPECT_FALSE(f.pageTabVisible("TS_SBU"));
  EXPECT_FALSE(f.pageTabVisible("TS_Hydr"));
  EXPECT_FALSE(f.pageTabVisible("TS_Graf"));  // no measurement signals
  EXPECT_FALSE(Recorder.HydModus);            // standard signal list selected
  for (TLed* led : f.StatusBitLeds) ASSERT_NE(led, nullptr);
  ASSERT_NE(f.ValueLabels[8], nullptr);
  EXPECT_EQ(f.ValueLabels[8]->objectName(), "LD4");
  finish();

  writeSettings("[GLOBAL]\r\nSprache=1\r\nFace=1\r\n[CH2]\r\nFarbe=65280\r\n");
  start();
  EXPECT_EQ(qApp->styleSheet(), SkinStyleSheet(1));
  EXPECT_EQ(CfgRec.CH[1].Farbe, kNoColour);  // one colour set: the rest stay unset
}

TEST_F(StartupTest, LanguageCaptionsAndSwitching) {
  writeSettings("[GLOBAL]\r\nSprache=0\r\n");
  TForm1& f = start();
  const QString german = f.w<QToolButton>("SB_New")->text();
  EXPECT_FALSE(german.isEmpty());
  EXPECT_EQ(german, QString::fromStdString(Texts(0)));
  auto* tabs = f.w<QTabWidget>("Aktuell");
  EXPECT_EQ(tabs->tabText(tabs->indexOf(f.page("TS_Para"))), "  " + QString::fromStdString(Texts(11)) + "  ");
  EXPECT_EQ(f.w<QTreeWidget>("LV")->headerItem()->text(2), QString::fromStdString(Texts(16)));
  EXPECT_EQ(Windows.Frm_Setup->windowTitle(), QString::fromStdString(Texts(81)));
  EXPECT_EQ(Windows.Frm_Setup->okButton()->text(), QString::fromStdString(Texts(88)));
  EXPECT_EQ(f.w<QLabel>("LI1")->text(), QString::fromStdString(Texts(101)));
  EXPECT_EQ(f.w<QWidget>("SB_Ende")->toolTip(), QString::fromStdString(Texts(9)));

  auto* pkw = f.w<QComboBox>("CB_PKW");
  pkw->setCurrentIndex(-1);
  CfgRec.Sprache = 1;
  ApplyLanguage(&f, session->info);
  EXPECT_NE(f.w<QToolButton>("SB_New")->text(), german);
  EXPECT_EQ(f.w<QToolButton>("SB_New")->text(), QString::fromStdString(Texts(0)));
  EXPECT_EQ(pkw->currentIndex(), 0);
  EXPECT_EQ(pkw->itemText(3), QString::fromStdString(Texts(294)));
  EXPECT_EQ(session->info.TypeData[25].Caption, Texts(251));
}

TEST_F(StartupTest, UnknownLanguageIndexFallsBackToTheFirst) {
  writeSettings("[GLOBAL]\r\nSprache=7\r\n");
  TForm1& f = start();
  EXPECT_EQ(CfgRec.Sprache, 0);
  EXPECT_FALSE(f.w<QToolButton>("SB_New")->text().isEmpty());
}

TEST_F(StartupTest, BusySwitchAndIdleToolbar) {
  writeSettings("[GLOBAL]\r\nSprache=1\r\n");
  TForm1& f = start();
  const bool logoBefore = f.w<QWidget>("SP_Logo")->isEnabled();
  ParamSet.ParamSetValid = true;
  session->view.setUiEnabled(false);
  EXPECT_FALSE(f.w<QWidget>("Aktuell")->isEnabled());
  EXPECT_TRUE(f.w<QWidget>("P_Balken")->isVisibleTo(&f));
  // A new set would replace the descriptions a transfer walks: it waits as well.
  for (const char* name : {"SB_New", "SB_Load", "SB_Save", "SB_Print", "SB_Setup", "SB_Ende"})
    EXPECT_FALSE(f.w<QWidget>(name)->isEnabled()) << name;
  EXPECT_EQ(f.w<QWidget>("SP_Logo")->isEnabled(), logoBefore);

  ParamSet.ParamSetValid = false;
  ParamSet.ValueListMode = true;
  session->view.setUiEnabled(true);
  EXPECT_FALSE(f.w<QWidget>("SB_Save")->isEnabled());  // the busy switch ignores value lists
  f.UpdateToolbar();
  EXPECT_TRUE(f.w<QWidget>("SB_Save")->isEnabled());
  EXPECT_FALSE(f.w<QWidget>("SB_Print")->isEnabled());
  EXPECT_FALSE(f.w<QWidget>("GB_Liste")->isVisibleTo(&f));
  EXPECT_FALSE(f.w<QWidget>("P_Balken")->isVisibleTo(&f));
}

TEST_F(StartupTest, ClosingStopsRunningLoopsAndWritesSettings) {
  writeSettings("[GLOBAL]\r\nSprache=1\r\n[Service]\r\nNote=keep\r\n");
  TForm1& f = start();
  session->Link.Polling = true;
  session->Link.DcpPolling = true;
  session->Link.MessungAktiv = true;
  CfgRec.Port = 5;
  f.SB_EndeClick();
  EXPECT_TRUE(isClosed());
  EXPECT_FALSE(session->Link.Polling);
  EXPECT_FALSE(session->Link.DcpPolling);
  EXPECT_FALSE(session->Link.MessungAktiv);
  const std::string text = TempDir::readFile(settingsFile());
  EXPECT_NE(text.find("Port=5"), std::string::npos);
  EXPECT_NE(text.find("[Service]\r\nNote=keep"), std::string::npos);
}

TEST_F(StartupTest, FailedSettingsWriteIsReported) {
  writeSettings("[GLOBAL]\r\nSprache=1\r\n");
  start();
  ::chmod(settingsFile().c_str(), 0444);
  CfgRec.Port = 9;
  Windows.Form1->close();
  ASSERT_FALSE(prompts->messages.empty());
  EXPECT_EQ(prompts->messages.back().type, mtError);
  EXPECT_NE(prompts->messages.back().text.find("Vesk.INI"), std::string::npos);
  EXPECT_EQ(TempDir::readFile(settingsFile()), "[GLOBAL]\r\nSprache=1\r\n");
}

// Files that are there but are not what they claim to be: the start goes on with defaults,
// says so once for the settings, and neither hangs on a device nor writes over the file.
TEST_F(StartupTest, UnreadableSettingsAndLogoAreNotUsed) {
  writeSettings("[GLOBAL]\r\nSprache=1\r\n");
  ASSERT_EQ(::truncate(settingsFile().c_str(), (int64_t{64} << 20) + 1), 0);  // far beyond any settings
  work.write("Logo.txt", "https://service.example.com\r\n");
  ASSERT_EQ(::symlink("/dev/zero", work.file("logo.bmp").c_str()), 0);
  TForm1& f = start();
  EXPECT_EQ(Frame.DisclaimerAccepted, true);
  EXPECT_FALSE(f.w<QToolButton>("SP_Logo")->isEnabled());
  EXPECT_FALSE(Frame.CustomLogo);
  ASSERT_FALSE(prompts->messages.empty());
  const auto& note = prompts->messages.front();
  EXPECT_EQ(note.type, mtWarning);
  EXPECT_EQ(note.text.rfind(Texts(537) + "\r" + settingsFile() + ": ", 0), 0u) << note.text;
  const size_t shown = std::count_if(prompts->messages.begin(), prompts->messages.end(),
                                     [](const auto& m) { return m.text.find(Texts(537)) != std::string::npos; });
  EXPECT_EQ(shown, 1u);
  // All in the window's language (German: the file's language setting was not read), the
  // reason the language file's own.
  EXPECT_EQ(note.text, Texts(537) + "\r" + settingsFile() + ": " + Texts(521) + " 64");
  prompts->messages.clear();
  const std::string kept = Texts(575);  // the texts go with the run
  finish();
  EXPECT_EQ(std::filesystem::file_size(settingsFile()), (uintmax_t{64} << 20) + 1);
  // The exit names the file once, with the true reason: it was not read, so it is kept.
  ASSERT_EQ(prompts->messages.size(), 1u);
  EXPECT_EQ(prompts->messages[0].text,
            "Die Einstellungen konnten nicht gespeichert werden.\r" + settingsFile() + ": " + kept);
}

}  // namespace
}  // namespace vesk
