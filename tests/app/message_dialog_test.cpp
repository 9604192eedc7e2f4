/*
 * Tests for the program's dialogs and prompts. Message boxes are built directly and checked for
 * their caption, button labels and text, and for the modal result that each key, close or click
 * gives. The scripted-prompts fixture answers, records and cancels ShowMessage and ShowFileDialog
 * calls. The remaining tests cover filter-string conversion and the disclaimer form's effect on
 * the global accept flag.
 */
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "drive/reset.h"
#include "frame_dialogs/prompts.h"
#include "fixtures/scripted_prompts.h"

namespace vesk {
namespace {

// Every box gets the same CR-separated text, so each case also checks that CR becomes a newline;
// the unique_ptr owns the returned box.
std::unique_ptr<QMessageBox> build(TMsgDlgType type, unsigned buttons, int sprache) {
  return std::unique_ptr<QMessageBox>(BuildMessageBox("Line one\rLine two", type, buttons, sprache));
}

// Sorting makes the check independent of button order; '&' sorts before letters, so "&Ignorieren"
// < "&Wiederholen" < "A&bbruch".
QStringList buttonTexts(const QMessageBox& box) {
  QStringList l;
  for (QAbstractButton* b : box.buttons()) l << b->text();
  l.sort();
  return l;
}

TEST(MessageDialog, CaptionsByTypeAndLanguage) {
  // Each texts list is written already sorted, to match buttonTexts.
  const struct { TMsgDlgType type; unsigned buttons; int sprache; const char* title; QStringList texts; } cases[] = {
      {mtConfirmation, mbYesNo, 0, "Bestätigung", {"&Ja", "&Nein"}},
      {mtConfirmation, mbYesNo, 1, "Confirmation", {"&No", "&Yes"}},
      {mtError, mbOKOnly, 0, "Fehler", {"OK"}},
      {mtError, mbOKOnly, 2, "Error", {"OK"}},
      {mtWarning, mbOKOnly, 0, "Warnung", {"OK"}},
      {mtWarning, mbOKOnly, 1, "Warnung", {"OK"}},
      {mtInformation, mbOKOnly, 1, "Information", {"OK"}},
      {mtError, mbCancelRetryIgnore, 1, "Error", {"&Cancel", "&Ignore", "&Retry"}},
      {mtError, mbCancelRetryIgnore, 0, "Fehler", {"&Ignorieren", "&Wiederholen", "A&bbruch"}},
  };
  for (const auto& c : cases) {
    auto box = build(c.type, c.buttons, c.sprache);
    EXPECT_EQ(box->windowTitle(), QString::fromUtf8(c.title));
    EXPECT_EQ(buttonTexts(*box), c.texts) << c.title;
    EXPECT_EQ(box->text(), "Line one\nLine two");  // CR starts a new line
  }
}

TEST(MessageDialog, ButtonsKeysAndCloseBoxGiveModalResults) {
  struct Case { unsigned buttons; int action; int result; };  // action: 0 Enter, 1 Esc, 2 close box, 3+k click k-th
  const Case cases[] = {
      {mbYesNo, 0, mrYes}, {mbYesNo, 1, mrNo}, {mbYesNo, 2, mrCancel},
      {mbOKOnly, 0, mrOk}, {mbOKOnly, 1, mrOk},
      {mbCancelRetryIgnore, 0, mrRetry}, {mbCancelRetryIgnore, 1, mrCancel},
  };
  for (const Case& c : cases) {
    // Only the button set and the action vary here, so the type and language stay fixed.
    auto box = build(mtConfirmation, c.buttons, 1);
    box->show();
    if (c.action == 0) QTest::keyClick(box.get(), Qt::Key_Return);
    else if (c.action == 1) QTest::keyClick(box.get(), Qt::Key_Escape);
    else box->close();
    EXPECT_EQ(MessageBoxResult(*box), c.result) << c.buttons << ' ' << c.action;
  }
  // Clicks are checked separately, with each button found through its standard role.
  const struct { QMessageBox::StandardButton b; int result; } clicks[] = {
      {QMessageBox::Cancel, mrCancel}, {QMessageBox::Retry, mrRetry}, {QMessageBox::Ignore, mrIgnore}};
  for (const auto& c : clicks) {
    auto box = build(mtError, mbCancelRetryIgnore, 1);
    box->show();
    box->button(c.b)->click();
    EXPECT_EQ(MessageBoxResult(*box), c.result);
  }
}

TEST(Prompts, ScriptAnswersAndRecordsAndClosingCancels) {
  test::ScriptedPrompts prompts;
  // A single scripted answer is given; the OK-only call after it still yields mrOk, and both
  // messages are recorded.
  prompts.answers = {mrNo};
  EXPECT_EQ(ShowMessage("Save?", mtConfirmation, mbYesNo), mrNo);
  EXPECT_EQ(ShowMessage("Info", mtInformation, mbOKOnly), mrOk);
  ASSERT_EQ(prompts.messages.size(), 2u);
  EXPECT_EQ(prompts.messages[0].text, "Save?");

  // A nullopt entry scripts a cancelled file dialog, which returns false and leaves the name as it
  // was.
  prompts.files = {std::string("/tmp/x.RXP"), std::nullopt};
  std::string name = "old";
  EXPECT_TRUE(ShowFileDialog(nullptr, "RXP", "Parameter (*.RXP)|*.RXP", "/tmp", "", name, false));
  EXPECT_EQ(name, "/tmp/x.RXP");
  EXPECT_FALSE(ShowFileDialog(nullptr, "RXP", "", "", "", name, true));
  EXPECT_EQ(name, "/tmp/x.RXP");  // cancelled: unchanged
  // The first request came from the call passing false, so it records open as false.
  EXPECT_FALSE(prompts.fileRequests[0].open);

  // While closing, a prompt returns mrCancel without reaching the responder; the flag is cleared
  // again so later tests are unaffected.
  SetPromptsClosing(true);
  EXPECT_EQ(ShowMessage("late", mtConfirmation, mbYesNo), mrCancel);
  SetPromptsClosing(false);
  EXPECT_EQ(prompts.messages.size(), 2u);  // never reached the responder
}

TEST(Prompts, FilterPairsBecomeQtFilters) {
  // A description that names its pattern shows it once, in the list the dialog filters by.
  EXPECT_EQ(FileDialogFilterToQt("Messdatei  (*.Mes)|*.MES|Alle|*.*"), "Messdatei (*.MES *.mes);;Alle (*.*)");
  // The upper-case pattern gains a lower-case twin, the description's duplicate "(*.RXP)" is
  // dropped, and its double space is collapsed.
  EXPECT_EQ(FileDialogFilterToQt("Parameterdatei  (*.RXP)|*.RXP"), "Parameterdatei (*.RXP *.rxp)");
  EXPECT_EQ(FileDialogFilterToQt("Liste (alt)|*.olo"), "Liste (alt) (*.olo *.OLO)");
  EXPECT_EQ(FileDialogFilterToQt("Werte|*.olo;*.RXP"), "Werte (*.olo *.OLO *.RXP *.rxp)");
}

}  // namespace
}  // namespace vesk

#include "frame_dialogs/disclaimer.h"
#include "model/global.h"

namespace vesk {
namespace {

TEST(Disclaimer, EnterPressesCancelAndOnlyAcceptAgrees) {
  // Frame.DisclaimerAccepted is global, so it is reset both before and after the test.
  ResetGlobals();
  {
    TForm3 d;
    d.show();
    // Return presses the dialog's default button, which here rejects.
    QTest::keyClick(&d, Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(Frame.DisclaimerAccepted);
  }
  {
    TForm3 d;
    d.show();
    d.close();  // the close box leaves the choice as it was
    EXPECT_FALSE(Frame.DisclaimerAccepted);
    // Only this button sets the flag and accepts the dialog.
    d.Button2->click();
    EXPECT_TRUE(Frame.DisclaimerAccepted);
    EXPECT_EQ(d.result(), QDialog::Accepted);
  }
  ResetGlobals();
}

}  // namespace
}  // namespace vesk
