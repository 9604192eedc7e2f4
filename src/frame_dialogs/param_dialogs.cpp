/*
 * Implements the parameterisation dialogs on top of VeskDialog. Each dialog builds its widgets
 * once in its constructor, fills them from the shared model (Descriptions, ParamSet, Motors,
 * CfgRec, Frame) in FormActivate, and writes back only in its OK handler. Changes to the set go
 * through MarkSetModified, which sets ParamSet.ParamSetModified and marks the parent window's
 * title. TFrm_Hint differs from the rest: it is a plain modeless dialog that shows a picture file.
 */
#include "frame_dialogs/param_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "frame_dialogs/prompts.h"
#include "base/conv.h"
#include "base/drive_rules.h"
#include "model/descriptions.h"
#include "model/language.h"
#include "model/reference_files.h"
#include "model/text_file.h"
#include "param/motor_calc.h"
#include "param/param_set.h"
#include "model/settings.h"

#include <algorithm>

namespace vesk {

namespace {
// A sunken box frame that serves as a read-only value cell beside its caption.
QFrame* bevel(QWidget* parent, const QString& name) {
  auto* f = Named(new QFrame(parent), name);
  f->setFrameShape(QFrame::Box);
  f->setFrameShadow(QFrame::Sunken);
  return f;
}
// Puts a right-aligned label inside FRAME with small margins; the layout is installed on the
// frame, so the frame must not have one yet.
QLabel* inBevel(QFrame* frame, const QString& name) {
  auto* l = Named(new QLabel(frame), name);
  auto* h = new QHBoxLayout(frame);
  h->setContentsMargins(4, 1, 4, 1);
  h->addWidget(l);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}
}  // namespace

// The group box holds a choice combo for text parameters and, for numeric ones, an entry line with
// min, max and factory cells; SetNumericGeometry shows one of the two sets.
TForm_Edit::TForm_Edit(QWidget* parent) : VeskDialog("Form_Edit", "Parametereinstellung", "B_OK", parent) {
  auto* v = new QVBoxLayout(body());
  P1 = Named(new QWidget(body()), "P1");
  v->addWidget(P1);
  auto* pv = new QVBoxLayout(P1);
  GB1 = Named(new QGroupBox(P1), "GB1");
  GB1->setAlignment(Qt::AlignHCenter);
  pv->addWidget(GB1);
  auto* g = new QGridLayout(GB1);
  Label2 = Named(new QLabel(QString::fromUtf8("Für Parameter:"), GB1), "Label2");
  g->addWidget(Label2, 0, 0, 1, 2);
  Combo_Satz1 = Named(new QComboBox(GB1), "Combo_Satz1");
  Combo_Satz1->setToolTip(QString::fromUtf8("Wählen Sie den Parameterwert."));
  g->addWidget(Combo_Satz1, 1, 0, 1, 2);
  N_Satz1 = Named(new QLineEdit("0", GB1), "N_Satz1");
  QFont bold = N_Satz1->font();
  bold.setBold(true);
  N_Satz1->setFont(bold);
  N_Satz1->setAlignment(Qt::AlignRight);
  g->addWidget(N_Satz1, 2, 0, 1, 2);
  Label4 = Named(new QLabel("Min.Wert:", GB1), "Label4");
  Label5 = Named(new QLabel("Max.Wert:", GB1), "Label5");
  Label6 = Named(new QLabel("Werkseinstellung:", GB1), "Label6");
  BL1 = bevel(GB1, "BL1");
  BL2 = bevel(GB1, "BL2");
  BL3 = bevel(GB1, "BL3");
  L_min = inBevel(BL1, "L_min");
  L_Max = inBevel(BL2, "L_Max");
  L_fac = inBevel(BL3, "L_fac");
  g->addWidget(Label4, 3, 0);
  g->addWidget(BL1, 3, 1);
  g->addWidget(Label5, 4, 0);
  g->addWidget(BL2, 4, 1);
  g->addWidget(Label6, 5, 0);
  g->addWidget(BL3, 5, 1);
  // OK is the default button, so Return in the entry line confirms the typed value.
  okButton()->setDefault(true);
  connect(okButton(), &QPushButton::clicked, this, &TForm_Edit::B_OKClick);
  // With SetFixedSize the window always takes its size hint, so hiding one set of controls shrinks
  // it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  GB1->setMinimumWidth(360);
}

bool TForm_Edit::EditsAsNumber(const TParamDesc& d) {
  // A parameter without choice texts has nothing to pick from: it is typed as a number.
  return (d.Flags & kFlagNumeric) || d.Choices.empty();
}

void TForm_Edit::SetNumericGeometry(bool numeric) {
  // The layout follows the controls shown; the window takes the height they need.
  for (QWidget* w : std::initializer_list<QWidget*>{Label4, Label5, Label6, BL1, BL2, BL3, N_Satz1})
    w->setVisible(numeric);
  Combo_Satz1->setVisible(!numeric);
}

void TForm_Edit::FormActivate() {
  const TParamDesc* d = Descriptions.current();
  if (!d) return;
  // The caption is the number, or "number.index" when the index is not 0: number 130 with index 2
  // gives "130.2".
  std::string param = IntToText(d->Number);
  if (d->Index != 0) param += "." + IntToText(d->Index);
  GB1->setTitle(QString::fromStdString(" Parameter: " + param + " -- " + d->Name + " "));
  const bool numeric = EditsAsNumber(*d);
  SetNumericGeometry(numeric);
  if (numeric) {
    // A description with a maximum above 2^31 - 1 holds unsigned values.
    N_Satz1->setText(QString::fromStdString(FormatScaled(*d, double(LimitValue(*d, d->Value1)))));
    L_min->setText(QString::fromStdString(FormatScaled(*d, double(d->Min))));
    L_Max->setText(QString::fromStdString(FormatScaled(*d, double(d->Max))));
    L_fac->setText(QString::fromStdString(FormatScaled(*d, double(LimitValue(*d, d->FactoryValue)))));
    N_Satz1->setFocus();
    // Selecting the whole text lets the first keystroke replace the old value.
    N_Satz1->selectAll();
  } else {
    int selection = 0;
    Combo_Satz1->clear();
    // BuildChoiceItems returns the entries and writes the index to preselect into selection; each
    // entry's raw value travels with it as item data.
    for (const ChoiceItem& item : BuildChoiceItems(*d, Texts(203), &selection))
      Combo_Satz1->addItem(QString::fromStdString(item.text), QVariant::fromValue<qlonglong>(item.value));
    // With no entries the index is -1, so B_OKClick skips the combo and keeps Value1.
    Combo_Satz1->setCurrentIndex(Combo_Satz1->count() > 0 ? selection : -1);
    Combo_Satz1->setFocus();
  }
}

void TForm_Edit::B_OKClick() {
  TParamDesc* d = Descriptions.current();
  // With no description under the cursor there is nothing to store, and the dialog closes as
  // cancelled.
  if (!d) return reject();
  // raw starts as the current value, so a combo without a selection stores Value1 unchanged.
  int64_t raw = d->Value1;
  if (EditsAsNumber(*d)) {
    // A failed entry keeps the dialog open with the focus back on the field: message 536 for a
    // non-number, 259 for any other rejection.
    if (const EntryCheck c = ParseScaledEntry(*d, N_Satz1->text().toStdString(), &raw); c != EntryCheck::Ok) {
      ShowMessage(Texts(c == EntryCheck::NotANumber ? 536 : 259), mtConfirmation, mbOKOnly);
      N_Satz1->setFocus();
      return;
    }
  } else if (Combo_Satz1->currentIndex() >= 0) {
    raw = Combo_Satz1->currentData().toLongLong();
  }
  // Once a value is accepted it is stored and the set is marked as changed, even when the value
  // equals the old one.
  StoreValue(*d, raw);
  MarkSetModified(parentWidget());
  accept();
}

// With a null window only the flag is set. The " *" is added once: a title that already ends in
// '*' is left as it is, so repeated calls do not stack marks.
void MarkSetModified(QWidget* main) {
  ParamSet.ParamSetModified = true;
  // The main window, which owns the dialogs, carries the mark of a changed set.
  if (main && !main->windowTitle().endsWith('*')) main->setWindowTitle(main->windowTitle() + " *");
}

// The base class's reject connection on the close button is removed and replaced by B_EndeClick,
// which also rejects.
TForm2::TForm2(QWidget* parent) : VeskDialog("Form2", "Master", "B_Ok", parent) {
  auto* v = new QVBoxLayout(body());
  Panel1 = Named(new QWidget(body()), "Panel1");
  v->addWidget(Panel1);
  auto* pv = new QVBoxLayout(Panel1);
  GB = Named(new QGroupBox(Panel1), "GB");
  pv->addWidget(GB);
  auto* gv = new QVBoxLayout(GB);
  CB_Master = Named(new QComboBox(GB), "CB_Master");
  // Editable with NoInsert: the user can type into the combo, but typing never adds an entry; the
  // file comes from the item data.
  CB_Master->setEditable(true);
  CB_Master->setInsertPolicy(QComboBox::NoInsert);
  CB_Master->setMinimumWidth(420);
  gv->addWidget(CB_Master);
  connect(okButton(), &QPushButton::clicked, this, &TForm2::B_OkClick);
  disconnect(closeButton(), nullptr, this, nullptr);
  connect(closeButton(), &QPushButton::clicked, this, &TForm2::B_EndeClick);
}

void TForm2::FormActivate() {
  int selection = 0;
  CB_Master->clear();
  // Each entry carries its file name as item data; ListMasterFiles writes the index to preselect
  // into selection.
  for (const MasterEntry& e : ListMasterFiles(Frame.WorkFolder, CfgRec.Master, &selection))
    CB_Master->addItem(QString::fromStdString(e.text), QString::fromStdString(e.fileName));
  CB_Master->setCurrentIndex(CB_Master->count() > 0 ? selection : -1);
}

void TForm2::B_OkClick() {
  // Without a chosen entry OK means no choice, like the close button.
  const int i = CB_Master->currentIndex();
  // The entry's file name is known from the listing: a title holding "[" or "]" must not
  // decide which file is loaded.
  ParamSet.MasterSelection = i >= 0 ? CB_Master->itemData(i).toString().toStdString() : std::string();
  // An empty MasterSelection stands for no choice; OK still accepts the dialog.
  accept();
}

void TForm2::B_EndeClick() { reject(); }

// One row per entry of kMotorDataRows, each with a caption, a value field and min/max labels,
// followed by the cos phi field, the CB_RS check box and the Berechnen button.
TF_motDat::TF_motDat(QWidget* parent) : VeskDialog("F_motDat", "Einstellung", "B_Ok", parent) {
  auto* v = new QVBoxLayout(body());
  gb1 = Named(new QGroupBox(" Motor ESB-Daten", body()), "gb1");
  v->addWidget(gb1);
  auto* g = new QGridLayout(gb1);
  // The object names of the max labels are listed row by row because their spelling is not built
  // from the number like the other names.
  static const char* const maxNames[6] = {"Lmax130", "LMax131", "LMax133", "Lmax134", "LMax135", "Lmax136"};
  for (size_t k = 0; k < kMotorDataRows.size(); ++k) {
    const QString n = QString::number(kMotorDataRows[k]);
    E[k] = Named(new QLineEdit(n, gb1), "E_" + n);
    E[k]->setReadOnly(true);
    E[k]->setFocusPolicy(Qt::NoFocus);  // a caption: the Tab key goes from value to value
    E[k]->setMinimumWidth(300);
    EW[k] = Named(new QLineEdit(gb1), "EW_" + n);
    EW[k]->setAlignment(Qt::AlignRight);
    Lmin[k] = Named(new QLabel("min: ", gb1), "Lmin" + n);
    Lmax[k] = Named(new QLabel("max: ", gb1), maxNames[k]);
    g->addWidget(E[k], int(k), 0);
    g->addWidget(EW[k], int(k), 1);
    g->addWidget(Lmin[k], int(k), 2);
    g->addWidget(Lmax[k], int(k), 3);
  }
  // Row 0 keeps this fixed caption until FormActivate replaces it from the descriptions.
  E[0]->setText("130 -- Statorwiderstand (Rs) [Ohm]");
  E_cosphi = Named(new QLineEdit("0.86", gb1), "E_cosphi");
  // cos phi goes in grid row 6, below the six data rows, with its label in column 0.
  bindLabel(g, 6, E_cosphi, "cos phi");
  CB_RS = Named(new QCheckBox(gb1), "CB_RS");
  g->addWidget(CB_RS, 7, 0, 1, 2);
  B_rechne = Named(new QPushButton("Berechnen", gb1), "B_rechne");
  g->addWidget(B_rechne, 7, 3);
  connect(okButton(), &QPushButton::clicked, this, &TF_motDat::B_OkClick);
  connect(B_rechne, &QPushButton::clicked, this, &TF_motDat::B_rechneClick);
}

void TF_motDat::FormActivate() {
  // Rows are matched to descriptions by parameter number; a row with no matching description keeps
  // its earlier texts and shown_ entry.
  for (const TParamDesc& d : Descriptions.items()) {
    const auto it = std::find(kMotorDataRows.begin(), kMotorDataRows.end(), d.Number);
    if (it == kMotorDataRows.end()) continue;
    const size_t k = static_cast<size_t>(it - kMotorDataRows.begin());
    E[k]->setText(QString::fromStdString(IntToText(d.Number) + " -- " + d.Name));
    Lmax[k]->setText(QString::fromStdString("max: " + FormatParameterValue(d, true, double(d.Max))));
    Lmin[k]->setText(QString::fromStdString("min: " + FormatParameterValue(d, true, double(d.Min))));
    EW[k]->setText(QString::fromStdString(FormatParameterValue(d, true, d.Value1)));
    // Remembers the text as shown, so B_OkClick can tell a field the user left alone from an
    // edited one.
    shown_[k] = EW[k]->text();
  }
  // The Rs check box starts unchecked at each showing.
  CB_RS->setChecked(false);
}

void TF_motDat::B_OkClick() {
  // Every field is checked before anything is stored, so a typing error changes nothing.
  std::vector<std::pair<TParamDesc*, int32_t>> values;
  for (TParamDesc& d : Descriptions.items()) {
    const auto it = std::find(kMotorDataRows.begin(), kMotorDataRows.end(), d.Number);
    if (it == kMotorDataRows.end()) continue;
    const size_t k = static_cast<size_t>(it - kMotorDataRows.begin());
    const QString text = EW[k]->text();
    int32_t raw = d.Value1;
    // An untouched field keeps its exact raw value, so that value is not parsed again from its
    // formatted text.
    if (text == shown_[k]) {
      values.push_back({&d, raw});
      continue;
    }
    // The text is parsed with the description's Divisor into raw. TooLarge gets message 572 with
    // the limit text; any other failure gets the invalid-number text in the window language.
    const ScaledEntry read = ReadScaledValue(text.toStdString(), d.Divisor, &raw);
    if (read != ScaledEntry::Ok) {
      const std::string quoted = IntToText(d.Number) + ": '" + text.toStdString() + "' ";
      ShowMessage(read == ScaledEntry::TooLarge
                      ? quoted + Texts(572) + " " + ScaledValueLimitText(d.Divisor)
                      : quoted + InWindowLanguage("ist kein gültiger Gleitkommawert", "is not a valid floating point value"),
                  mtError, mbOKOnly);
      EW[k]->setFocus();
      return;
    }
    values.push_back({&d, raw});
  }
  bool changed = false;
  // Values are stored in a second pass, only after every field has passed; changed records whether
  // any of them differs from before.
  for (auto [d, raw] : values) {
    changed = changed || d->Value1 != raw;
    d->Value1 = raw;
  }
  // MotorChanged is set on every successful OK, but the title mark is added only when a value
  // actually differs.
  ParamSet.MotorChanged = true;
  if (changed) MarkSetModified(parentWidget());
  accept();
}

void TF_motDat::B_rechneClick() {
  // The inputs are the cos phi text, whether to compute Rs, the current Rs text and the collected
  // motor inputs.
  const MotorResult r = ComputeMotorData(E_cosphi->text().toStdString(), CB_RS->isChecked(),
                                         EW[0]->text().toStdString(), CollectMotorInputs());
  switch (r.status) {
    case MotorResult::CosNotNumber:
    case MotorResult::CosOutOfRange:
      // For a bad cos phi (185 for not a number, 184 for out of range) the field is reset to 0.7
      // and no result is written.
      ShowMessage(Texts(r.status == MotorResult::CosNotNumber ? 185 : 184), mtError, mbOKOnly);
      E_cosphi->setText("0.7");
      return;
    case MotorResult::PowerTooHigh:
      ShowMessage(Texts(186), mtError, mbOKOnly);
      // A power that is too high closes the whole dialog as cancelled, so the edits are not
      // stored.
      reject();
      return;
    default:
      break;
  }
  // A computed Rs is written even when the rest then fails with MathError.
  if (r.rsComputed) EW[0]->setText(QString::fromStdString(r.ew130));
  if (r.status == MotorResult::MathError) {
    // Say which nameplate value keeps the calculation from working.
    const auto named = [](int number) {
      std::string t = IntToText(number);
      for (const TParamDesc& d : Descriptions.items())
        if (d.Number == number) return t + " -- " + d.Name;
      return t;
    };
    std::string what = Texts(574);
    // A single zero parameter gives message 573 with its name. Otherwise message 574 is shown,
    // followed by text 700 and the causing parameters, one per line ("\r" becomes a line break in
    // the message box).
    if (r.zeroParam != 0) {
      what = Texts(573) + " " + named(r.zeroParam);
    } else if (!r.causes.empty()) {
      what += "\r" + Texts(700);
      for (int number : r.causes) what += "\r" + named(number);
    }
    ShowMessage(what, mtError, mbOKOnly);
    return;
  }
  // Rows 1 to 4 receive the results; row 5 is not written here.
  EW[1]->setText(QString::fromStdString(r.ew131));
  EW[2]->setText(QString::fromStdString(r.ew133));
  EW[3]->setText(QString::fromStdString(r.ew134));
  EW[4]->setText(QString::fromStdString(r.ew135));
}

TF_Info::TF_Info(QWidget* parent) : VeskDialog("F_Info", "Info", "B_OK", parent) {
  auto* v = new QVBoxLayout(body());
  Memo = Named(new QPlainTextEdit(body()), "Memo");
  // Tab inserts a tab character in the memo instead of moving the focus.
  Memo->setTabChangesFocus(false);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  v->addWidget(Memo);
  resize(520, 380);
  connect(okButton(), &QPushButton::clicked, this, &TF_Info::B_OKClick);
  connect(Memo, &QPlainTextEdit::textChanged, this, [this] {
    // The memo takes at most 65535 characters, as the file's info block expects.
    const QString t = Memo->toPlainText();
    // Cutting with setPlainText fires textChanged once more; that second call finds exactly 65535
    // characters and stops.
    if (t.size() > 65535) Memo->setPlainText(t.left(65535));
  });
}

void TF_Info::FormActivate() {
  Memo->clear();
  QString t = QString::fromStdString(ParamSet.InfoText);
  // The set holds CR LF line ends while the memo works with "\n"; B_OKClick converts them back.
  t.replace("\r\n", "\n");
  Memo->setPlainText(t);
}

void TF_Info::B_OKClick() {
  QString t = Memo->toPlainText();
  t.replace("\n", "\r\n");
  const std::string text = t.toStdString();
  // A changed info text is part of the set: it must not be lost without the save question.
  if (text != ParamSet.InfoText) {
    ParamSet.InfoText = text;
    MarkSetModified(parentWidget());
  }
  accept();
}

TFrm_Mot::TFrm_Mot(QWidget* parent) : VeskDialog("Frm_Mot", "Motor", "B_OK", parent) {
  auto* g = new QGridLayout(body());
  LB_Motor = Named(new QListWidget(body()), "LB_Motor");
  // The bound label shows the literal text "LB_Motor".
  auto* bound = Named(new QLabel("LB_Motor", body()), "LB_Motor_Label");
  bound->setBuddy(LB_Motor);
  g->addWidget(bound, 0, 0);
  g->addWidget(LB_Motor, 1, 0);
  Lab1 = Named(new QLabel(body()), "Lab1");
  Lab2 = Named(new QLabel(body()), "Lab2");
  Lab1->setWordWrap(true);
  Lab2->setWordWrap(true);
  g->addWidget(Lab1, 2, 0);
  g->addWidget(Lab2, 3, 0);
  connect(okButton(), &QPushButton::clicked, this, &TFrm_Mot::B_OKClick);
  connect(LB_Motor, &QListWidget::itemDoubleClicked, this, &TFrm_Mot::B_OKClick);
}

void TFrm_Mot::FormActivate() {
  LB_Motor->clear();
  // The list shows the first field of each motor line, in MotorLines order, so the list row equals
  // the line index.
  for (const std::string& line : Motors.MotorLines)
    LB_Motor->addItem(QString::fromStdString(SplitMotorFields(line, 1)[0]));
  if (LB_Motor->count() > 0) LB_Motor->setCurrentRow(0);
}

void TFrm_Mot::B_OKClick() {
  const int row = LB_Motor->currentRow();
  // Checks the row against MotorLines as well, in case MotorLines changed after FormActivate
  // filled the list.
  if (row < 0 || row >= static_cast<int>(Motors.MotorLines.size())) return reject();  // nothing to apply
  const std::vector<RefusedMotorField> refused = ApplyMotorLine(Motors.MotorLines[static_cast<size_t>(row)]);
  // MotorChanged is set even when some fields were refused.
  ParamSet.MotorChanged = true;
  if (!refused.empty()) {
    // The other values are taken; these keep what the set had, and the user learns which.
    std::string what = Texts(701) + " " + ParamSet.SelectedMotorName;
    // Each refused field is listed on its own line as "param: 'text'".
    for (const RefusedMotorField& f : refused) what += "\r" + IntToText(f.param) + ": '" + f.text + "'";
    ShowMessage(what, mtWarning, mbOKOnly);
  }
  // Motor data change the set: they must not be lost without the save question.
  MarkSetModified(parentWidget());
  accept();
}

// No margins: the picture label fills the whole window.
TFrm_Hint::TFrm_Hint(QWidget* parent) : QDialog(parent) {
  setObjectName("Frm_Hint");
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  HintImage = Named(new QLabel(this), "HintImage");
  HintImage->setAlignment(Qt::AlignCenter);
  v->addWidget(HintImage);
  setModal(false);
}

bool TFrm_Hint::ShowPicture(const std::string& path, int number, std::string* error) {
  // The title is text 312 followed by the parameter number.
  setWindowTitle(QString::fromStdString(Texts(312) + " " + IntToText(number)));
  // A picture named in the reference file could be a device or a pipe: never read one.
  std::string reason;
  // pic is null when the check fails or the file is not a loadable image; error then gets the
  // path, plus the reason on a new line when the check gave one.
  const QPixmap pic = CheckReadableFile(path, &reason) ? QPixmap(QString::fromStdString(path)) : QPixmap();
  if (pic.isNull()) {
    if (error) *error = path + (reason.empty() ? "" : "\r" + reason);
    return false;
  }
  HintImage->setPixmap(pic);
  // Fixing the label to the picture size, then adjustSize, makes the window fit the picture
  // exactly.
  HintImage->setFixedSize(pic.size());
  adjustSize();
  // Centred over the parent window's geometry.
  if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
  show();
  // raise and activateWindow bring a window that is already open behind others to the front.
  raise();
  activateWindow();
  return true;
}

}  // namespace vesk
