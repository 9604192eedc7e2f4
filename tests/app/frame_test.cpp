// The frame as a technician meets it: the save question's keys, the settings dialog's
// refusals, the logo, the skins as rendered, the launcher, a settings folder that cannot be
// written, Qt's own texts and the window's width.
#include <algorithm>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/apply_language.h"
#include "fixtures/app_fixture.h"
#include "fixtures/window_input.h"
#include "frame_dialogs/setup.h"
#include "link/com_manager.h"
#include "model/language.h"
#include "model/reference_files.h"
#include "frame_dialogs/param_dialogs.h"
#include "platform/skins.h"
#include "platform/widgets.h"
#include "xvfb.h"

namespace vesk {
namespace {

using test::ScopedVariable;
using test::TempDir;

// Lines of a master file that startWithMaster writes as Frame.RXV: a header line, then five
// parameter records, each opening with "#" and its number. The list LV shows five rows after
// loading it, and the test of refused records appends more records of the same seven-line shape.
const std::vector<std::string> kMaster = {
    "**Rahmen", "#110", "Motortyp", "@Asynchron", "@Synchron", "0,0,0,0,0", "0", "1", "1", "7",
    "#125", "Nenndrehzahl Motor", "0,0,0,0,1450", "0", "6000", "1", "7",
    "#130", "Statorwiderstand", "0,0,0,0,120", "0", "10000", "1000", "15",
    "#300", "Beschleunigung", "0,0,0,0,125", "0", "1000", "10", "15",
    "#1920", "Nenngeschwindigkeit", "0,0,0,0,1000", "0", "4000", "1", "15",
};

// Several passes let the events that handling one event posts in turn, such as queued
// window-system input followed by the focus and repaints it causes, also be handled before a test
// looks at the result.
void pump() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// WCAG contrast ratio of two colours (1 = none, 21 = black on white).
double contrast(const QColor& a, const QColor& b) {
  auto lum = [](const QColor& c) {
    // Each 8-bit channel is scaled to 0..1. Small values are linear (divided by 12.92) and the
    // rest follow the power curve, so 255 maps to 1 and 0 maps to 0.
    auto ch = [](double v) { v /= 255.0; return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    // The weights add up to 1, so white has luminance 1 and black has 0.
    return 0.2126 * ch(c.red()) + 0.7152 * ch(c.green()) + 0.0722 * ch(c.blue());
  };
  const double x = lum(a), y = lum(b);
  // The larger luminance is always the numerator, so the order of the arguments does not matter
  // and the result is never below 1.
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The colour within R of IMG that stands out most from BACKGROUND: the text's colour.
QColor inkOf(const QImage& img, const QRect& r, const QColor& background) {
  // Starting from the background (contrast 1) means an area holding only the background colour
  // returns the background itself. The strict comparison keeps the first pixel found, row by row,
  // among equally contrasting ones.
  QColor best = background;
  // QRect's bottom() and right() are inclusive, so the loops use <= to cover the whole rectangle.
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (contrast(c, background) > contrast(best, background)) best = c;
    }
  return best;
}

// Shows every message as the real box and answers it with input through the window system.
class WindowSystemPrompts : public PromptResponder {
 public:
  // Takes over the program's prompts for as long as this object lives; the destructor puts the
  // previous responder back. Nested instances must therefore end in the reverse order of their
  // creation.
  explicit WindowSystemPrompts(std::function<void(QMessageBox&)> act) : act_(std::move(act)) {
    previous_ = InstallPromptResponder(this);
  }
  ~WindowSystemPrompts() override { InstallPromptResponder(previous_); }

  // Builds the box with the program's own builder and language, then shows and activates it so it
  // has a window for window-system input. ACT then answers it, and the answer is read back from
  // the box exactly as the program would read it.
  int message(const std::string& text, TMsgDlgType type, unsigned buttons) override {
    asked.push_back(text);
    // The box is deleted when message returns, after its result has been read.
    std::unique_ptr<QMessageBox> box(BuildMessageBox(text, type, buttons, CfgRec.Sprache));
    box->show();
    box->activateWindow();
    pump();
    act_(*box);
    pump();
    return MessageBoxResult(*box);
  }
  // File dialogs are refused without being shown.
  bool fileDialog(QWidget*, FileDialogRequest&) override { return false; }
  // Every modal dialog is only recorded by its object name and rejected, so a test can check that
  // no dialog opened.
  int modal(QDialog& d) override {
    modals.push_back(d.objectName().toStdString());
    return QDialog::Rejected;
  }

  std::vector<std::string> asked, modals;

 private:
  std::function<void(QMessageBox&)> act_;
  PromptResponder* previous_ = nullptr;
};

// Press and release go through the window system's queue, so the key takes the same path through
// Qt that a real keyboard's key takes; it arrives only at the next event processing.
void pressKey(QWindow* w, int key) {
  QWindowSystemInterface::handleKeyEvent(w, QEvent::KeyPress, key, Qt::NoModifier);
  QWindowSystemInterface::handleKeyEvent(w, QEvent::KeyRelease, key, Qt::NoModifier);
}

void typeText(QWindow* w, const QString& text) {
  for (const QChar c : text) {
    // Qt's key codes for letters are the upper-case ones, so "a" gives key 'A' with no modifier
    // and "A" gives key 'A' with Shift. Digits and other characters keep their own code, and the
    // event text carries the character as typed.
    const int key = c.isLetter() ? c.toUpper().unicode() : c.unicode();
    const Qt::KeyboardModifiers mods = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
    QWindowSystemInterface::handleKeyEvent(w, QEvent::KeyPress, key, mods, QString(c));
    QWindowSystemInterface::handleKeyEvent(w, QEvent::KeyRelease, key, mods, QString(c));
  }
}

// Shows D as the modal window would be shown, lets the window system deliver ACT's input,
// and returns the dialog's result.
int showAndAct(QDialog& d, const std::function<void(QWindow*)>& act) {
  // show() instead of exec() lets the test deliver input itself; the dialog runs no event loop of
  // its own.
  d.show();
  d.activateWindow();
  pump();
  act(d.windowHandle());
  pump();
  // A dialog that the input left open is hidden, so it does not stay on screen for the following
  // steps.
  if (d.isVisible()) d.hide();
  // Whatever result the input set (accept, reject) is returned. A dialog the input did not close
  // returns the result it already held.
  return d.result();
}

void clickAt(QWidget* target) {
  QWindow* w = target->window()->windowHandle();
  // The local point is taken relative to the top-level window, because the event is addressed to
  // that window's handle and not to the target widget.
  const QPointF local = target->mapTo(target->window(), target->rect().center());
  const QPointF global = target->mapToGlobal(target->rect().center());
  QWindowSystemInterface::handleMouseEvent(w, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
  // The release carries no held buttons but names the left button as the one that changed, as a
  // real click does.
  QWindowSystemInterface::handleMouseEvent(w, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
}

class FrameTest : public test::AppFixture {
 protected:
  void copyData(std::initializer_list<const char*> names) {
    for (const char* n : names) work.copyIn(test::DataFolder() + "/" + n);
  }
  // SPRACHE goes into the settings as the window's language; 1 is used by default and 0 elsewhere
  // gives German texts.
  TForm1& startWithMaster(int sprache = 1) {
    work.writeLines("Frame.RXV", kMaster);
    writeSettings("[GLOBAL]\r\nSprache=" + std::to_string(sprache) + "\r\nMaster=Frame.RXV\r\n");
    return start();
  }
  // Runs the settings dialog; SCRIPT fills it, then OK is pressed. A refusal leaves the
  // dialog open: it is closed then. Returns whether OK closed it.
  bool okInSetup(const std::function<void(TFrm_Setup&)>& script) {
    // Queues a handler for the next time Frm_Setup is shown. Accepted is read immediately after
    // OK, because a refused value keeps the dialog open, and the handler then closes it with its
    // close button.
    bool accepted = false;
    prompts->modals["Frm_Setup"].push_back([&](QDialog& d) {
      auto& s = static_cast<TFrm_Setup&>(d);
      script(s);
      s.okButton()->click();
      accepted = d.result() == QDialog::Accepted;
      if (!accepted) s.closeButton()->click();
      return d.result();
    });
    // Opening the settings runs the queued handler; accepted has been set by the time the call
    // returns.
    Windows.Form1->SB_SetupClick();
    return accepted;
  }
};

TEST_F(FrameTest, OnlyNoDropsTheChangesWhenClosing) {
  TForm1& f = startWithMaster();
  // Esc and the close box must keep the window open; only No closes it without saving. No comes
  // last because it closes the window the other cases need.
  struct Case { const char* what; std::function<void(QMessageBox&)> act; bool closes; };
  const Case cases[] = {
      {"Esc", [](QMessageBox& b) { pressKey(b.windowHandle(), Qt::Key_Escape); }, false},
      {"close box", [](QMessageBox& b) { QWindowSystemInterface::handleCloseEvent(b.windowHandle()); }, false},
      {"No", [](QMessageBox& b) { clickAt(b.button(QMessageBox::No)); }, true},
  };
  for (const Case& c : cases) {
    // Marked as modified again before each case, so that the save question is asked every time.
    ParamSet.ParamSetModified = true;
    // A fresh responder for each case; it is destroyed at the end of the iteration and the
    // fixture's own responder comes back.
    WindowSystemPrompts prompts(c.act);
    // Sent as the title bar's close box would send it, through the window system.
    QWindowSystemInterface::handleCloseEvent(f.windowHandle());
    pump();
    ASSERT_EQ(prompts.asked.size(), 1u) << c.what;
    EXPECT_EQ(prompts.asked[0], Texts(187)) << c.what;
    EXPECT_EQ(isClosed(), c.closes) << c.what;
    // None of the answers throws the loaded set away.
    EXPECT_EQ(ParamSet.ParamSetValid, true) << c.what;  // the set is still there
    if (!c.closes) {
      EXPECT_TRUE(ParamSet.ParamSetModified) << c.what;
    }
  }
  // Only the final No case closed the window, and that close wrote the settings.
  EXPECT_TRUE(settingsWritten());  // the close that happened wrote the settings
}

TEST_F(FrameTest, EscOnTheSaveQuestionAlsoKeepsTheSetWhenANewOneIsAsked) {
  TForm1& f = startWithMaster();
  ParamSet.ParamSetModified = true;
  WindowSystemPrompts prompts([](QMessageBox& b) { pressKey(b.windowHandle(), Qt::Key_Escape); });
  // New with unsaved changes first asks the save question; Esc on it must cancel the whole action.
  clickAt(f.w<QToolButton>("SB_New"));
  pump();
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_TRUE(ParamSet.ParamSetModified);
  // front() is streamed only if the expectation fails, that is, only when the list is not empty.
  EXPECT_TRUE(prompts.modals.empty()) << "the master selection opened: " << prompts.modals.front();
}

// In the main window too, Return and Enter press the focused button as Space does: a tool-bar
// button and a button of the side panel, the keys coming through the window system's queue.
TEST_F(FrameTest, ReturnPressesTheFocusedButtonOfTheMainWindow) {
  work.writeLines("Frame.RXV", kMaster);
  writeSettings("[GLOBAL]\r\nSprache=1\r\nMaster=Frame.RXV\r\n");
  TForm1& f = start();
  ASSERT_TRUE(ParamSet.ParamSetValid);
  f.activateWindow();
  // Counts how often the fixture's prompts showed a dialog of that name.
  const auto shown = [&](const char* name) { return std::count(prompts->modalsShown.begin(), prompts->modalsShown.end(), name); };
  int times = 0;
  // Enter comes with the keypad modifier, as it does from the number pad; Space is the key Qt
  // already handles for buttons.
  for (int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(key);
    ++times;
    f.w<QWidget>("SB_Setup")->setFocus();
    test::PressKey(&f, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    // Each round shows the settings once more, so the count grows with every key.
    EXPECT_EQ(shown("Frm_Setup"), times);
    // Butt_Alle toggles ChangedOnly, so each press must flip the value it had just before.
    const bool changedOnly = ParamSet.ChangedOnly;
    f.w<QWidget>("Butt_Alle")->setFocus();
    test::PressKey(&f, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    EXPECT_NE(ParamSet.ChangedOnly, changedOnly);
  }
}

TEST_F(FrameTest, ReturnPressesTheFocusedButtonAndDialogsOpenWhereTheUserWorks) {
  // The disclaimer: Tab to Accept, then Return accepts.
  prompts->modals["Form3"].push_back([](QDialog& d) {
    return showAndAct(d, [&](QWindow* w) {
      // At most five Tabs are pressed; the bound ends the loop if Button2 never takes the focus.
      // Return is pressed either way, and the assertion on DisclaimerAccepted below then shows the
      // outcome.
      for (int i = 0; i < 5 && QApplication::focusWidget() != static_cast<TForm3&>(d).Button2; ++i) {
        pressKey(w, Qt::Key_Tab);
        pump();
      }
      pressKey(w, Qt::Key_Return);
    });
  });
  work.writeLines("Frame.RXV", kMaster);
  // A second master that differs only in its header line, so the selection list has an entry after
  // Frame.RXV.
  std::vector<std::string> second = kMaster;
  second[0] = "**Zweiter";
  work.writeLines("Second.RXV", second);
  start();
  EXPECT_EQ(std::count(prompts->modalsShown.begin(), prompts->modalsShown.end(), "Form3"), 1);
  ASSERT_TRUE(Frame.DisclaimerAccepted);
  ASSERT_FALSE(isClosed());

  // The master selection opens on its list: Down then Return picks the next master.
  std::string expected;
  prompts->modals["Form2"].push_back([&](QDialog& d) {
    auto& m = static_cast<TForm2&>(d);
    return showAndAct(d, [&](QWindow* w) {
      QWidget* focus = QApplication::focusWidget();
      // The focus may also be on a widget inside the combo box rather than on the box itself.
      EXPECT_TRUE(focus == m.CB_Master || m.CB_Master->isAncestorOf(focus));
      // The data of the entry after the current one. If there is no such entry, this reads as an
      // empty string, which the check below catches.
      expected = m.CB_Master->itemData(m.CB_Master->currentIndex() + 1).toString().toStdString();
      pressKey(w, Qt::Key_Down);
      pressKey(w, Qt::Key_Return);
    });
  });
  // The selection starts at Frame.RXV, so Down lands on the other master.
  CfgRec.Master = "Frame.RXV";
  Windows.Form1->SB_NewClick();
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(CfgRec.Master, expected);
  ASSERT_TRUE(ParamSet.ParamSetValid);

  // The info text: what is typed at once lands in the text.
  prompts->modals["F_Info"].push_back([&](QDialog& d) {
    return showAndAct(d, [&](QWindow* w) {
      // Typed straight after showing, without a click: the text only lands if the dialog opened
      // with the focus in its text field.
      typeText(w, "Anlage 3");
      pump();
      clickAt(static_cast<TF_Info&>(d).okButton());
    });
  });
  Windows.Form1->Butt_InfoClick();
  EXPECT_EQ(ParamSet.InfoText, "Anlage 3");

  // The settings dialog: "12OO" typed into the time-out and Return is refused.
  const int32_t timeout = CfgRec.Timeout;
  prompts->messages.clear();
  prompts->modals["Frm_Setup"].push_back([&](QDialog& d) {
    auto& s = static_cast<TFrm_Setup&>(d);
    return showAndAct(d, [&](QWindow* w) {
      clickAt(s.E_Timeout);
      pump();
      // Selecting the old text makes the typing replace it instead of adding to it.
      s.E_Timeout->selectAll();
      // Letter O's stand where zeros belong, so the value is not a number and must be refused.
      typeText(w, "12OO");
      pressKey(w, Qt::Key_Return);
      pump();
      EXPECT_TRUE(d.isVisible()) << "the refusal keeps the dialog open";
      clickAt(s.closeButton());
    });
  });
  Windows.Form1->SB_SetupClick();
  EXPECT_EQ(CfgRec.Timeout, timeout);
  ASSERT_EQ(prompts->messages.size(), 1u);
  // The message quotes the text exactly as typed.
  EXPECT_NE(prompts->messages[0].text.find("\"12OO\""), std::string::npos) << prompts->messages[0].text;
}

TEST_F(FrameTest, SettingsDialogRefusesServiceValuesTheLinkCannotUse) {
  startWithMaster();
  struct Case { const char* field; const char* text; bool ok; int32_t stored; };
  // Examples: " 800 " is accepted as 800 with its blanks dropped; "$FC30" and "0x10" are both hex
  // and give 64560 and 16. "60001" lies just above the upper end of the time-out's range, and
  // "1e3" is refused rather than read as 1000.
  const Case cases[] = {
      {"E_Timeout", "0", false, 0},       {"E_Timeout", "9", false, 0},   {"E_Timeout", "", false, 0},
      {"E_Timeout", "abc", false, 0},     {"E_Timeout", "60001", false, 0}, {"E_Timeout", "10", true, 10},
      {"E_Timeout", "800ms", false, 0},   {"E_Timeout", "12OO", false, 0},  {"E_Timeout", " 800 ", true, 800},
      {"E_Timeout", "60000", true, 60000}, {"E_Timeout", "1e3", false, 0},
      {"E_MinDelay", "20000", false, 0},  {"E_MinDelay", "-1", false, 0}, {"E_MinDelay", "-", false, 0},
      {"E_MinDelay", "1000", true, 1000}, {"E_MinDelay", "0", true, 0},
      {"E_USB", "70000", false, 0},       {"E_USB", "$FC30", true, 64560}, {"E_USB", "x", false, 0},
      {"E_USB", "0x10", true, 16},        {"E_USB", "$FC3G", false, 0},
  };
  for (const Case& c : cases) {
    // Copies of the settings and of the settings file, to show that a refusal changes neither.
    const TCfgRec kept = CfgRec;
    const std::string before = TempDir::readFile(settingsFile());
    prompts->messages.clear();
    const bool closed = okInSetup([&](TFrm_Setup& s) {
      s.findChild<QLineEdit*>(c.field)->setText(c.text);
      // The baud index is changed as well, so the check can show that a refusal also drops the
      // other fields' changes.
      s.Combo_Baud->setCurrentIndex(3);  // a change that must not be stored with a refusal
    });
    EXPECT_EQ(closed, c.ok) << c.field << " " << c.text;
    // A reference to the stored field that matches the case's edit field.
    int32_t& field = std::string(c.field) == "E_Timeout" ? CfgRec.Timeout
                     : std::string(c.field) == "E_MinDelay" ? CfgRec.Min_Delay : CfgRec.USB;
    if (c.ok) {
      EXPECT_EQ(field, c.stored) << c.field << " " << c.text;
      EXPECT_TRUE(prompts->messages.empty());
    } else {
      EXPECT_EQ(CfgRec.Timeout, kept.Timeout) << c.text;
      EXPECT_EQ(CfgRec.Min_Delay, kept.Min_Delay) << c.text;
      EXPECT_EQ(CfgRec.USB, kept.USB) << c.text;
      EXPECT_EQ(CfgRec.Baudrate, kept.Baudrate) << c.text;
      ASSERT_EQ(prompts->messages.size(), 1u) << c.text;
      const std::string& m = prompts->messages[0].text;
      const SettingRange r = std::string(c.field) == "E_Timeout" ? kTimeoutRange
                             : std::string(c.field) == "E_MinDelay" ? kMinDelayRange : kUsbIdRange;
      // The message names the field's range as "lo to hi" (English window) and quotes the refused
      // text.
      EXPECT_NE(m.find(std::to_string(r.lo) + " to " + std::to_string(r.hi)), std::string::npos) << m;
      EXPECT_NE(m.find("\"" + std::string(c.text) + "\""), std::string::npos) << m;
      EXPECT_EQ(TempDir::readFile(settingsFile()), before) << "nothing saved with a refusal";
    }
  }
  // The field is named by its caption in the window's language.
  CfgRec.Sprache = 0;
  prompts->messages.clear();
  okInSetup([](TFrm_Setup& s) { s.E_Timeout->setText("0"); });
  ASSERT_EQ(prompts->messages.size(), 1u);
  EXPECT_NE(prompts->messages[0].text.find(BoundLabel(Windows.Frm_Setup->E_Timeout)->text().toStdString()), std::string::npos);
  EXPECT_NE(prompts->messages[0].text.find("10 bis 60000"), std::string::npos);
}

TEST_F(FrameTest, TheLogoIsDrawnAtItsOwnSize) {
  writeSettings("[GLOBAL]\r\nSprache=1\r\n");
  // An unusual colour, so that exactly the picture's pixels can be picked out of the grab.
  const QColor ink(200, 30, 160);
  // Sizes smaller than, wider than and short against the tool bar's room; 400 is wider than the
  // logo button.
  for (const QSize size : {QSize(200, 60), QSize(400, 60), QSize(120, 20)}) {
    QImage pic(size, QImage::Format_RGB32);
    pic.fill(ink);
    ASSERT_TRUE(pic.save(QString::fromStdString(work.file("logo.bmp")), "BMP"));
    work.write("Logo.txt", "https://service.example.com/\r\n");
    // A fresh start for each size, ended by finish() below, so that every start reads the new
    // picture.
    TForm1& f = start();
    // Neither the tool bar's icon size nor a skin may shrink it.
    f.w<QToolBar>("sToolBar1")->setIconSize(QSize(16, 16));
    ApplySkin(1);
    pump();
    auto* logo = f.w<TLogoButton>("SP_Logo");
    ASSERT_NE(logo, nullptr);
    const QImage shot = logo->grab().toImage();
    QRect drawn;
    // The bounding box of all pixels in the ink colour is the picture's drawn area.
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        if (shot.pixelColor(x, y) == ink) drawn |= QRect(x, y, 1, 1);
    EXPECT_EQ(drawn.height(), size.height()) << size.width();
    // A picture wider than the room the buttons leave is cut at the sides, never scaled.
    EXPECT_EQ(drawn.width(), std::min(size.width(), logo->width() - 4)) << size.width();
    EXPECT_GE(f.w<QToolBar>("sToolBar1")->height(), size.height());
    finish();
  }
}

TEST_F(FrameTest, ToolBarIconsStandOutFromTheirButtonsInEverySkin) {
  TForm1& f = startWithMaster();
  // The loop runs from 0 to SkinCount inclusive, so index SkinCount is checked as well.
  for (int k = 0; k <= SkinCount(); ++k) {
    ApplySkin(k);
    pump();
    for (const char* name : {"SB_New", "SB_Ende"}) {
      auto* b = f.w<QToolButton>(name);
      const QImage img = b->grab().toImage();
      // A 24 x 24 square, centred across the button and 3 pixels from its top, taken as the icon's
      // area.
      const QRect icon(b->width() / 2 - 12, 3, 24, 24);
      // The background is sampled at x = 6 on the icon's middle row, left of the icon.
      const QColor background = img.pixelColor(6, icon.center().y());
      const QColor ink = inkOf(img, icon, background);
      // 3 is the WCAG minimum for graphics.
      EXPECT_GE(contrast(ink, background), 3.0) << "skin " << k << " " << name << ": " << ink.name().toStdString()
                                                << " on " << background.name().toStdString();
    }
  }
}

// Without a customer logo its place is empty in every skin: no border, no button face.
TEST_F(FrameTest, TheLogosEmptyPlaceLooksLikeNoButton) {
  TForm1& f = startWithMaster();
  // No logo file was written, so the logo's place is disabled.
  auto* logo = f.w<QWidget>("SP_Logo");
  ASSERT_FALSE(logo->isEnabled());
  for (int k = 0; k < SkinCount(); ++k) {
    ApplySkin(k);
    pump();
    const QImage img = logo->grab().toImage();
    const QColor centre = img.pixelColor(img.width() / 2, img.height() / 2);
    // Middle of the left edge, middle of the top edge and a point near the corner must all match
    // the centre, which rules out any border or button face.
    for (const QPoint p : {QPoint(0, img.height() / 2), QPoint(img.width() / 2, 0), QPoint(2, 2)})
      EXPECT_EQ(img.pixelColor(p), centre) << "skin " << k << " at " << p.x() << "," << p.y();
  }
  // The loop stops before index SkinCount, so that skin is applied at the end.
  ApplySkin(SkinCount());
}

TEST_F(FrameTest, ARefusedLogoTargetIsNamed) {
  writeSettings("[GLOBAL]\r\nSprache=1\r\n");
  QImage pic(120, 40, QImage::Format_RGB32);
  pic.fill(Qt::blue);
  ASSERT_TRUE(pic.save(QString::fromStdString(work.file("logo.bmp")), "BMP"));
  // The target names a document that does not exist, so the click must report it.
  work.write("Logo.txt", "no-such-document.pdf\r\n");
  TForm1& f = start();
  prompts->messages.clear();
  clickAt(f.w<TLogoButton>("SP_Logo"));
  pump();
  ASSERT_EQ(prompts->messages.size(), 1u);
  // The message is text 576 followed by a carriage return and the target exactly as the file gives
  // it.
  EXPECT_EQ(prompts->messages[0].text, Texts(576) + "\rno-such-document.pdf");
}

TEST_F(FrameTest, EverySkinKeepsRowsReadableSwatchesColouredAndTheUsbStatesApart) {
  copyData({"_Messdata.csv"});
  TForm1& f = startWithMaster();
  auto* lv = f.w<QTreeWidget>("LV");
  ASSERT_GE(lv->topLevelItemCount(), 3);
  // With nothing selected or current, both rows are drawn in their plain and alternate colours
  // rather than highlighted.
  lv->clearSelection();
  lv->setCurrentItem(nullptr);
  auto* usb = f.w<QLabel>("FX_USB");
  auto* tabs = f.w<QTabWidget>("Aktuell");
  for (int k = 0; k <= SkinCount(); ++k) {
    ApplySkin(k);
    tabs->setCurrentWidget(f.page("TS_Para"));
    pump();
    const QImage rows = lv->viewport()->grab().toImage();
    for (int i = 0; i < 2; ++i) {  // a plain and an alternate row
      const QRect r = lv->visualItemRect(lv->topLevelItem(i));
      // The background is sampled 2 pixels in from the row's right end, where no text lies.
      const QColor background = rows.pixelColor(r.right() - 2, r.center().y());
      // The rectangle is trimmed at the top, right and bottom edges, so that grid or border pixels
      // do not count as text.
      const QColor text = inkOf(rows, r.adjusted(0, 1, -1, -1), background);
      // 4.5 is the WCAG minimum for normal text.
      EXPECT_GE(contrast(text, background), 4.5) << "skin " << k << " row " << i << " text " << text.name().toStdString()
                                                 << " on " << background.name().toStdString();
    }
    tabs->setCurrentWidget(f.page("TS_Graf"));
    pump();
    const struct { const char* name; int channel; } swatches[] = {
        {"lab_ma1", 1}, {"lab_ma2", 2}, {"lab_ma3", 3}, {"lab_ma4", 4}, {"Lab_da1", 1}, {"Lab_dd2", 6}};
    for (const auto& s : swatches) {
      const QImage img = f.w<QLabel>(s.name)->grab().toImage();
      const int32_t ref = CfgRec.CH[s.channel].Farbe;
      // The channel colour keeps red in its low byte, green in the next byte and blue in the
      // third.
      EXPECT_EQ(img.pixelColor(img.rect().center()), QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF))
          << "skin " << k << " " << s.name;
    }
    QColor inks[2];
    for (int enabled = 0; enabled < 2; ++enabled) {
      usb->setEnabled(enabled == 1);
      pump();
      const QImage img = usb->grab().toImage();
      const QColor background = img.pixelColor(1, 1);
      inks[enabled] = inkOf(img, img.rect(), background);
      // The enabled state must be readable at 4.5, while the disabled one only has to be visible
      // at 1.5.
      EXPECT_GE(contrast(inks[enabled], background), enabled ? 4.5 : 1.5) << "skin " << k;
    }
    // The two states' text colours must also differ from each other.
    EXPECT_GE(contrast(inks[0], inks[1]), 1.8) << "skin " << k << ": USB looks the same enabled and disabled ("
                                               << inks[0].name().toStdString() << ", " << inks[1].name().toStdString() << ")";
    // Left disabled, so each skin starts from the same state.
    usb->setEnabled(false);
  }
}

TEST_F(FrameTest, KeyboardFocusShowsOnToolBarButtonsInEverySkin) {
  TForm1& f = startWithMaster();
  f.activateWindow();
  auto* button = f.w<QToolButton>("SB_Load");
  auto* other = f.w<QToolButton>("SB_New");
  for (int k = 0; k <= SkinCount(); ++k) {
    ApplySkin(k);
    // The focus starts on SB_New with a Tab reason, so moving on by Tab puts the keyboard focus on
    // SB_Load.
    other->setFocus(Qt::TabFocusReason);
    pump();
    // A grab of SB_Load without the focus, compared below with one taken while it has the focus.
    const QImage plain = button->grab().toImage();
    pressKey(f.windowHandle(), Qt::Key_Tab);  // on to the next button, as the user moves
    pump();
    ASSERT_EQ(QApplication::focusWidget(), button) << "skin " << k;
    EXPECT_TRUE(button->grab().toImage() != plain) << "skin " << k << ": the focused button looks as before";
  }
}

TEST_F(FrameTest, QtsFileDialogIsShownWholeInEverySkin) {
  startWithMaster();
  const FileDialogRequest request{"RXP", Texts(34) + "  (*.RXP)|*.RXP", work.path(), "", "", true};
  for (int k = 0; k <= SkinCount(); ++k) {
    ApplySkin(k);
    // Built the way the program builds it; the non-native option makes Qt's own widgets exist so
    // they can be inspected.
    std::unique_ptr<QFileDialog> d(BuildFileDialog(nullptr, request));
    d->setOption(QFileDialog::DontUseNativeDialog);
    d->show();
    pump();
    // Each navigation button shows its icon at its size, not squeezed to a dot by padding.
    for (QToolButton* b : d->findChildren<QToolButton*>()) {
      // Buttons that are hidden or have no icon draw nothing to measure.
      if (!b->isVisible() || b->icon().isNull()) continue;
      const QImage img = b->grab().toImage();
      // The background is sampled on row 2 at the middle, above the icon.
      const QColor background = img.pixelColor(img.width() / 2, 2);
      QRect drawn;
      // A 3-pixel margin is left out, so the button's frame does not count as icon.
      for (int y = 3; y < img.height() - 3; ++y)
        for (int x = 3; x < img.width() - 3; ++x)
          if (contrast(img.pixelColor(x, y), background) > 1.5) drawn |= QRect(x, y, 1, 1);
      // The drawn area must cover at least half the icon size each way, which a padding-squeezed
      // icon would not.
      EXPECT_GE(drawn.width(), b->iconSize().width() / 2) << "skin " << k << " " << b->objectName().toStdString();
      EXPECT_GE(drawn.height(), b->iconSize().height() / 2) << "skin " << k << " " << b->objectName().toStdString();
    }
    d->hide();
  }
}

TEST_F(FrameTest, TheWindowKeepsItsDesignWidthInEverySkinAndPage) {
  copyData({"_Messdata.csv", "RX745_Standard.RXV", "_Motordaten.csv"});
  writeSettings("[GLOBAL]\r\nSprache=0\r\nMaster=RX745_Standard.RXV\r\nEinzel=1\r\nStatus=1\r\n");
  TForm1& f = start();
  auto* tabs = f.w<QTabWidget>("Aktuell");
  // 1040 is the design width the window must keep throughout.
  ASSERT_EQ(f.width(), 1040);
  for (int k = 0; k <= SkinCount(); ++k) {
    ApplySkin(k);
    for (int p = 0; p < tabs->count(); ++p) {
      // Hidden pages cannot be shown, so they are skipped.
      if (!tabs->isTabVisible(p)) continue;
      tabs->setCurrentIndex(p);
      pump();
      // The pages' own minimum, not the scroll area's that holds them; at the design size
      // nothing scrolls.
      EXPECT_LE(f.w<QWidget>("Central")->minimumSizeHint().width(), 1040) << "skin " << k << " page " << p;
      EXPECT_EQ(f.width(), 1040) << "skin " << k << " page " << p;
      auto* scroll = f.w<QScrollArea>("CentralScroll");
      EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "skin " << k << " page " << p;
      EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << "skin " << k << " page " << p;
    }
  }
}

TEST_F(FrameTest, ThePortListShowsItsLongestEntryWhole) {
  // Only port numbers 1 and 5 exist, one with a short name and one with a long name; an empty
  // string stands for no port.
  ports = TCOMManager([](int n) {
    return n == 1 ? std::string("/dev/ttyS0")
                  : n == 5 ? std::string("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0") : std::string();
  });
  ports.EnumerateComPorts(20);
  startWithMaster();
  auto* s = Windows.Frm_Setup;
  s->FormActivate();
  s->show();
  pump();
  ASSERT_EQ(s->Combo_Port->count(), 2);
  for (int i = 0; i < s->Combo_Port->count(); ++i)
    EXPECT_GE(s->Combo_Port->width(), s->Combo_Port->fontMetrics().horizontalAdvance(s->Combo_Port->itemText(i)) + 16)
        << s->Combo_Port->itemText(i).toStdString();
  s->hide();
}

TEST_F(FrameTest, TheLauncherStartsTheProgramInTheWorkFolder) {
  copyData({"RX745_Standard.RXV", "_Motordaten.csv", "_Messdata.csv"});
  writeSettings("[GLOBAL]\r\nSprache=1\r\nMaster=RX745_Standard.RXV\r\n");
  start();
  TempDir home;
  std::string error;
  const bool written = [&] {
    // HOME is changed only within this lambda, so the shortcut lands under the temporary home's
    // Desktop folder.
    ScopedVariable homeFolder("HOME", home.path());
    return CreateDesktopShortcut(&error);
  }();
  ASSERT_TRUE(written) << error;
  const std::string written_text = TempDir::readFile(home.path() + "/Desktop/Orvanta Kembarune.desktop");
  EXPECT_NE(written_text.find("\nPath=" + work.path() + "\n"), std::string::npos) << written_text;
  finish();

  // The same entry for the program itself, read back as a desktop would read it.
  home.write("launcher.desktop", DesktopLauncherText(PROGRAM_PATH, work.path() + "/"));
  QString exec, path;
  for (QString line : QString::fromStdString(home.read("launcher.desktop")).split('\n')) {
    // Desktop entries write a backslash in a string value as two backslashes; this undoes that
    // first.
    line.replace("\\\\", "\\");  // string value
    if (line.startsWith("Exec=")) exec = line.mid(5);
    if (line.startsWith("Path=")) path = line.mid(5);
  }
  ASSERT_TRUE(exec.startsWith('"') && exec.endsWith('"')) << exec.toStdString();
  // The Exec value is taken out of its quotes, with the escaped quote, backtick and dollar turned
  // back into plain characters.
  const QString program = exec.mid(1, exec.size() - 2).replace("\\\"", "\"").replace("\\`", "`").replace("\\$", "$");
  EXPECT_EQ(path.toStdString(), work.path());

  xvfb::Server x;
  // Without an X server the part that starts the program cannot run.
  if (!x.start(&error)) GTEST_SKIP() << error;
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", QString::fromStdString(x.display()));
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.path()));
  env.insert("XDG_STATE_HOME", QString::fromStdString(state.path()));
  env.insert("HOME", QString::fromStdString(home.path()));
  const std::string started = home.file("started");
  // The program creates this file once its start-up is over, which is the sign the loop waits for.
  env.insert("ORVANTA_KEMBARUNE_STARTED_FILE", QString::fromStdString(started));
  run.setProcessEnvironment(env);
  run.setWorkingDirectory(path);
  run.setProgram(program);
  run.setProcessChannelMode(QProcess::MergedChannels);
  run.start();
  ASSERT_TRUE(run.waitForStarted(10000));
  const std::string title = "Orvanta Kembarune RX745  4.2.138";
  // Until the program says its start-up is over (a message of the start would show before
  // that), or a window other than the main one shows, or the program ends.
  std::vector<std::string> titles;
  auto othersShown = [&] { return std::any_of(titles.begin(), titles.end(), [&](auto& t) { return t != title; }); };
  auto mainShown = [&] { return std::find(titles.begin(), titles.end(), title) != titles.end(); };
  std::string seen;  // what the screen showed on the way, for a failure's message
  // Waits at most 60 s. The loop ends early when a window other than the main one is mapped, when
  // the program ends, or when the start-up is over and the main window is mapped.
  for (int waited = 0; waited < 60000 && !othersShown() && run.state() == QProcess::Running &&
                       !(std::filesystem::exists(started) && mainShown());
       waited += 50) {
    // Serves as a 50 ms pause that returns sooner if the program ends.
    run.waitForFinished(50);
    titles = xvfb::MappedWindowTitles(x.display());
    std::string now;
    for (const auto& t : titles) now += "\"" + t + "\" ";
    // The screen's state is appended only when it differs from the last state recorded after the
    // final "|".
    if (seen.empty() || seen.substr(seen.rfind('|') + 1) != now) seen += "|" + now;
  }
  const bool ended = run.state() != QProcess::Running;
  const std::string why = "program " + std::string(ended ? "ended" : "running") +
                          (ended ? ", exit code " + std::to_string(run.exitCode()) +
                                       (run.exitStatus() == QProcess::CrashExit ? " (crashed)" : "")
                                 : std::string()) +
                          "; windows seen " + seen + "; output:\n" + run.readAll().toStdString();
  EXPECT_TRUE(std::filesystem::exists(started)) << "start-up not over: " << why;
  titles = xvfb::MappedWindowTitles(x.display());
  run.kill();
  run.waitForFinished(5000);
  // At the end, exactly the main window must be mapped.
  EXPECT_EQ(titles, std::vector<std::string>{title}) << "only the main window, no \"No Language-Files!!\": " << why;
}

TEST_F(FrameTest, ASettingsFolderThatCannotBeMadeIsNamedAndTheDisclaimerIsNotAskedAgain) {
  // A file stands where the settings folder would be made, so creating that folder fails with "is
  // not a folder".
  const std::string blocker = config.file("not-a-folder");
  TempDir::writeFile(blocker, "x");
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(blocker));
  acceptDisclaimer();
  start();
  EXPECT_EQ(std::count(prompts->modalsShown.begin(), prompts->modalsShown.end(), "Form3"), 1);
  // Set just before the close, so the failure message comes out in English.
  CfgRec.Sprache = 1;  // an English window
  prompts->messages.clear();
  finish();
  ASSERT_FALSE(prompts->messages.empty());
  const std::string english = prompts->messages.back().text;
  // The failure message names the path and gives the reason in the window's language.
  EXPECT_EQ(english, "The settings could not be saved.\r" + blocker + ": is not a folder");

  prompts->modalsShown.clear();
  prompts->messages.clear();
  start();  // the acceptance was kept aside: no disclaimer, a German window (language 0)
  EXPECT_EQ(std::count(prompts->modalsShown.begin(), prompts->modalsShown.end(), "Form3"), 0);
  EXPECT_FALSE(isClosed());
  finish();
  ASSERT_FALSE(prompts->messages.empty());
  EXPECT_EQ(prompts->messages.back().text, "Die Einstellungen konnten nicht gespeichert werden.\r" + blocker + ": ist kein Ordner");

  // The acceptance stands for that folder only: a fresh settings folder shows the disclaimer.
  TempDir fresh;
  // A new, writable settings folder that has no acceptance kept for it.
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(fresh.path()));
  prompts->modalsShown.clear();
  start();
  EXPECT_EQ(std::count(prompts->modalsShown.begin(), prompts->modalsShown.end(), "Form3"), 1);
  EXPECT_TRUE(isClosed());  // declined by the script
  finish();
}

TEST(SettingsProblem, ReasonsInTheWindowsLanguage) {
  const struct { int error; const char* de; const char* en; } cases[] = {
      {EACCES, "keine Schreibberechtigung", "no permission to write there"},
      {EROFS, "das Dateisystem ist schreibgeschützt", "the file system is read-only"},
      {ENOTDIR, "ist kein Ordner", "is not a folder"},
      {ENOSPC, "kein Platz mehr auf dem Datenträger", "no space left on the drive"},
      {EIO, "Ein-/Ausgabefehler des Datenträgers", "input/output error of the drive"},
      {EBADMSG, "Systemmeldung \"Bad message\"", "system message \"Bad message\""},  // quoted as the system gives it
  };
  const int kept = CfgRec.Sprache;
  for (const auto& c : cases) {
    CfgRec.Sprache = 0;
    // Each errno value has a reason in both languages. EBADMSG has none of its own and falls back
    // to the system's message, quoted.
    EXPECT_EQ(FileErrorText(c.error), c.de);
    CfgRec.Sprache = 1;
    EXPECT_EQ(FileErrorText(c.error), c.en);
  }
  TempDir d;
  d.write("Vesk.INI", "[GLOBAL]\r\n");
  ::chmod(d.file("Vesk.INI").c_str(), 0444);
  const SettingsProblem p = DiagnoseSettingsWrite(d.path() + "/", "Permission denied");
  EXPECT_EQ(p.where, d.file("Vesk.INI"));
  EXPECT_EQ(p.reason, "the file is read-only");
  // The language is global state, so it is restored for the tests that follow.
  CfgRec.Sprache = kept;
}

TEST_F(FrameTest, QtsOwnDialogTextsFollowTheLanguageAndTheFilterReadsOnce) {
  startWithMaster(0);
  const FileDialogRequest request{"RXP", Texts(34) + "  (*.RXP)|*.RXP", work.path(), "", "", true};
  auto texts = [&] {
    std::unique_ptr<QFileDialog> d(BuildFileDialog(nullptr, request));
    d->setOption(QFileDialog::DontUseNativeDialog);
    auto* look = d->findChild<QLabel*>("lookInLabel");
    auto* types = d->findChild<QComboBox*>("fileTypeCombo");
    auto* box = d->findChild<QDialogButtonBox*>("buttonBox");
    return std::tuple{look ? look->text() : QString("<none>"), types ? types->itemText(0) : QString("<none>"),
                      box && box->button(QDialogButtonBox::Cancel) ? box->button(QDialogButtonBox::Cancel)->text()
                                                                   : QString("<none>")};
  };
  auto [look, filter, cancel] = texts();
  EXPECT_EQ(look, "Suchen in:");
  EXPECT_EQ(cancel, "Abbrechen");
  // The two blanks before the pattern become one, and the lower-case pattern is added once, not
  // twice.
  EXPECT_EQ(filter, QString::fromStdString(Texts(34)) + " (*.RXP *.rxp)");
  CfgRec.Sprache = 1;
  // The language switch is applied as the settings dialog would apply it, before the next dialog
  // is built.
  ApplyLanguage(Windows.Form1, session->info);
  std::tie(look, filter, cancel) = texts();
  EXPECT_EQ(look, "Look in:");
  EXPECT_EQ(cancel, "Cancel");
}

// Where the file formats make the program go quiet (a language setting naming no language, a
// signal file that gives a model no signal, a help picture named with a blank behind it, a
// language line without "|"), the start-up says so once; the settings file keeps the value
// as it was given.
TEST_F(FrameTest, SilencesOfTheFileFormatsAreSaidOnceAtStart) {
  work.writeLines("Frame.RXV", kMaster);
  writeSettings("[GLOBAL]\r\nSprache=9\r\nMaster=Frame.RXV\r\n");
  // A signal file in which RX745 has one signal and PNV745 has none.
  work.writeLines("_Messdata.csv", {"@RX745", "#1612;32;V;0;Zwischenkreis;DC link", "", "@PNV745"});
  work.write("p300.png", "x");
  // The help picture's name ends in a blank.
  work.writeLines("_AddHelp.csv", {"$$300;;p300.png "});
  std::string lng = TempDir::readFile(work.file("Sprachen.LNG"));
  lng.insert(lng.find("\r\n") + 2, "Titel ohne Strich\r\n");  // line 2, in the first section
  TempDir::writeFile(work.file("Sprachen.LNG"), lng);
  start();
  std::vector<std::string> said;
  for (const auto& m : prompts->messages) said.push_back(m.text);
  const auto count = [&](const std::string& part) {
    return std::count_if(said.begin(), said.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
  };
  // Language 9 names no language, so the window falls back to German (0).
  EXPECT_EQ(CfgRec.Sprache, 0);
  EXPECT_EQ(count(Texts(707) + " 9\r" + Texts(708) + " Deutsch"), 1);
  EXPECT_EQ(count(std::string(kSignalFileName) + ": " + Texts(712) + " RX745: 1, PNV745: 0"), 1);
  EXPECT_EQ(count(std::string(kHelpFileName) + ": " + Texts(713) + "\r\"p300.png \""), 1);
  EXPECT_EQ(count(std::string(kLanguageFileName) + ": " + Texts(709) + " 2"), 1);
  EXPECT_TRUE(Windows.Form1->w<QTabWidget>("Aktuell")->isTabVisible(
      Windows.Form1->w<QTabWidget>("Aktuell")->indexOf(Windows.Form1->w<QWidget>("TS_Para"))));
  finish();
  const std::string saved = TempDir::readFile(settingsFile());
  EXPECT_NE(saved.find("[COM]"), std::string::npos) << saved;  // written at the close
  // The settings file keeps the value 9 as it was given, even though the window used German.
  EXPECT_NE(saved.find("Sprache=9\r\n"), std::string::npos) << saved;
}

// A set file may have any extension or none: the open dialog takes a typed name as it is
// when that file exists, and adds the default extension only to a name without one that does
// not exist. The save dialog still adds it.
TEST_F(FrameTest, AFileWithoutExtensionOpensFromTheDialog) {
  work.write("Anlage", "x");
  work.write("Anlage.RXP", "y");
  work.write("Neu.RXP", "z");
  // A name that exists is opened as given; a missing name without an extension gets ".RXP"; a
  // missing name with its own extension stays as typed.
  const struct { std::string chosen, opened; } cases[] = {
      {work.file("Anlage"), work.file("Anlage")},
      {work.file("Neu"), work.file("Neu.RXP")},
      {work.file("fehlt.txt"), work.file("fehlt.txt")},
      {work.file("fehlt"), work.file("fehlt.RXP")},
  };
  for (const auto& c : cases) EXPECT_EQ(OpenedFileName(c.chosen, "RXP"), c.opened) << c.chosen;
  // With an empty default extension, nothing is ever added.
  EXPECT_EQ(OpenedFileName(work.file("fehlt"), ""), work.file("fehlt"));
  FileDialogRequest request{"RXP", "Sets  (*.RXP)|*.RXP", work.path(), "", "", true};
  std::unique_ptr<QFileDialog> open(BuildFileDialog(nullptr, request));
  // Without a default suffix, Qt's dialog adds nothing itself to a name typed without an
  // extension; the save dialog keeps ".RXP".
  EXPECT_TRUE(open->defaultSuffix().isEmpty());
  request.open = false;
  std::unique_ptr<QFileDialog> save(BuildFileDialog(nullptr, request));
  EXPECT_EQ(save->defaultSuffix(), "RXP");
}

TEST_F(FrameTest, ALanguageSwitchRelabelsTheDriveInformationRows) {
  startWithMaster(1);
  // Read, empty rows and one not read (a new set starts with none read).
  for (TTyp& t : session->info.TypeData) t.NotRead = false;
  session->info.OperatingNotRead.fill(false);
  session->info.TypeData[3].NotRead = true;
  session->info.OperatingNotRead[2] = true;
  auto* type = Windows.Form1->w<QTreeWidget>("LV1");
  const auto shown = [&] {
    std::vector<std::string> v;
    for (int k = 0; k < type->topLevelItemCount(); ++k)
      v.push_back(type->topLevelItem(k)->text(1).toStdString() + "|" + type->topLevelItem(k)->text(2).toStdString());
    v.push_back(Windows.Form1->w<QLineEdit>("E_Energie")->text().toStdString());
    return v;
  };
  for (int sprache : {0, 1}) {
    // The language is chosen in the settings dialog and confirmed with OK, as a user would do it.
    prompts->modals["Frm_Setup"].push_back([sprache](QDialog& d) {
      auto& s = static_cast<TFrm_Setup&>(d);
      s.CB_Sprache->setCurrentIndex(sprache);
      s.okButton()->click();
      return d.result();
    });
    Windows.Form1->SB_SetupClick();
    ASSERT_EQ(CfgRec.Sprache, sprache);
    std::vector<std::string> expected;
    // 26 rows carry the labels of texts 226 onward in the chosen language; only row 3 shows the
    // not-read text.
    for (int k = 0; k < 26; ++k) expected.push_back(Texts(226 + k) + "|" + (k == 3 ? Texts(kNotReadText) : ""));
    expected.push_back(Texts(kNotReadText));
    EXPECT_EQ(shown(), expected) << "language " << sprache;
    // The motor data dialog's circuit group too.
    EXPECT_EQ(Windows.F_motDat->findChild<QGroupBox*>("gb1")->title().trimmed().toStdString(),
              sprache == 0 ? "Motor ESB-Daten" : "Motor equivalent circuit data");
  }
}

TEST_F(FrameTest, RecordsTheMasterReaderRefusesAreCountedOnceAfterTheLoad) {
  std::vector<std::string> master = kMaster;
  // The numbers 5000, 0 and 19201 all lie outside 1 to 4095, so the reader refuses all three
  // records.
  for (const char* bad : {"#5000", "#0", "#19201"})
    master.insert(master.end(), {bad, "Unbrauchbar", "0,0,0,0,1", "0", "10", "1", "7"});
  work.writeLines("Frame.RXV", master);
  writeSettings("[GLOBAL]\r\nSprache=1\r\nMaster=Frame.RXV\r\n");
  start();
  const std::string note = "3 records of the master Frame.RXV were left out: their parameter number is not between 1 and 4095.";
  // The three refusals are reported in one note, shown once after the load.
  EXPECT_EQ(std::count_if(prompts->messages.begin(), prompts->messages.end(),
                          [&](const auto& m) { return m.text == note; }), 1);
  // Only the five valid records remain as rows.
  EXPECT_EQ(Windows.Form1->w<QTreeWidget>("LV")->topLevelItemCount(), 5);
  finish();

  // With a clean master, the second start must not mention left-out records.
  work.writeLines("Frame.RXV", kMaster);
  prompts->messages.clear();
  start();
  for (const auto& m : prompts->messages) EXPECT_EQ(m.text.find("left out"), std::string::npos) << m.text;
}

}  // namespace
}  // namespace vesk
