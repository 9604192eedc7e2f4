// The parameter pages of the main window: new sets, the three lists and editing from them.
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

#include "app/main_window.h"
#include "app/windows.h"
#include "base/conv.h"
#include "model/descriptions.h"
#include "model/language.h"
#include "model/reference_files.h"
#include "model/text_file.h"
#include "frame_dialogs/param_dialogs.h"
#include "param/param_files.h"
#include "param/param_set.h"
#include "param/set_load.h"
#include "base/paths.h"

namespace vesk {

namespace {

// Builds one row as number, then the index only for an indexed list, then name and value; col ends
// on the value column, so an indexed row has four texts (value in column 3) and a plain row three
// (value in column 2).
QTreeWidgetItem* makeRow(const ListRow& r, bool indexed) {
  auto* item = new QTreeWidgetItem;
  int col = 0;
  item->setText(col++, QString::fromStdString(r.number));
  if (indexed) item->setText(col++, QString::fromStdString(r.index));
  item->setText(col++, QString::fromStdString(r.name));
  item->setText(col, QString::fromStdString(r.value));
  if (r.notFromDrive) {
    // Not the drive's value: greyed, with the reason on the row.
    const QString why = QString::fromStdString(Texts(486));
    // The loop runs through col inclusive, so every column up to and including the value is greyed
    // and carries the same tooltip.
    for (int c = 0; c <= col; ++c) {
      item->setForeground(c, QColor(Qt::gray));
      item->setToolTip(c, why);
    }
  }
  return item;
}

// The rows of a list, made apart and handed to the list in one insertion: a row inserted into
// the list and then filled in is a change the list lays out and records for each text.
void addRows(QTreeWidget* lv, const std::vector<ListRow>& rows, bool indexed) {
  // The items have no parent until addTopLevelItems, where the tree takes them over; reserving
  // first avoids regrowing the list for a long set.
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(rows.size()));
  for (const ListRow& r : rows) items.append(makeRow(r, indexed));
  lv->addTopLevelItems(items);
}

// The value column is the last one in every parameter list.
void setRowValue(QTreeWidgetItem* item, const std::string& text) {
  // This holds because makeRow always writes the value last: a three-column row gets column 2, a
  // four-column indexed row column 3.
  item->setText(item->columnCount() - 1, QString::fromStdString(text));
}

void reportMasterFailure(const DescriptionReadResult& r) {
  const int text = r.error == DescriptionError::CannotOpen ? 181 : 183;
  std::string msg = Texts(text) + ": " + CfgRec.Master;
  if (r.line > 0) msg += " (" + std::to_string(r.line) + ")";
  if (!r.refusal.empty()) msg += "\r" + r.refusal;
  ShowMessage(msg, mtError, mbOKOnly);
}

// The caption names the file of what the window shows: a load, a save or a new set writes it
// anew, which also drops the mark of a changed set.
void showFileCaption(QWidget& window, const std::string& file) {
  // Only the file-name part follows the base title, so the same file shows alike from any folder.
  window.setWindowTitle(QString::fromStdString(Frame.BaseTitle + " - " + FileNamePart(file)));
}

// Says once what a load found beside the set, which is loaded all the same.
void reportLoadNotes(const std::string& file, const FileLoadReport& report) {
  // An empty notes text means nothing was found beside the set, and no message appears.
  const std::string notes = LoadNotesText(report);
  if (!notes.empty()) ShowMessage(FileNamePart(file) + ": " + notes, mtWarning, mbOKOnly);
}

// Records the reader could not use are not in the lists; the user hears how many and why.
void reportRefusedRecords(int count) {
  // A count of 1 takes the singular sentence; any other count is put before the plural one, e.g. 3
  // gives "3 records of the master ... were left out". The only caller passes counts above zero.
  const std::string n = std::to_string(count);
  ShowMessage(count == 1 ? InWindowLanguage("1 Datensatz der Stammdatei ", "1 record of the master ") + CfgRec.Master +
                                   InWindowLanguage(" wurde ausgelassen: seine Parameternummer liegt nicht zwischen 1 und 4095.",
                                                    " was left out: its parameter number is not between 1 and 4095.")
                             : n + InWindowLanguage(" Datensätze der Stammdatei ", " records of the master ") + CfgRec.Master +
                                   InWindowLanguage(" wurden ausgelassen: ihre Parameternummer liegt nicht zwischen 1 und 4095.",
                                                    " were left out: their parameter number is not between 1 and 4095."),
                  mtInformation, mbOKOnly);
}

}  // namespace

// The main list gets this window as event filter both on itself, for keys, and on its viewport,
// where mouse presses arrive; eventFilter handles both. Each list's double click and its edit
// button share one handler. ShowListMode sets the "Alle" button for the current mode.
void TForm1::ConnectParamPage() {
  auto* lv = w<QTreeWidget>("LV");
  lv->installEventFilter(this);
  lv->viewport()->installEventFilter(this);
  connect(w<QPushButton>("Butt_Info"), &QPushButton::clicked, this, &TForm1::Butt_InfoClick);
  connect(w<QPushButton>("Butt_motor"), &QPushButton::clicked, this, &TForm1::Butt_motorClick);
  // The font is copied from the main list and only its pixel size changed, then set on all three
  // lists, so they keep one family and size.
  QFont big = lv->font();
  big.setPixelSize(16);
  for (const char* name : {"LV", "LV_SBU", "LV_Hydr"}) w<QTreeWidget>(name)->setFont(big);
  // The lambda drops the item the signal passes; LVDblClick works on the current item instead.
  connect(lv, &QTreeWidget::itemDoubleClicked, this, [this] { LVDblClick(); });
  connect(w<QPushButton>("Butt_EditPara"), &QPushButton::clicked, this, &TForm1::LVDblClick);
  connect(w<QTreeWidget>("LV_SBU"), &QTreeWidget::itemDoubleClicked, this, [this] { LV_SBUDblClick(); });
  connect(w<QPushButton>("Butt_EditSBU"), &QPushButton::clicked, this, &TForm1::LV_SBUDblClick);
  connect(w<QTreeWidget>("LV_Hydr"), &QTreeWidget::itemDoubleClicked, this, [this] { LV_HydrDblClick(); });
  connect(w<QPushButton>("Butt_EditHydr"), &QPushButton::clicked, this, &TForm1::LV_HydrDblClick);
  connect(w<QPushButton>("Butt_Alle"), &QPushButton::clicked, this, &TForm1::Butt_AlleClick);
  connect(w<QToolButton>("SB_Save"), &QToolButton::clicked, this, &TForm1::SB_SaveClick);
  connect(w<QToolButton>("SB_Load"), &QToolButton::clicked, this, &TForm1::SB_LoadClick);
  ShowListMode();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // Return or Enter on the main list edits the current row as a double click would; returning true
  // keeps the tree from handling the key itself.
  if (watched == w<QTreeWidget>("LV") && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      LVDblClick();
      return true;
    }
  }
  // A right press first makes the row under the pointer current, so LVMouseDown looks up that row;
  // a press on empty space keeps the old current row. Returning true stops the tree's own handling
  // of the press.
  if (watched == w<QTreeWidget>("LV")->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() == Qt::RightButton) {
      auto* lv = w<QTreeWidget>("LV");
      if (QTreeWidgetItem* item = lv->itemAt(me->position().toPoint())) lv->setCurrentItem(item);
      LVMouseDown(Qt::RightButton);
      return true;
    }
  }
  // Every other event goes on to the base class unchanged.
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::Butt_InfoClick() {
  if (ParamSet.ParamSetValid) ShowModal(*Windows.F_Info);
}

void TForm1::Butt_motorClick() {
  // The mark is reset before the dialog, so only a change made in it rebuilds the list; false
  // keeps the current row's position.
  ParamSet.MotorChanged = false;
  ShowModal(*Windows.Frm_Mot);
  if (ParamSet.MotorChanged) FillParamList(false);
}

void TForm1::LVMouseDown(Qt::MouseButton button) {
  // Nothing happens without hint pictures, without list rows, for any button but the right one, or
  // without a current row.
  if (HintPictures.empty() || !ParamSet.ListHasRows || button != Qt::RightButton) return;
  if (!w<QTreeWidget>("LV")->currentItem()) return;
  FindParamOfSelectedItem();
  const TParamDesc* d = Descriptions.current();
  if (!d) return;
  const int n = d->Number;
  // The language setting is clamped into the slot range before indexing, so a setting below 0 or
  // past the last slot takes the first or last language name.
  const size_t langIndex = static_cast<size_t>(std::clamp(CfgRec.Sprache, 0, kLanguageSlots - 1));
  const std::string language = UpperCase(Lang.LanguageNames[langIndex]);
  const THintBilder* inLanguage = nullptr;
  const THintBilder* general = nullptr;
  // Among pictures for this parameter number, one with an empty language is the general one and
  // one whose language matches case-insensitively is preferred; with several of one kind the last
  // in the list wins.
  for (const THintBilder& h : HintPictures) {
    if (h.Nummer != n) continue;
    if (h.Sprache.empty()) general = &h;
    else if (UpperCase(h.Sprache) == language) inLanguage = &h;
  }
  const THintBilder* pick = inLanguage ? inLanguage : general;
  if (!pick) return;
  std::string error;
  // The picture's file is resolved against the work folder without regard to case; a failure's
  // reason follows text 181.
  if (!Windows.Frm_Hint->ShowPicture(ResolveNoCase(Frame.WorkFolder, pick->Datei), n, &error))
    MessageDialog(Texts(181) + ": " + error, mtError, mbOKOnly);
}

// Returns true when the caller must stop: Esc or the close box, or Yes followed by a save that
// left the changed mark set. Returns false with nothing to save, after No, or after a save that
// cleared the mark.
bool TForm1::AskSaveIfModified() {
  // Without a set there is nothing to save, whatever the mark says.
  if (!ParamSet.ParamSetModified || !(ParamSet.ParamSetValid || ParamSet.ValueListMode)) return false;
  // Only "No" drops the changes; Esc and the close box keep the set and stop what was asked.
  const int answer = MessageDialog(Texts(187), mtConfirmation, mbYesNo | mbEscCancels);
  if (answer == mrNo) return false;
  if (answer != mrYes) return true;
  SB_SaveClick();
  // SB_SaveClick clears the mark only after writing a parameter-set file, so a cancelled or failed
  // save leaves it set and the caller stops.
  return ParamSet.ParamSetModified;
}

void TForm1::SB_NewClick() {
  if (AskSaveIfModified()) return;
  // Cleared before the dialog, so an empty selection afterwards means no master was chosen and the
  // current set stays as it is.
  ParamSet.MasterSelection.clear();
  ShowModal(*Windows.Form2);
  if (ParamSet.MasterSelection.empty()) return;
  // The choice becomes the configured master first, since LoadMasterIntoList reads CfgRec.Master.
  CfgRec.Master = ParamSet.MasterSelection;
  LoadMasterIntoList();
  // A new set leaves value-list mode and shows the list group again, which a loaded value list
  // hides.
  ParamSet.ValueListMode = false;
  w<QWidget>("GB_Liste")->setVisible(true);
  ApplyIoLabels(ParamSet.HydMaster);
  // A new set has no file yet: the caption is the one of a start, without a file name or
  // the mark of an earlier set's changes.
  setWindowTitle(QString::fromStdString(Frame.BaseTitle));
}

void TForm1::ClearDriveData(bool freeDescriptions) {
  // The drive data held for the session is forgotten, and the three tables below are redrawn so
  // they show that state.
  ForgetSetData(session_.info, freeDescriptions);
  // A new set, or one a file fills, has read nothing from a drive yet: each table says so.
  session_.info.MarkUnread();
  ShowFaultLogs();
  ShowOperatingData();
  ShowTypeData();
}

// Without a configured master nothing is loaded. On a failed read the set is dropped, the failure
// reported and the choice of a master offered again; on success a set is made from factory values,
// named Noname.RXP in the work folder and shown in full with its first row current, and only then
// are the read's notes reported.
void TForm1::LoadMasterIntoList() {
  if (CfgRec.Master.empty()) return;
  ClearDriveData(true);
  const DescriptionReadResult r = LoadMasterDescription(Frame.WorkFolder, CfgRec.Master);
  // Set before either path, because FillParamList builds nothing while MasterLoaded is false.
  ParamSet.MasterLoaded = r.ok();
  if (!r.ok()) {
    DropParamSet();
    UpdateToolbar();
    reportMasterFailure(r);
    SB_NewClick();
    return;
  }
  MakeSetFromFactory();
  w<QTabWidget>("Aktuell")->setCurrentWidget(page("TS_Para"));
  ParamSet.CurrentFile = JoinPath(Frame.WorkFolder, "Noname.RXP");
  // A new set always starts with all rows listed, not only changed ones.
  ParamSet.ChangedOnly = false;
  ShowListMode();
  ParamSet.ParamSetValid = true;
  UpdateToolbar();
  setPageTabVisible("TS_Para", true);
  FillParamList(true);
  if (ParamSet.ListHasRows) w<QTreeWidget>("LV")->setFocus();
  // A fresh set counts as unchanged, so a following new or load does not ask to save it.
  ParamSet.ParamSetModified = false;
  // Messages come after the list is shown, in order: refused records, an empty description list,
  // then the read's notes.
  if (r.badNumbers.count > 0) reportRefusedRecords(static_cast<int>(r.badNumbers.count));
  if (Descriptions.empty()) MessageDialog(Texts(585) + ": " + CfgRec.Master, mtWarning, mbOKOnly);
  // Only the three kinds of finding the master read gives are copied in, so they are worded as for
  // a loaded set file.
  FileLoadReport found;
  found.notFitting = r.notFitting;
  found.unmapped = r.unmapped;
  found.cutRecord = r.cutRecord;
  reportLoadNotes(CfgRec.Master, found);
}

// The old set is gone and a half-read one must not stay: the lists, the tool bar and write
// all must not offer what no longer exists.
void TForm1::DropParamSet() {
  FreeDescriptions();
  // All three lists are emptied and both indexed pages hidden, so no row of the dropped set can be
  // edited.
  for (const char* name : {"LV", "LV_SBU", "LV_Hydr"}) w<QTreeWidget>(name)->clear();
  setPageTabVisible("TS_SBU", false);
  setPageTabVisible("TS_Hydr", false);
  ParamSet.ListHasRows = false;
  ParamSet.ParamSetValid = false;
  w<QLabel>("L_Mot_Name")->setVisible(false);
  // Recomputed with the set gone, so the speed field follows the new state.
  ShowMotorSpeed();
}

// With selectFirst false the current row's position is kept: row 7 current and 5 rows after the
// rebuild makes row 4 current, per the fallback below.
void TForm1::FillParamList(bool selectFirst) {
  // Without a loaded master nothing is rebuilt and the old rows stay.
  if (!ParamSet.MasterLoaded) return;
  auto* lv = w<QTreeWidget>("LV");
  int position = 0;
  if (!selectFirst && lv->currentItem()) position = lv->indexOfTopLevelItem(lv->currentItem());
  // Painting is off while the main list is cleared and refilled, and on again before the current
  // row is set.
  lv->setUpdatesEnabled(false);
  lv->clear();
  ParamSet.ListHasRows = false;
  w<QTreeWidget>("LV_SBU")->clear();
  w<QTreeWidget>("LV_Hydr")->clear();
  setPageTabVisible("TS_SBU", false);
  setPageTabVisible("TS_Hydr", false);

  // BuildParamLists decides which indexed page is shown; both were hidden above while the lists
  // were empty.
  const ParamLists lists = BuildParamLists();
  setPageTabVisible("TS_SBU", lists.showSbu);
  setPageTabVisible("TS_Hydr", lists.showHydr);
  addRows(lv, lists.main, false);
  lv->setUpdatesEnabled(true);
  if (lv->topLevelItemCount() > 0) {
    ParamSet.ListHasRows = true;
    // A remembered row past the end of the rebuilt list falls back to the last row.
    lv->setCurrentItem(lv->topLevelItem(std::min(position, lv->topLevelItemCount() - 1)));
  }
  ShowMotorSpeed();
  auto* motor = w<QLabel>("L_Mot_Name");
  motor->setText(QString::fromStdString(ParamSet.SelectedMotorName));
  motor->setVisible(!ParamSet.SelectedMotorName.empty());
  // The indexed rows go into the SBU list whenever it is shown, else into the hydraulic list;
  // their first row becomes current.
  if (lists.showSbu || lists.showHydr) {
    auto* indexed = w<QTreeWidget>(lists.showSbu ? "LV_SBU" : "LV_Hydr");
    addRows(indexed, lists.indexed, true);
    if (indexed->topLevelItemCount() > 0) indexed->setCurrentItem(indexed->topLevelItem(0));
  }
}

void TForm1::ShowMotorSpeed() {
  auto* field = w<QLineEdit>("E_MSpeed");
  const MotorSpeed m = ComputeMotorSpeed();
  // When ComputeMotorSpeed says not shown, the field is hidden and its text left as it was.
  field->setVisible(m.shown);
  if (!m.shown) return;
  const QString sheet = m.tooHigh ? "QLineEdit { background: rgb(255,0,0); color: white; }"
                                  : "QLineEdit { background: rgb(0,128,0); color: white; }";
  // A sheet set again polishes the field anew, though nothing changed.
  if (field->styleSheet() != sheet) field->setStyleSheet(sheet);
  field->setText(QString::fromStdString(Texts(457) + IntToText(m.rpm) + " Umin"));
}

void TForm1::ShowListMode() {
  auto* b = w<QPushButton>("Butt_Alle");
  // Changed-only mode shows text 19 with the detailed-view icon, all rows text 20 with the
  // list-view icon.
  b->setText(QString::fromStdString(Texts(ParamSet.ChangedOnly ? 19 : 20)));
  b->setIcon(style()->standardIcon(ParamSet.ChangedOnly ? QStyle::SP_FileDialogDetailedView
                                                        : QStyle::SP_FileDialogListView));
}

void TForm1::Butt_AlleClick() {
  // Each click swaps between all rows and changed rows only and rebuilds the list from its first
  // row.
  ParamSet.ChangedOnly = !ParamSet.ChangedOnly;
  ShowListMode();
  FillParamList(true);
  auto* lv = w<QTreeWidget>("LV");
  if (lv->topLevelItemCount() > 0) lv->setCurrentItem(lv->topLevelItem(0));
}

void TForm1::FindParamOfSelectedItem() {
  QTreeWidgetItem* item = w<QTreeWidget>("LV")->currentItem();
  // The first column's text is read loosely as the parameter number; without a current row number
  // 0 is looked up. EditIndexedRow makes the same call with an index and true.
  FindDescription(item ? StrToIntLoose(item->text(0).toStdString()) : 0, 0, false);
}

void TForm1::LVDblClick() {
  if (!ParamSet.ListHasRows) return;
  QTreeWidgetItem* item = w<QTreeWidget>("LV")->currentItem();
  if (!item) return;  // nothing chosen: nothing to edit
  FindParamOfSelectedItem();
  TParamDesc* d = Descriptions.current();
  if (!d) return;
  // Motor data parameters open the motor data dialog unless MotorTypeFlag is set, and the list is
  // rebuilt only when that dialog changed something.
  if (IsMotorDataParameter(d->Number) && !ParamSet.MotorTypeFlag) {
    ParamSet.MotorChanged = false;
    ShowModal(*Windows.F_motDat);
    if (ParamSet.MotorChanged) FillParamList(false);
  } else if (d->Flags & kFlagOneValue) {
    MessageDialog(Texts(202), mtConfirmation, mbOKOnly);
  } else {
    // The edit dialog's numeric layout follows the description before it opens.
    Windows.Form_Edit->SetNumericGeometry(TForm_Edit::EditsAsNumber(*d));
    ShowModal(*Windows.Form_Edit);
    // The row is redrawn from the description after the dialog closes, whatever was done in it.
    setRowValue(item, RowValueText(*d, true));
    // A new maximum speed is stored and the parameters limited by it are clamped, their rows
    // redrawn too.
    if (d->Number == kPnuMaxSpeed) {
      ParamSet.MaxSpeedValue = d->Value1;
      ClampSpeedParams();
    }
  }
  // The speed field is recomputed after any of the three paths.
  ShowMotorSpeed();
}

void TForm1::ClampSpeedParams() {
  auto* lv = w<QTreeWidget>("LV");
  // ApplySpeedLimits returns positions into the description list of the parameters it changed;
  // every main-list row whose first column holds that number is redrawn, not just the first.
  for (size_t pos : ApplySpeedLimits()) {
    const TParamDesc& d = Descriptions.items()[pos];
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
      if (StrToIntLoose(lv->topLevelItem(i)->text(0).toStdString()) == d.Number)
        setRowValue(lv->topLevelItem(i), RowValueText(d, true));
  }
}

// Serves both indexed lists: the row's first two columns give number and index. Only parameters
// with kFlagReadWrite are edited; others show text 202. The value is redrawn with false, where the
// main list passes true.
void TForm1::EditIndexedRow(const char* listName) {
  // The main list's ListHasRows gates the indexed lists too.
  if (!ParamSet.ListHasRows) return;
  QTreeWidgetItem* item = w<QTreeWidget>(listName)->currentItem();
  if (!item) return;
  FindDescription(StrToIntLoose(item->text(0).toStdString()), StrToIntLoose(item->text(1).toStdString()), true);
  TParamDesc* d = Descriptions.current();
  if (!d) return;
  if (!(d->Flags & kFlagReadWrite)) {
    MessageDialog(Texts(202), mtConfirmation, mbOKOnly);
    return;
  }
  ShowModal(*Windows.Form_Edit);
  setRowValue(item, RowValueText(*d, false));
}

void TForm1::LV_SBUDblClick() { EditIndexedRow("LV_SBU"); }
void TForm1::LV_HydrDblClick() { EditIndexedRow("LV_Hydr"); }


void TForm1::SB_SaveClick() {
  // A file is written only for a set: one without parameters or master could not be used.
  if (!ParamSet.ParamSetValid && !ParamSet.ValueListMode) return;
  const bool valueList = ParamSet.ValueListMode;
  std::string name;
  // A value list is always offered as Noname.olo in the work folder, as is a set with no file yet;
  // a named set is offered under its own name and folder.
  if (valueList || ParamSet.CurrentFile.empty()) {
    name = valueList ? "Noname.olo" : "Noname.RXP";
    Frame.LastFolder = Frame.WorkFolder;
  } else {
    name = FileNamePart(ParamSet.CurrentFile);
    Frame.LastFolder = FolderPart(ParamSet.CurrentFile);
  }
  const std::string filter = valueList ? Texts(315) + "  (*.olo)|*.olo" : Texts(34) + "  (*.RXP)|*.RXP";
  // A cancelled dialog stops the save; otherwise name holds the chosen path.
  if (!ShowFileDialog(this, valueList ? "OLO" : "RXP", filter, Frame.LastFolder, Texts(34), name, false)) return;
  // A file that another program wrote since this one read or saved it is named as such: the
  // save would replace what the other program wrote.
  const bool changedSince = name == ParamSet.StampedFile && StampOf(name) != ParamSet.StampedAs;
  // Replacing an existing file needs Yes; any other answer stops the save.
  if (FileExists(name) &&
      MessageDialog(Texts(37) + ": " + name + "\r" + (changedSince ? Texts(589) + "\r" : "") + Texts(38),
                    mtConfirmation, mbYesNo) != mrYes)
    return;
  std::string error;
  FoundItems leftOut;
  // Only a parameter-set file reports parameters it left out in leftOut; a value list leaves it
  // empty.
  if (!WriteTextLines(name, valueList ? ValueListFileLines() : ParameterSetFileLines(session_.info, &leftOut), &error)) {
    // Nothing is taken as saved when the file was not written.
    MessageDialog(Texts(590) + ": " + name + "\r" + error, mtError, mbOKOnly);
    return;
  }
  // The stamp is taken after writing, so the next save of this name compares against this write.
  ParamSet.StampedFile = name;
  ParamSet.StampedAs = StampOf(name);
  if (leftOut.count) MessageDialog(FileNamePart(name) + ": " + Texts(535) + ": " + leftOut.text(), mtWarning, mbOKOnly);
  ParamSet.CurrentFile = name;
  // A value list keeps the caption and the changed mark; only a written set clears the mark.
  if (valueList) return;
  showFileCaption(*this, name);
  ParamSet.ParamSetModified = false;
}

// Nothing changes when the question is cancelled or the file dialog closed; after that the load
// replaces the session data, and the three drive tables are redrawn whatever the load's outcome.
void TForm1::SB_LoadClick() {
  if (AskSaveIfModified()) return;
  std::string name;
  if (!ShowFileDialog(this, "RXP", Texts(34) + "  (*.RXP)|*.RXP", Frame.LastFolder, Texts(34), name, true)) return;
  // The folder is remembered before loading, so even a failed load opens the next dialog there.
  Frame.LastFolder = FolderPart(name);
  const SetFileLoad load = LoadSetFile(name, session_.info);
  auto* lv = w<QTreeWidget>("LV");
  auto* tabs = w<QTabWidget>("Aktuell");
  ShowFaultLogs();
  ShowTypeData();
  ShowOperatingData();
  // A value-list file shows its number and value pairs even when the load reported an error; the
  // list group and the progress panel are hidden, and notes are reported only after a clean load.
  if (load.valueList) {
    if (!load.ok()) MessageDialog(load.message(), mtError, mbOKOnly);
    FillValueListRows(load.rows);
    tabs->setCurrentWidget(page("TS_Para"));
    setPageTabVisible("TS_Para", true);
    w<QWidget>("GB_Liste")->setVisible(false);
    w<QWidget>("P_Balken")->setVisible(false);
    UpdateToolbar();
    showFileCaption(*this, load.captionFile);
    if (load.ok()) reportLoadNotes(name, load.report);
    return;
  }

  ShowListMode();
  // A set file fills the list from its first row; a failed one is reported and the set dropped.
  if (load.ok()) {
    setPageTabVisible("TS_Para", true);
    FillParamList(true);
  } else {
    MessageDialog(load.message(), mtError, mbOKOnly);
    DropParamSet();
  }
  tabs->setCurrentWidget(page("TS_Para"));
  if (lv->topLevelItemCount() > 0) lv->setFocus();
  UpdateToolbar();
  showFileCaption(*this, load.captionFile);
  ApplyIoLabels(ParamSet.HydMaster);
  // Notes are reported only after a successful load, after the caption is set.
  if (load.ok()) reportLoadNotes(name, load.report);
}

void TForm1::ShowFaultLogs() {
  auto* alarms = w<QTreeWidget>("LV_ERR1");
  auto* ring = w<QTreeWidget>("LV_Err2");
  alarms->clear();
  ring->clear();
  // A field the last read did not get says so; an entry read as code 0 is empty ("-").
  const auto field = [](const TFaultEntry& e, uint8_t which, int32_t v) {
    if (e.NotRead & which) return QString::fromStdString(Texts(kNotReadText));
    return e.Code != 0 ? QString::number(v) : QString("-");
  };
  // FaultLog holds twenty entries: 0 to 9 fill the alarm list and 10 to 19 the ring list, both
  // numbered 0 to 9.
  for (int i = 0; i < 10; ++i) {
    const TFaultEntry& a = session_.info.FaultLog[static_cast<size_t>(i)];
    auto* ai = new QTreeWidgetItem(alarms);
    ai->setText(0, QString::number(i));
    // When an entry's code was not read, its value and time show "-" instead of their own not-read
    // text.
    const bool aUnknown = (a.NotRead & kCodeNotRead) != 0;
    ai->setText(1, field(a, kCodeNotRead, a.Code));
    ai->setText(2, aUnknown ? "-" : field(a, kValueNotRead, a.Value));
    ai->setText(3, aUnknown ? "-" : field(a, kTimeNotRead, a.Time));
    const TFaultEntry& r = session_.info.FaultLog[static_cast<size_t>(10 + i)];
    auto* ri = new QTreeWidgetItem(ring);
    ri->setText(0, QString::number(i));
    ri->setText(1, field(r, kCodeNotRead, r.Code));
    ri->setText(2, (r.NotRead & kCodeNotRead) ? "-" : field(r, kTimeNotRead, r.Time));
  }
}

void TForm1::ShowOperatingData() {
  static const char* const fields[6] = {"E_Betr", "E_Motor", "E_Energie", "E_Netz", "E_Temp", "E_Spann"};
  // The six fields follow indices 0 to 5 of OperatingData and OperatingNotRead.
  for (int k = 0; k < 6; ++k)
    w<QLineEdit>(fields[k])->setText(QString::fromStdString(session_.info.OperatingNotRead[k] ? Texts(kNotReadText) : IntToText(session_.info.OperatingData[k])));
}

void TForm1::ShowTypeData() {
  auto* lv = w<QTreeWidget>("LV1");
  lv->setUpdatesEnabled(false);
  lv->clear();
  // One row for each type data entry, numbered by TypePnus at the same index.
  for (size_t k = 0; k < session_.info.TypeData.size(); ++k) {
    auto* item = new QTreeWidgetItem(lv);
    item->setText(0, QString::number(TypePnus[k]));
    item->setText(1, QString::fromStdString(session_.info.TypeData[k].Caption));
    item->setText(2, QString::fromStdString(session_.info.TypeDataText(k)));
  }
  lv->setUpdatesEnabled(true);
}

void TForm1::FillValueListRows(const std::vector<std::pair<int32_t, int32_t>>& rows) {
  auto* lv = w<QTreeWidget>("LV");
  lv->clear();
  // ListHasRows stays false, so LVDblClick, EditIndexedRow and LVMouseDown do nothing on these
  // rows.
  ParamSet.ListHasRows = false;
  for (const auto& [number, value] : rows) {
    auto* item = new QTreeWidgetItem(lv);
    item->setText(0, QString::number(number));
    item->setText(1, "Unkown");  // the program's own text, spelled as it always was
    item->setText(2, QString::number(value));
  }
}

}  // namespace vesk
