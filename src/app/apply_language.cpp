/*
 * Writes the current language's texts into the captions, tooltips and list headers of the dialogs
 * and the main window, each control found by its object name. ApplyLanguage loads the language
 * section, installs the matching Qt translation and refreshes the language tables and the
 * drive-info captions. It then runs applyDialogs and applyMainWindow. Both work mostly through
 * apply, which takes entries of a name and text numbers and passes captions to setCaption; columns
 * and bound handle list headers and the labels tied to a control.
 */
#include "app/apply_language.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>

#include "app/windows.h"
#include "frame_dialogs/setup.h"
#include "model/global.h"
#include "model/language.h"
#include "frame_dialogs/skal.h"
#include "frame_dialogs/param_dialogs.h"
#include "platform/qt_translations.h"
#include "platform/widgets.h"

namespace vesk {

namespace {

// How many blanks text puts on each side of a caption: none, one or two.
enum Pad { kNone, kOne, kTwo };

// Fetches text number n of the loaded language and pads it; text(10, kTwo) gives that text with
// two blanks before and after it.
QString text(int n, Pad pad = kNone) {
  const QString t = QString::fromStdString(Texts(n));
  if (pad == kTwo) return "  " + t + "  ";
  if (pad == kOne) return " " + t + " ";
  return t;
}

// Sets the visible text of a component, whatever kind it is.
void setCaption(QWidget* w, const QString& caption) {
  // Null is ignored, so callers can pass a findChild result straight in.
  if (!w) return;
  // The window test comes first, so a dialog that lists its own name gets its title bar set,
  // whatever its kind.
  if (w->isWindow()) {
    w->setWindowTitle(caption);
  } else if (auto* tabs = w->parentWidget() ? qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget()) : nullptr;
             tabs && tabs->indexOf(w) >= 0) {
    // A tab page's parent is the tab widget's inner stack, so a grandparent that is a QTabWidget
    // holding the page means the caption goes on the tab's label.
    tabs->setTabText(tabs->indexOf(w), caption);
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    g->setTitle(caption);
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    b->setText(caption);
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    l->setText(caption);
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    // A widget of none of these kinds, such as a combo box, keeps its text; only its tooltip can
    // be set.
    e->setText(caption);
  }
}

// One control to label: its object name, the text numbers of its caption and tooltip, and the
// caption's padding.
struct Entry {
  const char* name;
  int caption;  // -1: none
  int hint;     // -1: none
  Pad pad = kNone;
};

// Entries are applied in order, so a control named twice ends with the later texts.
void apply(QWidget* root, std::initializer_list<Entry> entries) {
  for (const Entry& e : entries) {
    // The root matches its own name, which lets a dialog set its window title; otherwise the first
    // descendant with that name is taken, and a name not found is skipped.
    QWidget* w = root->objectName() == e.name ? root : root->findChild<QWidget*>(e.name);
    if (!w) continue;
    if (e.caption >= 0) setCaption(w, text(e.caption, e.pad));
    if (e.hint >= 0) w->setToolTip(text(e.hint));
  }
}

// Each pair is a column index and a text number; {2, 15} writes text 15 over column 2. A missing
// tree widget is skipped.
void columns(QWidget* root, const char* name, std::initializer_list<std::pair<int, int>> cols) {
  auto* lv = root->findChild<QTreeWidget*>(name);
  if (!lv) return;
  for (auto [col, n] : cols) lv->headerItem()->setText(col, text(n));
}

// Nothing is written when BoundLabel returns null.
void bound(QWidget* root, const char* name, int n) {
  if (QLabel* l = BoundLabel(root->findChild<QWidget*>(name))) l->setText(text(n));
}

void applyMainWindow(QWidget& f) {
  // The three main page tabs get captions padded by two blanks on each side.
  apply(&f, {{"SB_New", 0, 1}, {"SB_Load", 2, 3}, {"SB_Save", 4, 5}, {"SB_Print", 75, 76},
             {"SB_Setup", 6, 7}, {"SB_Ende", 8, 9}, {"L30", 46, -1},
             {"TS_Anzeige", 10, -1, kTwo}, {"TS_Para", 11, -1, kTwo}, {"TS_Betrieb", 12, -1, kTwo},
             {"TS_SBU", 447, -1}, {"TS_Hydr", 448, -1},
             {"TS_Single", 280, -1}, {"TS_Graf", 132, -1}, {"TS_DCP", 400, -1}});

  // Parameter pages.
  apply(&f, {{"LV", -1, 252}, {"LV_SBU", -1, 252}, {"LV_Hydr", -1, 252},
             {"GB_Liste", 17, -1, kTwo}, {"GB_SBU", 17, -1, kTwo}, {"GB_Hydr", 17, -1, kTwo},
             {"GB_Online", 18, -1, kTwo}, {"Butt_Alle", 20, 21}, {"Butt_motor", 119, 219},
             {"Butt_Info", 22, 23}, {"Butt_EditPara", 458, 459}, {"Butt_EditSBU", 458, 459},
             {"Butt_EditHydr", 458, 459}, {"BB_Readall", 28, 29}, {"BB_Readall_sbu", 28, 29},
             {"BB_Readall_hydr", 28, 29}, {"BB_Writeall", 32, 33}, {"BB_Writeall_Sbu", 32, 33},
             {"BB_Writeall_Hydr", 32, 33}});
  columns(&f, "LV", {{0, 13}, {1, 15}, {2, 16}});
  // Only columns 2 and 3 are set here, so the first two headers of these lists are left as they
  // are.
  columns(&f, "LV_SBU", {{2, 15}, {3, 16}});
  columns(&f, "LV_Hydr", {{2, 15}, {3, 16}});

  // Drive information page.
  apply(&f, {{"GB_Betr", 50, -1, kOne}, {"B_Betrieb", 51, 52}, {"GB_Fehler", 53, -1, kOne},
             {"B_Fehler", 54, 55}, {"L11", 56, -1}, {"L12", 57, -1}, {"GB_Typ", 62, -1}, {"BB_Typ", 63, 64},
             {"L21", 65, -1}, {"L22", 66, -1}, {"L23", 67, -1}, {"L24", 68, -1}, {"L25", 69, -1},
             {"L26", 70, -1}});
  // The fault lists' headers: number, fault code, value and time over the alarm log's
  // columns, number, fault code and time over the ring's.
  columns(&f, "LV_ERR1", {{0, 58}, {1, 59}, {2, 60}, {3, 61}});
  columns(&f, "LV_Err2", {{0, 58}, {1, 59}, {2, 61}});
  columns(&f, "LV1", {{0, 13}, {1, 15}, {2, 16}});

  // Status page.
  apply(&f, {{"L_Strom", 112, -1}, {"L_Spann", 113, -1}, {"GB_IN", 100, 111}, {"GB_Out", 120, 131},
             {"GB_Status", 140, 139}, {"B_Abfrage", 41, -1}});

  // Single-telegram page.
  apply(&f, {{"GB_senden", 289, -1}, {"GB_Empfang", 290, -1}, {"BB_Send", 284, 285},
             {"L1", 281, -1}, {"L2", 282, -1}, {"L3", 283, -1},
             {"L1_1", 281, -1}, {"L2_1", 282, -1}, {"L3_1", 283, -1}});
  // The current index is saved and set back after the renaming; any value outside 0..3, including
  // -1 for no selection, is restored as 0.
  if (auto* pkw = f.findChild<QComboBox*>("CB_PKW")) {
    int index = pkw->currentIndex();
    if (index < 0 || index > 3) index = 0;
    // Items 0 to 3 take texts 291 to 294, so item 2 gets text 293; a combo with fewer items only
    // has those renamed.
    for (int k = 0; k < 4 && k < pkw->count(); ++k) pkw->setItemText(k, text(291 + k));
    pkw->setCurrentIndex(index);
  }

  // Measurement page.
  apply(&f, {{"BB_Load", 2, 211}, {"BB_Save", 4, 212}, {"GB_Ana", 135, 133}, {"GB_Dig", 136, 134},
             {"CBA1", -1, 137}, {"CBA2", -1, 137}, {"CBA3", -1, 137}, {"CBA4", -1, 137},
             {"CBD1", -1, 137}, {"CBD2", -1, 137}, {"CBD3", -1, 137}, {"CBD4", -1, 137},
             {"GB_Raster", 193, 194}, {"GB_Maus", 191, 192}, {"RBPAN", 195, -1},
             {"RBMessung", 196, -1}, {"RBZoomWindPos", 197, -1}, {"RBZoom", 198, -1},
             {"RBZoomPanOff", 199, -1}, {"BB_Mess", 215, 217}, {"RB_No_Raster", 276, 277},
             {"RB_Raster1", -1, 277}, {"RB_Raster2", -1, 277}, {"RB_Raster3", -1, 277},
             {"RB_Raster4", -1, 277}, {"BB_Norm", 189, 190}, {"L_activ", 213, -1},
             {"L_activD", 213, -1}, {"BB_Skal", 302, 300}, {"BB_SkalD", 302, 300},
             {"GB_File", 303, 304}, {"BB_New", 305, 306}});
  // This caption is the model text for the recorder's current mode rather than a numbered text, so
  // only its tooltip goes through apply.
  setCaption(f.findChild<QWidget*>("BB_RX_PNV"),
             QString::fromStdString(Recorder.HydModus ? Lang.ModelTextHyd : Lang.ModelTextStd));
  apply(&f, {{"BB_RX_PNV", -1, 318}});

  // DCP page.
  apply(&f, {{"GB_DCP_Command", 401, -1}, {"GB_DCP_Stat", 402, -1}, {"L_DCP_Weg", 403, -1},
             {"B_DCP_Abfrage", 41, -1}});
  bound(&f, "DCP_DB1", 404);
  bound(&f, "DCP_DB2", 405);
  bound(&f, "DCP_Stat_B0", 422);
  // The text number is the base plus (7 - b), so bit 7 gets the base text and bit 0 gets base + 7;
  // for example L_DI30 gets 406 + 7 = 413.
  for (int b = 7; b >= 0; --b) {
    setCaption(f.findChild<QWidget*>(QString("L_DI3%1").arg(b)), text(406 + (7 - b)));
    setCaption(f.findChild<QWidget*>(QString("L_DI0%1").arg(b)), text(414 + (7 - b)));
    setCaption(f.findChild<QWidget*>(QString("L_DS3%1").arg(b)), text(423 + (7 - b)));
    setCaption(f.findChild<QWidget*>(QString("L_DS2%1").arg(b)), text(431 + (7 - b)));
    setCaption(f.findChild<QWidget*>(QString("L_DS1%1").arg(b)), text(439 + (7 - b)));
  }
}

// OK button C88 H89 and close button C90 H91, in every dialog but the help picture.
void okAndClose(QWidget* d) {
  // Both spellings of the OK button's name are tried, and whichever is absent is skipped.
  apply(d, {{"B_Ok", 88, 89}, {"B_OK", 88, 89}, {"B_Ende", 90, 91}});
}

// Each dialog is labelled only when its window object exists; a null one is passed by.
void applyDialogs() {
  if (auto* d = Windows.Frm_Setup) {
    okAndClose(d);
    apply(d, {{"Frm_Setup", 81, -1}, {"GB1", 80, -1}, {"GB_Com", 82, -1}, {"Combo_Port", -1, 84},
              {"Combo_Baud", -1, 86}, {"CB_help", 87, 99}, {"CB_Skin", -1, 78}, {"CB_Sprache", -1, 79},
              {"CB_Lnk", 49, 48}, {"CB_status", 308, 309}, {"CB_Einzel", 310, 311}});
    bound(d, "Combo_Port", 83);
    bound(d, "Combo_Baud", 85);
  }
  if (auto* d = Windows.Form_Edit) {
    okAndClose(d);
    apply(d, {{"Form_Edit", 205, -1}, {"Label2", 207, -1}, {"Label4", 208, -1}, {"Label5", 209, -1},
              {"Label6", 210, -1}});
  }
  if (auto* d = Windows.F_motDat) {
    okAndClose(d);
    // gb1's caption number comes from kTextMotorCircuit rather than a literal, padded by one
    // blank.
    apply(d, {{"F_motDat", 98, -1}, {"gb1", kTextMotorCircuit, 97, kOne}, {"E_cosphi", -1, 96}, {"CB_RS", 71, 72},
              {"B_rechne", 94, 95}});
  }
  if (auto* d = Windows.Form2) {
    okAndClose(d);
    apply(d, {{"Form2", 93, -1}, {"GB", 92, -1}});
  }
  if (auto* d = Windows.F_Info) {
    okAndClose(d);
    apply(d, {{"F_Info", 47, -1}});
  }
  if (auto* d = Windows.Frm_Mot) {
    okAndClose(d);
    apply(d, {{"Frm_Mot", 115, -1}, {"Lab1", 117, -1}, {"Lab2", 118, -1}});
    bound(d, "LB_Motor", 116);
  }
  if (auto* d = Windows.Frm_skal) {
    okAndClose(d);
    apply(d, {{"Frm_skal", 302, -1}, {"GB1", 299, 300}});
    // ChannelTitles is used from 1 to 4; each gets text 301 followed by a blank and the channel
    // number, e.g. text 301 then " 3".
    for (int k = 1; k <= 4; ++k) setCaption(d->ChannelTitles[k], text(301) + QString(" %1").arg(k));
  }
  if (auto* d = Windows.Frm_Hint) apply(d, {{"Frm_Hint", 312, -1}});
}

}  // namespace

LanguageLoad ApplyLanguage(QWidget* mainWindow, DriveInfo& info) {
  LanguageLoad load;
  // Reads the chosen language's section from the work folder, recording in load what was found.
  LoadLanguageSection(Frame.WorkFolder, CfgRec.Sprache, &load);
  // Clamping keeps the LanguageNames index inside 0..kLanguageSlots-1, so a value of -1 reads slot
  // 0 and one past the end reads the last slot.
  const int index = std::clamp(CfgRec.Sprache, 0, kLanguageSlots - 1);
  InstallQtTranslation(QString::fromStdString(Lang.LanguageNames[static_cast<size_t>(index)]), index);
  FillLanguageTables();
  info.CaptionsFromLanguage();
  applyDialogs();
  // Dialogs are labelled first; a null main window skips only this last step, and the load report
  // is returned either way.
  if (mainWindow) applyMainWindow(*mainWindow);
  return load;
}

}  // namespace vesk
