/*
 * Sends every message box, file dialog and modal dialog through one replaceable PromptResponder.
 * The free functions first check the closing flag, then call the current responder, which is
 * RealResponder, building Qt dialogs, unless another has been installed. BuildMessageBox turns the
 * program's message types and button flags into a QMessageBox with German or English texts, and
 * MessageBoxResult turns the answer back into mr codes, with a close by the close box, or by Esc,
 * counting as Cancel. FileDialogFilterToQt converts "description|pattern" filters into Qt's form.
 */
#include "frame_dialogs/prompts.h"

#include <sys/stat.h>

#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include "frame_dialogs/dialog_base.h"
#include "base/conv.h"
#include "model/settings.h"

namespace vesk {

namespace {

// Closing the box by its close box answers Cancel whatever buttons it has; so does Esc
// when the question asks for it.
class VeskMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;
  // Set when the box closes without a clicked button; MessageBoxResult then answers Cancel.
  bool closedByBox = false;
  bool escCancels = false;

 protected:
  void closeEvent(QCloseEvent* e) override {
    // clickedButton is null only when no button caused the close, for example the close box.
    if (!clickedButton()) closedByBox = true;
    QMessageBox::closeEvent(e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Esc closes as Cancel only with mbEscCancels; otherwise QMessageBox handles it through its
    // escape button.
    if (escCancels && e->matches(QKeySequence::Cancel)) {
      closedByBox = true;
      close();
      return;
    }
    QMessageBox::keyPressEvent(e);
  }
};

class RealResponder : public PromptResponder {
 public:
  int message(const std::string& text, TMsgDlgType type, unsigned buttons) override {
    // The box is owned here and run modally; the answer is read before the box is destroyed.
    std::unique_ptr<QMessageBox> box(BuildMessageBox(text, type, buttons, CfgRec.Sprache));
    box->exec();
    return MessageBoxResult(*box);
  }

  void ask(const std::string& text, TMsgDlgType type, unsigned buttons, std::function<void(int)> answered) override {
    QMessageBox* box = BuildMessageBox(text, type, buttons, CfgRec.Sprache);
    // The box deletes itself once closed; the callback reads the answer inside finished, while the
    // box still exists.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    QObject::connect(box, &QDialog::finished, box, [box, answered = std::move(answered)] { answered(MessageBoxResult(*box)); });
    box->open();
  }

  bool fileDialog(QWidget* owner, FileDialogRequest& r) override {
    std::unique_ptr<QFileDialog> dlg(BuildFileDialog(owner, r));
    // Cancel or an empty selection returns false and leaves r.fileName unchanged.
    if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty()) return false;
    // For opening, OpenedFileName adds the default extension; a save dialog already adds it
    // through setDefaultSuffix.
    r.fileName = r.open ? OpenedFileName(dlg->selectedFiles().front().toStdString(), r.defExt)
                        : dlg->selectedFiles().front().toStdString();
    return true;
  }

  int modal(QDialog& dialog) override { return dialog.exec(); }
};

RealResponder realResponder;
PromptResponder* current = &realResponder;
bool closing = false;

}  // namespace

PromptResponder* InstallPromptResponder(PromptResponder* responder) {
  // Reports nullptr when the built-in responder was current, so passing the result back, or
  // nullptr, restores the earlier state.
  PromptResponder* before = current == &realResponder ? nullptr : current;
  current = responder ? responder : &realResponder;
  return before;
}

void SetPromptsClosing(bool c) { closing = c; }
bool PromptsClosing() { return closing; }
void ResetPrompts() { closing = false; }

int ShowMessage(const std::string& text, TMsgDlgType type, unsigned buttons) {
  // While closing, every prompt answers Cancel without showing anything.
  if (closing) return mrCancel;
  return current->message(text, type, buttons);
}

void AskMessage(const std::string& text, TMsgDlgType type, unsigned buttons, std::function<void(int)> answered) {
  // The callback still runs, at once, with mrCancel.
  if (closing) return answered(mrCancel);
  current->ask(text, type, buttons, std::move(answered));
}

bool ShowFileDialog(QWidget* owner, const std::string& defExt, const std::string& filter,
                    const std::string& initialDir, const std::string& title,
                    std::string& fileName, bool open) {
  if (closing) return false;
  FileDialogRequest r{defExt, filter, initialDir, title, fileName, open};
  if (!current->fileDialog(owner, r)) return false;
  fileName = r.fileName;
  return true;
}

int ShowModal(QDialog& dialog) {
  if (closing) return QDialog::Rejected;
  // Each showing starts from Rejected, so a result left over from an earlier showing is not read
  // as accepted.
  dialog.setResult(QDialog::Rejected);
  // The focus is set before FormActivate, so FormActivate can move it.
  if (auto* v = dynamic_cast<VeskDialog*>(&dialog)) {
    v->FocusFirstField();
    v->FormActivate();
  }
  return current->modal(dialog);
}

QMessageBox* BuildMessageBox(const std::string& text, TMsgDlgType type, unsigned buttons,
                             int sprache, QWidget* parent) {
  auto* box = new VeskMessageBox(parent);
  box->escCancels = (buttons & mbEscCancels) != 0;
  QString t = QString::fromStdString(text);
  // CR LF and lone CR both become "\n", so texts joined with "\r" show line breaks.
  t.replace("\r\n", "\n").replace('\r', '\n');
  box->setText(t);
  // Sprache 0 means German and any other value means English; the Warning and Information titles
  // are the same in both.
  const bool de = sprache == 0;
  switch (type) {
    case mtWarning: box->setIcon(QMessageBox::Warning); box->setWindowTitle("Warnung"); break;
    case mtError: box->setIcon(QMessageBox::Critical); box->setWindowTitle(de ? "Fehler" : "Error"); break;
    case mtInformation: box->setIcon(QMessageBox::Information); box->setWindowTitle("Information"); break;
    case mtConfirmation:
      box->setIcon(QMessageBox::Question);
      box->setWindowTitle(de ? QString::fromUtf8("Bestätigung") : "Confirmation");
      break;
  }
  struct Def { unsigned flag; QMessageBox::StandardButton std; const char* de; const char* en; };
  static const Def defs[] = {
      {mbYes, QMessageBox::Yes, "&Ja", "&Yes"},
      {mbNo, QMessageBox::No, "&Nein", "&No"},
      {mbOK, QMessageBox::Ok, "OK", "OK"},
      {mbCancel, QMessageBox::Cancel, "A&bbruch", "&Cancel"},
      {mbRetry, QMessageBox::Retry, "&Wiederholen", "&Retry"},
      {mbIgnore, QMessageBox::Ignore, "&Ignorieren", "&Ignore"},
  };
  // Buttons are added in table order for each flag set; flags not in the table add nothing.
  for (const Def& d : defs) {
    if (!(buttons & d.flag)) continue;
    QPushButton* b = box->addButton(d.std);
    b->setText(de ? d.de : d.en);
  }
  // Enter presses OK, else Yes, else Retry; Esc presses Cancel, else No, else OK.
  for (auto std : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Retry})
    if (auto* b = box->button(std)) { box->setDefaultButton(static_cast<QPushButton*>(b)); break; }
  for (auto std : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
    if (auto* b = box->button(std)) { box->setEscapeButton(b); break; }
  return box;
}

int MessageBoxResult(const QMessageBox& box) {
  // A close by the close box or by Esc counts as Cancel, even in a box without a Cancel button.
  if (auto* v = dynamic_cast<const VeskMessageBox*>(&box); v && v->closedByBox) return mrCancel;
  QAbstractButton* clicked = box.clickedButton();
  if (!clicked) return mrCancel;
  switch (box.standardButton(clicked)) {
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Cancel: return mrCancel;
    case QMessageBox::Retry: return mrRetry;
    case QMessageBox::Ignore: return mrIgnore;
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    // Any other standard button maps to Cancel as well.
    default: return mrCancel;
  }
}

// An empty defExt or an existing file keeps the chosen name. Otherwise a name with no dot after
// its last slash gets ".defExt": "/a.b/set" with "RXP" and no such file gives "/a.b/set.RXP".
std::string OpenedFileName(const std::string& chosen, const std::string& defExt) {
  struct stat st;
  if (defExt.empty() || ::stat(chosen.c_str(), &st) == 0) return chosen;
  const size_t slash = chosen.rfind('/');
  // The search starts at the last slash, so a dot in a folder name does not count as an extension.
  if (chosen.find('.', slash == std::string::npos ? 0 : slash) != std::string::npos) return chosen;
  return chosen + "." + defExt;
}

QFileDialog* BuildFileDialog(QWidget* owner, const FileDialogRequest& r) {
  auto* dlg = new QFileDialog(owner, QString::fromStdString(r.title), QString::fromStdString(r.initialDir));
  dlg->setOption(QFileDialog::DontConfirmOverwrite);  // the callers ask their own question
  dlg->setAcceptMode(r.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dlg->setFileMode(r.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // The converted filter is split at ";;" into one name filter per description.
  if (!r.filter.empty()) dlg->setNameFilters(QString::fromStdString(FileDialogFilterToQt(r.filter)).split(";;"));
  // An open dialog would put the default extension behind every name without one, so a file
  // without an extension could not be opened: the name is taken as typed, and the extension
  // added only when no such file exists (OpenedFileName).
  if (!r.defExt.empty() && !r.open) dlg->setDefaultSuffix(QString::fromStdString(r.defExt));
  // Preselects the caller's current file name in the dialog.
  if (!r.fileName.empty()) dlg->selectFile(QString::fromStdString(r.fileName));
  return dlg;
}

namespace {
// A description that already ends in its pattern list, "Parameterdatei  (*.RXP)", loses it:
// the dialog shows the list it filters by behind the description, and it would read twice.
std::string withoutPatternList(const std::string& desc) {
  // Only a list in trailing parentheses that contains '*' is removed: "Parameterdatei  (*.RXP)"
  // becomes "Parameterdatei".
  const size_t end = desc.find_last_not_of(' ');
  if (end == std::string::npos || desc[end] != ')') return desc;
  const size_t open = desc.rfind('(', end);
  // Parentheses without a '*' inside, such as "(alt)", are kept.
  if (open == std::string::npos || desc.find('*', open) > end) return desc;
  const size_t keep = desc.find_last_not_of(' ', open == 0 ? 0 : open - 1);
  // A description that consists of nothing but the list becomes empty.
  return open == 0 || keep == std::string::npos ? std::string() : desc.substr(0, keep + 1);
}
}  // namespace

// Example: "Parameterdatei (*.RXP)|*.RXP;*.txt" gives "Parameterdatei (*.RXP *.rxp *.txt *.TXT)",
// each pattern followed by its upper- and lower-case forms, with repeats skipped.
std::string FileDialogFilterToQt(const std::string& filter) {
  std::string out;
  std::string rest = filter;
  while (!rest.empty()) {
    size_t p = rest.find('|');
    const std::string desc = rest.substr(0, p);
    rest = p == std::string::npos ? std::string() : rest.substr(p + 1);
    p = rest.find('|');
    std::string pattern = rest.substr(0, p);
    // A final description with no pattern after it gets an empty pattern, which is shown as "*".
    rest = p == std::string::npos ? std::string() : rest.substr(p + 1);
    // File names on this platform are case-sensitive; offer both spellings of the pattern.
    std::string patterns;
    size_t s = 0;
    // Splits the pattern at ';'; the empty pieces that ";;" or a trailing ';' produce are skipped.
    while (s <= pattern.size()) {
      size_t e = pattern.find(';', s);
      const std::string one = pattern.substr(s, e == std::string::npos ? std::string::npos : e - s);
      // The repeat test pads both sides with spaces, so it matches whole patterns only, not parts
      // of longer ones.
      if (!one.empty()) {
        for (const std::string& v : {one, UpperCase(one), LowerCase(one)})
          if ((" " + patterns + " ").find(" " + v + " ") == std::string::npos) patterns += (patterns.empty() ? "" : " ") + v;
      }
      if (e == std::string::npos) break;
      s = e + 1;
    }
    if (!out.empty()) out += ";;";
    out += withoutPatternList(desc) + " (" + (patterns.empty() ? "*" : patterns) + ")";
  }
  return out;
}

}  // namespace vesk
