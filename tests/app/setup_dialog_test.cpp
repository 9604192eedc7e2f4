#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fixtures/app_fixture.h"
#include "fixtures/window_input.h"
#include "frame_dialogs/setup.h"
#include "link/com_manager.h"
#include "model/ini_file.h"
#include "model/language.h"
#include "platform/port_probe.h"
#include "platform/skins.h"

namespace vesk {
namespace {

class SetupDialogTest : public test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ports = TCOMManager([](int n) { return n == 2 || n == 7 ? "/dev/fake" + std::to_string(n) : std::string(); });
    ports.EnumerateComPorts(20);
  }
  // Runs the settings dialog with SCRIPT acting on it before OK or close.
  void runSetup(std::function<void(TFrm_Setup&)> script, bool ok = true) {
    prompts->modals["Frm_Setup"].push_back([script, ok](QDialog& d) {
      auto& s = static_cast<TFrm_Setup&>(d);
      script(s);
      if (ok) s.okButton()->click();
      else s.closeButton()->click();
      return d.result();
    });
    Windows.Form1->SB_SetupClick();
  }
};

TEST_F(SetupDialogTest, FillsFromTheSettingsAndStoresOnOk) {
  writeSettings("[GLOBAL]\r\nSprache=0\r\nFace=99\r\n[COM]\r\nPort=7\r\nBaudrate=5\r\n");
  TForm1& f = start();
  runSetup([](TFrm_Setup& s) {
    EXPECT_EQ(s.Combo_Port->count(), 2);
    EXPECT_TRUE(s.Combo_Port->itemText(1).startsWith("COM7  "));
    EXPECT_EQ(s.Combo_Port->currentIndex(), 1);
    EXPECT_EQ(s.Combo_Baud->count(), 9);
    EXPECT_EQ(s.Combo_Baud->currentText(), "9600");
    EXPECT_EQ(s.CB_Skin->count(), SkinCount() + 1);
    EXPECT_EQ(s.CB_Skin->currentText(), "Simple");
    EXPECT_EQ(s.CB_Sprache->count(), 2);
    EXPECT_TRUE(s.CB_status->isHidden());
    s.Combo_Port->setCurrentIndex(0);
    s.Combo_Baud->setCurrentIndex(8);
    s.E_Timeout->setText("800");
    s.CB_Sprache->setCurrentIndex(1);
    s.CB_Einzel->setChecked(true);
  });
  EXPECT_EQ(CfgRec.Port, 2);
  EXPECT_EQ(CfgRec.Baudrate, 8);
  EXPECT_EQ(CfgRec.Timeout, 800);
  EXPECT_EQ(CfgRec.Sprache, 1);
  EXPECT_TRUE(f.pageTabVisible("TS_Single"));
  EXPECT_EQ(f.w<QWidget>("SB_New")->toolTip(), QString::fromStdString(Texts(1)));  // English applied
  const std::string text = test::TempDir::readFile(settingsFile());
  EXPECT_NE(text.find("Port=2"), std::string::npos);
  EXPECT_NE(text.find("Sprache=1"), std::string::npos);

  runSetup([](TFrm_Setup& s) { s.Combo_Baud->setCurrentIndex(0); }, false);  // closed: nothing stored
  EXPECT_EQ(CfgRec.Baudrate, 8);
}

TEST_F(SetupDialogTest, ServiceKeyOnACheckBoxShowsTheServiceFields) {
  writeSettings("[GLOBAL]\r\nSprache=1\r\n");
  start();
  runSetup([](TFrm_Setup& s) {
    s.show();
    s.CB_Sprache->setFocus();
    QTest::keyClick(s.CB_Sprache, Qt::Key_H);  // on the language list: nothing
    EXPECT_TRUE(s.E_MinDelay->isHidden());
    s.CB_help->setFocus();
    QTest::keyClick(s.CB_help, Qt::Key_H);
    EXPECT_FALSE(s.E_MinDelay->isHidden());
    EXPECT_FALSE(s.E_USB->isHidden());
    EXPECT_FALSE(s.CB_status->isHidden());
    QTest::keyClick(s.CB_help, Qt::Key_H);
    EXPECT_TRUE(s.E_Timeout->isHidden());
    s.hide();
  }, false);
}

TEST_F(SetupDialogTest, NoPortsStoresPortZeroAndTheLauncherIsWritten) {
  writeSettings("[GLOBAL]\r\nSprache=1\r\n[COM]\r\nPort=2\r\n");
  ports = TCOMManager();
  start();
  test::TempDir home;
  {
    test::ScopedVariable homeFolder("HOME", home.path());
    runSetup([](TFrm_Setup& s) {
      EXPECT_EQ(s.Combo_Port->itemText(0), "No Comm ports");
      EXPECT_EQ(s.Combo_Port->currentText().toStdString(), "COM2 " + Texts(561));  // configured, absent
      s.Combo_Port->setCurrentIndex(0);
      s.CB_Lnk->setChecked(true);
    });
  }
  EXPECT_EQ(CfgRec.Port, 0);
  const std::string launcher = test::TempDir::readFile(home.path() + "/Desktop/Orvanta Kembarune.desktop");
  EXPECT_NE(launcher.find("[Desktop Entry]"), std::string::npos);
  EXPECT_NE(launcher.find("Exec=\""), std::string::npos);
}

class SetupPortTest : public SetupDialogTest {
 protected:
  // Opens the dialog by a click on its tool-bar button; SCRIPT acts on it, then OK is clicked.
  // Returns the port list as it was shown first (the port names, without the device names
  // after them), the chosen item marked by "*".
  QStringList openAndConfirm(std::function<void(TFrm_Setup&)> script = {}) {
    QStringList shown;
    prompts->modals["Frm_Setup"].push_back([&](QDialog& d) {
      auto& s = static_cast<TFrm_Setup&>(d);
      s.show();
      s.activateWindow();
      QCoreApplication::processEvents();
      for (int i = 0; i < s.Combo_Port->count(); ++i)
        shown << (i == s.Combo_Port->currentIndex() ? "*" : "") + s.Combo_Port->itemText(i).split("  ").first();
      if (script) script(s);
      test::ClickAt(s.okButton());
      return d.result();
    });
    test::ClickAt(Windows.Form1->w<QWidget>("SB_Setup"));
    return shown;
  }
};

// A configured port that is not present is shown as itself, marked absent, and OK keeps it;
// only a port the user picks replaces it.
TEST_F(SetupPortTest, AnAbsentPortIsShownAsItselfAndKeptOnOk) {
  writeSettings("[GLOBAL]\r\nSprache=1\r\n[COM]\r\nPort=9\r\n");
  start();
  const QString absent = "COM9 " + QString::fromStdString(Texts(561));
  EXPECT_EQ(openAndConfirm(), (QStringList{"COM2", "COM7", "*" + absent}));
  EXPECT_EQ(CfgRec.Port, 9);
  EXPECT_EQ(IniFile(settingsFile()).readString("COM", "Port", ""), "9");

  // Picked with the arrow key: the port above it.
  openAndConfirm([](TFrm_Setup& s) {
    s.Combo_Port->setFocus();
    test::PressKey(&s, Qt::Key_Up);
  });
  EXPECT_EQ(CfgRec.Port, 7);
  EXPECT_EQ(IniFile(settingsFile()).readString("COM", "Port", ""), "7");
  EXPECT_EQ(openAndConfirm(), (QStringList{"COM2", "*COM7"}));  // nothing absent any more
}

// Devices plugged in after the start are offered: when the dialog opens, and when its list
// opens while it is shown.
TEST_F(SetupPortTest, DevicesPluggedInAfterTheStartAreOffered) {
  test::TempDir tree;
  const PortRoots roots{tree.path() + "/sys", tree.path() + "/dev", true};
  const auto plugIn = [&](const std::string& name) {
    std::filesystem::create_directories(roots.sys + "/class/tty/" + name + "/device");
    test::TempDir::writeFile(roots.dev + "/" + name, "");
  };
  std::filesystem::create_directories(roots.dev);
  plugIn("ttyUSB0");
  writeSettings("[GLOBAL]\r\nSprache=1\r\n[COM]\r\nPort=5\r\n");
  ports = MachineCOMManager(roots);
  start();
  plugIn("ttyUSB1");
  QStringList later;
  openAndConfirm([&](TFrm_Setup& s) {
    plugIn("ttyUSB2");
    s.Combo_Port->setFocus();
    test::PressKey(&s, Qt::Key_Down, Qt::AltModifier);  // opens the list
    for (int i = 0; i < s.Combo_Port->count(); ++i) later << s.Combo_Port->itemText(i).left(4);
    s.Combo_Port->hidePopup();
  });
  EXPECT_EQ(later, (QStringList{"COM5", "COM6", "COM7"}));
  EXPECT_EQ(CfgRec.Port, 5);  // the choice stayed while the list changed
  EXPECT_EQ(openAndConfirm(), (QStringList{"*COM5", "COM6", "COM7"}));
}

// With COM5 to COM20 taken, a further adapter gets no number: the program names it once, at
// the start, and not again when the settings dialog looks at the devices anew.
TEST_F(SetupPortTest, ADeviceWithoutAFreeNumberIsNamedOnce) {
  test::TempDir tree;
  const PortRoots roots{tree.path() + "/sys", tree.path() + "/dev", true};
  std::filesystem::create_directories(roots.dev + "/serial/by-id");
  std::string seventeenth;
  for (int k = 0; k < 17; ++k) {
    const std::string name = "ttyUSB" + std::to_string(k);
    std::filesystem::create_directories(roots.sys + "/class/tty/" + name + "/device");
    test::TempDir::writeFile(roots.dev + "/" + name, "");
    seventeenth = roots.dev + "/serial/by-id/usb-Adapter_" + (k < 10 ? "0" : "") + std::to_string(k) + "-if00-port0";
    std::filesystem::create_symlink("../../" + name, seventeenth);
  }
  writeSettings("[GLOBAL]\r\nSprache=1\r\n[COM]\r\nPort=5\r\n");
  ports = MachineCOMManager(roots);
  prompts->messages.clear();
  start();
  std::vector<std::string> named;
  for (const auto& m : prompts->messages)
    if (m.text.rfind(Texts(560), 0) == 0) named.push_back(m.text);
  EXPECT_EQ(named, std::vector<std::string>{Texts(560) + "\r" + seventeenth});
  prompts->messages.clear();
  EXPECT_EQ(openAndConfirm().size(), 16);
  EXPECT_TRUE(prompts->messages.empty());
}

TEST(DesktopLauncher, WrittenWholeOrNotAtAll) {
  test::TempDir home;
  test::ScopedVariable homeFolder("HOME", home.path());
  const std::string desktop = home.path() + "/Desktop";
  const std::string launcher = desktop + "/Orvanta Kembarune.desktop";
  ASSERT_TRUE(CreateDesktopShortcut());
  struct stat st;
  ASSERT_EQ(::stat(launcher.c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IXUSR, 0u);
  const std::string whole = test::TempDir::readFile(launcher);

  // A write that fails half-way (the disk fills up) leaves the launcher as it was.
  test::TempDir::writeFile(launcher, "[Desktop Entry]\nName=old\n");
  rlimit oldLimit{};
  getrlimit(RLIMIT_FSIZE, &oldLimit);
  void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = oldLimit;
  small.rlim_cur = 10;
  setrlimit(RLIMIT_FSIZE, &small);
  std::string error;
  const bool written = CreateDesktopShortcut(&error);
  setrlimit(RLIMIT_FSIZE, &oldLimit);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  EXPECT_NE(error.find(launcher), std::string::npos);
  EXPECT_EQ(test::TempDir::readFile(launcher), "[Desktop Entry]\nName=old\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(desktop), {}), 1);  // no temporary file left

  // A launcher that is a link is written through to its file.
  test::TempDir elsewhere;
  ::unlink(launcher.c_str());
  ASSERT_EQ(::symlink(elsewhere.file("real.desktop").c_str(), launcher.c_str()), 0);
  ASSERT_TRUE(CreateDesktopShortcut());
  EXPECT_EQ(elsewhere.read("real.desktop"), whole);
  ASSERT_EQ(::lstat(launcher.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

}  // namespace
}  // namespace vesk
