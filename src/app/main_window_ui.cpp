// Builds the main window's components. Every component carries its given name as its
// object name, so captions, tables and tests find it by that name.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QScrollArea>
#include <algorithm>
#include <vector>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include "app/main_window.h"
#include "platform/widgets.h"

namespace vesk {

namespace {

template <class T>
T* named(T* w, const QString& name) {
  w->setObjectName(name);
  return w;
}

QLabel* label(QWidget* parent, const QString& name, const QString& text = {}) {
  return named(new QLabel(text, parent), name);
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text) {
  return named(new QPushButton(text, parent), name);
}

QGroupBox* group(QWidget* parent, const QString& name, const QString& title) {
  return named(new QGroupBox(title, parent), name);
}

TLed* led(QWidget* parent, const QString& name) { return named(new TLed(parent), name); }

QTreeWidget* listView(QWidget* parent, const QString& name, const QStringList& columns,
                      const QList<int>& widths) {
  auto* lv = named(new QTreeWidget(parent), name);
  lv->setRootIsDecorated(false);
  lv->setUniformRowHeights(true);
  lv->setAllColumnsShowFocus(true);
  lv->setSelectionMode(QAbstractItemView::SingleSelection);
  lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lv->setHeaderLabels(columns);
  lv->header()->setSectionsClickable(false);
  lv->setAlternatingRowColors(true);
  for (int i = 0; i < widths.size(); ++i) lv->setColumnWidth(i, widths[i]);
  return lv;
}

// Columns as wide as their widest text, header included: nothing is cut off; a list too
// narrow for them scrolls sideways.
QTreeWidget* fittedColumns(QTreeWidget* lv) {
  lv->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  lv->header()->setStretchLastSection(false);
  lv->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  return lv;
}

// An edit field with its bound label in front of it.
template <class T>
T* withBoundLabel(QGridLayout* grid, int row, int col, T* field, const QString& caption) {
  auto* l = named(new QLabel(caption, field->parentWidget()), field->objectName() + "_Label");
  l->setBuddy(field);
  grid->addWidget(l, row, col);
  grid->addWidget(field, row, col + 1);
  return field;
}

QLabel* swatch(QWidget* parent, const QString& name) {
  auto* l = label(parent, name);
  l->setFixedSize(18, 14);
  l->setAutoFillBackground(true);
  l->setFrameShape(QFrame::Box);
  l->setCursor(Qt::PointingHandCursor);
  return l;
}

// Status-bit LED k and label k keep the spellings the status tables use.
QString statusLedName(int k) {
  if (k <= 1) return QString("Led%1").arg(k);
  if (k <= 27) return QString("led%1").arg(k);
  if (k <= 29) return QString("LEd%1").arg(k);
  return QString("LED%1").arg(k);
}
QString statusLabelName(int k) { return k <= 3 ? QString("Sm%1").arg(k) : QString("sm%1").arg(k); }

QWidget* addPage(QTabWidget* tabs, const char* name, const QString& caption) {
  auto* p = named(new QWidget(tabs), name);
  tabs->addTab(p, caption);
  return p;
}

// The tool bar: file, print and settings buttons, the USB mark, the logo and "Beenden".
void buildToolBar(QMainWindow* win, const char* iconProperty) {
  auto* tb = named(new QToolBar(win), "sToolBar1");
  tb->setMovable(false);
  tb->setFloatable(false);
  tb->setIconSize(QSize(24, 24));
  win->addToolBar(Qt::TopToolBarArea, tb);
  auto toolButton = [&](const char* name, const QString& text, QStyle::StandardPixmap icon) {
    auto* b = named(new QToolButton(tb), name);
    b->setText(text);
    b->setIcon(win->style()->standardIcon(icon));
    b->setProperty(iconProperty, int(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFixedWidth(110);
    tb->addWidget(b);
    return b;
  };
  toolButton("SB_New", "Neu", QStyle::SP_FileIcon);
  toolButton("SB_Load", "Laden", QStyle::SP_DialogOpenButton);
  toolButton("SB_Save", "Speichern", QStyle::SP_DialogSaveButton)->setEnabled(false);
  toolButton("SB_Print", "Drucken", QStyle::SP_FileDialogDetailedView)->setEnabled(false);
  toolButton("SB_Setup", "Einstellungen", QStyle::SP_FileDialogInfoView);
  auto* usb = label(tb, "FX_USB", "USB");
  usb->setFixedWidth(110);
  usb->setAlignment(Qt::AlignCenter);
  usb->setEnabled(false);
  tb->addWidget(usb);
  auto* logo = named(new TLogoButton(tb), "SP_Logo");
  logo->setEnabled(false);
  // The logo takes whatever room the buttons leave, so "Beenden" stays at the right end.
  logo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  tb->addWidget(logo);
  toolButton("SB_Ende", "Beenden", QStyle::SP_DialogCloseButton);
}

// The pages sit in a scroll area: on a screen smaller than the design size the window fits
// the screen and the pages scroll, instead of reaching past the screen's edges.
QWidget* buildScrolledCentre(QMainWindow* win) {
  auto* scroller = named(new QScrollArea(win), "CentralScroll");
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidgetResizable(true);
  auto* central = new QWidget(scroller);
  central->setObjectName("Central");
  scroller->setWidget(central);
  win->setCentralWidget(scroller);
  return central;
}

// Ten LEDs with their numbered labels: the inputs or the outputs.
QGroupBox* ioGroup(QWidget* p, const char* name, const QString& title, const char* ledPrefix,
                   const char* labelPrefix) {
  auto* g = group(p, name, title);
  auto* gl = new QGridLayout(g);
  for (int k = 1; k <= 10; ++k) {
    gl->addWidget(led(g, QString("%1%2").arg(ledPrefix).arg(k)), k - 1, 0);
    gl->addWidget(label(g, QString("%1%2").arg(labelPrefix).arg(k), QString("%1").arg(k)), k - 1, 1);
  }
  gl->setColumnStretch(1, 1);
  return g;
}

// The status word's 32 bits and the seven state LEDs, hidden until the status group is on.
QGroupBox* statusGroup(QWidget* p) {
  auto* st = group(p, "GB_Status", "Status");
  auto* sl = new QGridLayout(st);
  for (int k = 0; k < 32; ++k) {
    const int row = k % 16, col = (k / 16) * 2;
    sl->addWidget(led(st, statusLedName(k)), row, col);
    sl->addWidget(label(st, statusLabelName(k), QString("Bit %1").arg(k)), row, col + 1);
  }
  static const char* const stateLeds[7] = {"LED_S1", "LED_S2", "LED_s3", "LED_S4", "LED_S5", "LED_S6", "LED_S7"};
  for (int s = 0; s < 7; ++s) {
    sl->addWidget(led(st, stateLeds[s]), s, 4);
    sl->addWidget(label(st, QString("ss%1").arg(s + 1), QString("S%1").arg(s + 1)), s, 5);
  }
  sl->setColumnStretch(1, 1);
  sl->setColumnStretch(3, 1);
  sl->setColumnStretch(5, 1);
  st->setVisible(false);
  return st;
}

// Current and speed meters over the status monitor's start button and activity bar.
QVBoxLayout* meterColumn(QWidget* p) {
  auto* meters = new QVBoxLayout;
  meters->addWidget(label(p, "L_Strom", "Motorstrom [A]"));
  auto* ma = named(new TMeter(p), "Meter_A");
  ma->Caption = "A";
  ma->setMeterMaxValue(10);
  ma->setThresholdHigh(10);
  meters->addWidget(ma);
  meters->addWidget(label(p, "L_Spann", "Geschwindigkeit [mm/s]"));
  auto* m2 = named(new TMeter(p), "Meter_2");
  m2->Caption = "mm/s";
  m2->setMeterMinValue(-1100);
  m2->setMeterMaxValue(1100);
  m2->setThresholdLow(-1000);
  m2->setThresholdHigh(1000);
  meters->addWidget(m2);
  meters->addWidget(button(p, "B_Abfrage", "Start"));
  auto* pbm = named(new TActivityBar(p), "PB_M");
  pbm->setRange(0, 26);
  pbm->setVisible(false);
  meters->addWidget(pbm);
  meters->addStretch(1);
  return meters;
}

void buildStatusPage(QTabWidget* tabs) {
  QWidget* p = addPage(tabs, "TS_Anzeige", "  Anzeige  ");
  auto* grid = new QGridLayout(p);
  grid->addWidget(ioGroup(p, "GB_IN", "Eingänge", "LED_I", "LI"), 0, 0, 2, 1);
  grid->addWidget(ioGroup(p, "GB_Out", "Ausgänge", "LED_O", "Lo"), 0, 1, 2, 1);
  p->findChild<QWidget*>("LED_O10")->setVisible(false);
  p->findChild<QWidget*>("Lo10")->setVisible(false);
  grid->addWidget(statusGroup(p), 0, 2, 2, 1);
  grid->addLayout(meterColumn(p), 0, 3, 2, 1);
  grid->setColumnStretch(2, 1);
}

// The buttons beside a parameter list: edit the row, read or write the whole list.
std::pair<QVBoxLayout*, QGroupBox*> editGroup(QWidget* p, const char* groupName, const char* editName,
                                              const char* readName, const char* writeName) {
  auto* box = new QVBoxLayout;
  auto* g = group(p, groupName, "  Parameterliste  ");
  auto* gl = new QVBoxLayout(g);
  gl->addWidget(button(g, editName, "Editieren"));
  box->addWidget(g);
  auto* on = group(p, std::string(groupName) == "GB_Liste" ? "GB_Online" : QString(groupName) + "_Online", "  Umrichter  ");
  auto* ol = new QVBoxLayout(on);
  ol->addWidget(button(on, readName, "Alle lesen"));
  ol->addWidget(button(on, writeName, "Alle schreiben"));
  box->addWidget(on);
  box->addStretch(1);
  return {box, g};
}

void buildParamPage(QTabWidget* tabs) {
  QWidget* p = addPage(tabs, "TS_Para", "  Parameter  ");
  auto* h = new QHBoxLayout(p);
  h->addWidget(listView(p, "LV", {"PNum", "Parameter", "Wert"}, {65, 340, 440}), 1);
  auto [box, g] = editGroup(p, "GB_Liste", "Butt_EditPara", "BB_Readall", "BB_Writeall");
  auto* gl = static_cast<QVBoxLayout*>(g->layout());
  gl->insertWidget(0, button(g, "Butt_Alle", "Alle"));
  g->setMinimumWidth(220);
  auto* speed = named(new QLineEdit(g), "E_MSpeed");
  speed->setReadOnly(true);
  speed->setVisible(false);
  gl->addWidget(speed);
  auto* motName = label(g, "L_Mot_Name");
  motName->setStyleSheet("color: grey;");
  motName->setVisible(false);
  gl->addWidget(motName);
  // The info text belongs to a set: without one there is nothing to describe.
  gl->addWidget(button(g, "Butt_Info", "Datensatz Info"));
  p->findChild<QWidget*>("Butt_Info")->setEnabled(false);
  auto* motor = button(g, "Butt_motor", "Motordaten importieren");
  motor->setVisible(false);
  gl->addWidget(motor);
  h->addLayout(box);
}

// The indexed list and the hydraulic set: a list with an index column and its buttons.
void buildIndexedPages(QTabWidget* tabs) {
  for (const auto& [pageName, caption, lvName, groupName, editName, readName, writeName] :
       {std::tuple{"TS_SBU", "Index", "LV_SBU", "GB_SBU", "Butt_EditSBU", "BB_Readall_sbu", "BB_Writeall_Sbu"},
        std::tuple{"TS_Hydr", "Hydraulik", "LV_Hydr", "GB_Hydr", "Butt_EditHydr", "BB_Readall_hydr", "BB_Writeall_Hydr"}}) {
    QWidget* p = addPage(tabs, pageName, caption);
    auto* h = new QHBoxLayout(p);
    h->addWidget(listView(p, lvName, {"PNum", "Idx", "Parameter", "Wert"}, {65, 36, 323, 440}), 1);
    h->addLayout(editGroup(p, groupName, editName, readName, writeName).first);
  }
}

QGroupBox* operatingDataGroup(QWidget* p) {
  auto* gb = group(p, "GB_Betr", " Betriebsdaten");
  auto* bl = new QGridLayout(gb);
  bl->addWidget(button(gb, "B_Betrieb", "Betriebsdaten auslesen"), 0, 0, 1, 3);
  static const char* const edits[6] = {"E_Betr", "E_Motor", "E_Energie", "E_Netz", "E_Temp", "E_Spann"};
  static const char* const units[6] = {"h", "h", "kWh", "", "", ""};
  for (int k = 0; k < 6; ++k) {
    bl->addWidget(label(gb, QString("L2%1").arg(k + 1)), k + 1, 0);
    auto* e = named(new QLineEdit(gb), edits[k]);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    bl->addWidget(e, k + 1, 1);
    bl->addWidget(new QLabel(units[k], gb), k + 1, 2);
  }
  bl->setRowStretch(7, 1);
  return gb;
}

QGroupBox* faultLogGroup(QWidget* p) {
  auto* gf = group(p, "GB_Fehler", " Fehlerspeicher");
  auto* fl = new QGridLayout(gf);
  fl->addWidget(button(gf, "B_Fehler", "Fehlerspeicher auslesen"), 0, 0, 1, 4);
  // The lists carry their own headers, so each caption stands over its column.
  fl->addWidget(label(gf, "L11"), 1, 0, 1, 4);
  fl->addWidget(fittedColumns(listView(gf, "LV_ERR1", {"Nr.", "Fehlercode", "Wert", "Zeit"}, {})), 2, 0, 1, 4);
  fl->addWidget(label(gf, "L12"), 3, 0, 1, 4);
  fl->addWidget(fittedColumns(listView(gf, "LV_Err2", {"Nr.", "Fehlercode", "Zeit"}, {})), 4, 0, 1, 4);
  return gf;
}

// Operating data, fault logs and type data of the drive.
void buildDriveInfoPage(QTabWidget* tabs) {
  QWidget* p = addPage(tabs, "TS_Betrieb", " Betriebsdaten und Fehlerspeicher");
  auto* grid = new QGridLayout(p);
  grid->addWidget(operatingDataGroup(p), 0, 0);
  grid->addWidget(faultLogGroup(p), 0, 1, 2, 1);
  auto* gt = group(p, "GB_Typ", "Typdaten");
  auto* tl = new QVBoxLayout(gt);
  tl->addWidget(button(gt, "BB_Typ", "Typdaten auslesen"));
  tl->addWidget(fittedColumns(listView(gt, "LV1", {"PNum", "Parameter", "Wert"}, {})));
  grid->addWidget(gt, 0, 2, 2, 1);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 1);
}

TNumIO* numField(QWidget* parent, const char* name, double lo, double hi, double init) {
  auto* n = named(new TNumIO(parent), name);
  n->RangeLow = lo;
  n->RangeHigh = hi;
  n->setValue(init);
  return n;
}

// The telegram to send: its kind, parameter, index and (for a write) value.
QGroupBox* sendGroup(QWidget* p) {
  auto* gs = group(p, "GB_senden", "Senden");
  auto* sl = new QGridLayout(gs);
  auto* pkw = named(new QComboBox(gs), "CB_PKW");
  pkw->addItems({"Parameter lesen", "Parameter schreiben OHNE speichern",
                 "Parameter schreiben MIT speichern", "Text lesen/schreiben"});
  sl->addWidget(pkw, 0, 0, 1, 2);
  sl->addWidget(label(gs, "L1", "Parameter"), 1, 0);
  sl->addWidget(numField(gs, "NIO_Para", 1, 4095, 1), 1, 1);
  sl->addWidget(label(gs, "L2", "Index"), 2, 0);
  sl->addWidget(numField(gs, "NIO_Index", -2147483648.0, 255, 0), 2, 1);
  auto* l3 = label(gs, "L3", "Wert");
  auto* wert = numField(gs, "NIO_Wert", -2147483648.0, 2147483647.0, 0);
  l3->setVisible(false);
  wert->setVisible(false);
  sl->addWidget(l3, 3, 0);
  sl->addWidget(wert, 3, 1);
  sl->addWidget(button(gs, "BB_Send", "Senden"), 4, 0, 1, 2);
  sl->addWidget(label(gs, "L42", "-"), 5, 0, 1, 2);
  sl->setRowStretch(6, 1);
  return gs;
}

// The answer: parameter, index, value or text, and the result.
QGroupBox* receiveGroup(QWidget* p) {
  auto* ge = group(p, "GB_Empfang", "Empfangen");
  auto* el = new QGridLayout(ge);
  el->addWidget(label(ge, "L1_1", "Parameter"), 0, 0);
  el->addWidget(numField(ge, "NIO_PE", -2147483648.0, 2147483647.0, 0), 0, 1);
  el->addWidget(label(ge, "L2_1", "Index"), 1, 0);
  el->addWidget(numField(ge, "NIO_IE", -2147483648.0, 2147483647.0, 0), 1, 1);
  el->addWidget(label(ge, "L3_1", "Wert"), 2, 0);
  el->addWidget(numField(ge, "NIO_WE", -2147483648.0, 2147483647.0, 0), 2, 1);
  // A field, not a label: a long answer scrolls within it instead of widening the window.
  auto* text = named(new QLineEdit(ge), "Lab_text");
  text->setReadOnly(true);
  text->setVisible(false);
  el->addWidget(text, 3, 1);
  el->addWidget(label(ge, "Lab_res", "--"), 4, 0, 1, 2);
  el->setRowStretch(5, 1);
  return ge;
}

void buildSinglePage(QTabWidget* tabs) {
  QWidget* p = addPage(tabs, "TS_Single", "Einzelparameter");
  auto* h = new QHBoxLayout(p);
  h->addWidget(sendGroup(p));
  h->addWidget(receiveGroup(p));
  h->addStretch(1);
}

// A read-out that keeps its room while hidden, so nothing moves when it appears.
void keepRoomWhenHidden(QLabel* val) {
  QSizePolicy keep = val->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  val->setSizePolicy(keep);
  val->setVisible(false);
}

// Four channels: check box, signal combo, read-out and colour swatch each.
QGroupBox* channelGroup(QWidget* host, const char* name, const QString& title, const char* check,
                        const char* combo, const char* value, const QStringList& swatches, const char* skal,
                        const char* active) {
  auto* g = group(host, name, title);
  auto* gl = new QGridLayout(g);
  gl->setVerticalSpacing(1);
  gl->setHorizontalSpacing(3);
  gl->setContentsMargins(4, 2, 4, 2);
  // The caption above the check boxes reaches over the signal column, so the narrow check
  // box column is not widened to the caption's length.
  gl->addWidget(label(g, active, "aktiv"), 0, 0, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
  for (int k = 1; k <= 4; ++k) {
    gl->addWidget(named(new QCheckBox(g), QString("%1%2").arg(check).arg(k)), k, 0);
    auto* cb = named(new QComboBox(g), QString("%1%2").arg(combo).arg(k));
    // As wide as the longest signal name of the list it holds (it is refilled on a model
    // or language change).
    cb->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    gl->addWidget(cb, k, 1);
    auto* val = label(g, QString("%1%2").arg(value).arg(k));
    // Room for the longest read-out: a scaled value, or ON / OFF for a bit.
    val->setMinimumWidth(val->fontMetrics().horizontalAdvance(skal ? "-0000.00" : "OFF") + 4);
    keepRoomWhenHidden(val);
    gl->addWidget(val, k, 2);
    gl->addWidget(swatch(g, swatches[k - 1]), k, 3);
  }
  if (skal) gl->addWidget(button(g, skal, "Skalierung"), 0, 1, 1, 3, Qt::AlignRight);
  return g;
}

// A loaded file's eight channels, shown over the channel groups in file mode.
QGroupBox* fileGroup(QWidget* host) {
  auto* gf = group(host, "GB_File", "Datei-Information");
  gf->setAutoFillBackground(true);
  auto* fl = new QGridLayout(gf);
  fl->setVerticalSpacing(1);
  // Each channel's row reads swatch, check box, name, read-out; the read-out keeps its room
  // while hidden, so no swatch moves over to the other column's channel.
  for (int k = 0; k < 8; ++k) {
    const int row = k % 4, col = (k / 4) * 5;
    fl->addWidget(swatch(gf, kChannelSwatches[k + 1][1]), row, col);
    fl->addWidget(named(new QCheckBox(gf), QString("CBAA%1").arg(k + 1)), row, col + 1);
    auto* e = named(new QLineEdit(gf), QString("E_%1").arg(k + 1));
    e->setReadOnly(true);
    fl->addWidget(e, row, col + 2);
    auto* val = label(gf, k < 4 ? QString("LAA%1").arg(k + 1) : QString("LAD%1").arg(k - 3));
    val->setMinimumWidth(70);
    keepRoomWhenHidden(val);
    fl->addWidget(val, row, col + 3);
  }
  fl->setColumnMinimumWidth(4, 12);
  auto* fb = new QVBoxLayout;
  fb->addWidget(button(gf, "BB_SkalD", "Skalierung"));
  fb->addWidget(button(gf, "BB_New", "Neue Messung"));
  fl->addLayout(fb, 0, 10, 4, 1);
  gf->setVisible(false);
  return gf;
}

QWidget* channelHost(QWidget* top) {
  auto* host = new QWidget(top);
  auto* hg = new QGridLayout(host);
  hg->setContentsMargins(0, 0, 0, 0);
  hg->setHorizontalSpacing(2);
  hg->addWidget(channelGroup(host, "GB_Ana", "Analogkanäle", "CBA", "CB_A", "LA",
                             {"lab_ma1", "lab_ma2", "lab_ma3", "lab_ma4"}, "BB_Skal", "L_activ"), 0, 0);
  hg->addWidget(channelGroup(host, "GB_Dig", "Digitalkanäle", "CBD", "CB_D", "LD",
                             {"Lab_Md1", "lab_md2", "lab_md3", "Lab_md4"}, nullptr, "L_activD"), 0, 1);
  auto* gf = fileGroup(host);
  hg->addWidget(gf, 0, 0, 1, 2);
  gf->raise();
  return host;
}

// Load, save, start the recording, and the drive model the channels belong to.
QVBoxLayout* recordButtons(QWidget* top) {
  auto* btns = new QVBoxLayout;
  btns->addWidget(button(top, "BB_Load", "Laden"));
  btns->addWidget(button(top, "BB_Save", "Speichern"));
  top->findChild<QWidget*>("BB_Save")->setEnabled(false);
  auto* mess = button(top, "BB_Mess", "Messung starten");
  mess->setCheckable(true);
  mess->setEnabled(false);
  btns->addWidget(mess);
  btns->addWidget(button(top, "BB_RX_PNV", "RX745"));
  return btns;
}

// What the mouse does on the chart, the time-cursor distance and "Zoom all".
QGroupBox* mouseGroup(QWidget* top) {
  auto* gm = group(top, "GB_Maus", "Maus");
  auto* ml = new QGridLayout(gm);
  ml->setVerticalSpacing(1);
  ml->setHorizontalSpacing(3);
  ml->setContentsMargins(4, 2, 4, 2);
  const char* radios[5][2] = {{"RBPAN", "Schieben"}, {"RBMessung", "Messung"}, {"RBZoomWindPos", "Zoom Fenster"},
                              {"RBZoom", "Zoom"}, {"RBZoomPanOff", "Standard"}};
  for (int k = 0; k < 5; ++k) ml->addWidget(named(new QRadioButton(radios[k][1], gm), radios[k][0]), k, 0);
  gm->findChild<QRadioButton*>("RBZoomPanOff")->setChecked(true);
  auto* dt1 = label(gm, "L_dt1", "dt:");
  auto* dt = label(gm, "L_dt");
  dt1->setVisible(false);
  dt->setVisible(false);
  ml->addWidget(dt1, 0, 1);
  ml->addWidget(dt, 1, 1);
  ml->addWidget(button(gm, "BB_Norm", "Zoom all"), 4, 1);
  return gm;
}

QGroupBox* gridGroup(QWidget* top) {
  auto* gr = group(top, "GB_Raster", "Raster");
  auto* rl = new QVBoxLayout(gr);
  rl->setSpacing(1);
  rl->setContentsMargins(4, 2, 4, 2);
  auto* none = named(new QRadioButton("Kein", gr), "RB_No_Raster");
  none->setChecked(true);
  rl->addWidget(none);
  for (int k = 1; k <= 4; ++k) {
    auto* r = named(new QRadioButton(QString("Y%1").arg(k), gr), QString("RB_Raster%1").arg(k));
    r->setEnabled(false);
    rl->addWidget(r);
  }
  return gr;
}

// The controls LAYOUT places that take the focus by Tab, in reading order: a box's items in
// turn, a grid's by row, then column; a widget's own layout is walked where it stands.
void layoutOrder(QLayout* layout, std::vector<QWidget*>& out) {
  if (!layout) return;
  std::vector<std::pair<std::pair<int, int>, QLayoutItem*>> items;
  auto* grid = qobject_cast<QGridLayout*>(layout);
  for (int i = 0; i < layout->count(); ++i) {
    int row = 0, column = i, rs = 0, cs = 0;
    if (grid) grid->getItemPosition(i, &row, &column, &rs, &cs);
    items.push_back({{row, column}, layout->itemAt(i)});
  }
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [at, item] : items) {
    if (QLayout* inner = item->layout()) {
      layoutOrder(inner, out);
    } else if (QWidget* w = item->widget()) {
      if (w->focusPolicy() & Qt::TabFocus) out.push_back(w);
      if (w->layout()) layoutOrder(w->layout(), out);
      else if (auto* split = qobject_cast<QSplitter*>(w))
        for (int k = 0; k < split->count(); ++k) {
          QWidget* part = split->widget(k);
          if (part->focusPolicy() & Qt::TabFocus) out.push_back(part);
          layoutOrder(part->layout(), out);
        }
    }
  }
}

// The measurement page's controls above the chart.
QFrame* measureControls(QWidget* p) {
  auto* top = named(new QFrame(p), "sPanel3");
  top->setFixedHeight(145);
  auto* th = new QHBoxLayout(top);
  th->setContentsMargins(0, 0, 0, 0);
  th->setSpacing(2);
  th->addWidget(channelHost(top));
  th->addLayout(recordButtons(top));
  th->addWidget(mouseGroup(top));
  th->addWidget(gridGroup(top));
  th->addStretch(1);
  return top;
}

// The chart beside the digital tracks' labels. Layer 1 uses the chart's own scales; layers
// 2 to 10 get scales of their own.
QSplitter* chartSplitter(QWidget* p, QCustomPlot*& c1, std::array<QCPAxis*, 11>& layerX,
                         std::array<QCPAxis*, 11>& layerY) {
  auto* split = named(new QSplitter(Qt::Horizontal, p), "sSplitter1");
  c1 = named(new QCustomPlot(split), "c1");
  c1->setMinimumHeight(200);
  auto* tracks = named(new QFrame(split), "sPanel4");
  tracks->setFixedWidth(18);
  for (int k = 1; k <= 4; ++k) {
    auto* l = label(tracks, QString("L_D%1").arg(k), QString("D%1").arg(k));
    l->setVisible(false);
  }
  split->setCollapsible(0, false);
  layerX[1] = c1->xAxis;
  layerY[1] = c1->yAxis;
  c1->xAxis->setLabel("t[s]");
  c1->xAxis->setRange(0, 10);
  c1->yAxis->setRange(0, 1000);
  QCPAxisRect* rect = c1->axisRect();
  for (size_t k = 2; k <= 10; ++k) {
    layerX[k] = rect->addAxis(QCPAxis::atBottom);
    layerX[k]->setRange(0, 10);
    // Layers 1 and 2 scale on the left, 3 and 4 on the right; the rest stay hidden.
    if (k == 3) layerY[k] = c1->yAxis2;
    else layerY[k] = rect->addAxis(k == 4 ? QCPAxis::atRight : QCPAxis::atLeft);
    layerY[k]->setRange(0, 1000);
    layerY[k]->setVisible(k <= 4);
  }
  c1->yAxis2->setVisible(true);
  return split;
}

// Eight bits of one byte, bit 7 at the top: LEDs in column COL, labels beside them.
void bitColumn(QGroupBox* g, QGridLayout* gl, int col, const char* ledPrefix, const char* labelPrefix, int block) {
  for (int b = 7; b >= 0; --b) {
    const int row = 7 - b;
    gl->addWidget(led(g, QString("%1%2%3").arg(ledPrefix).arg(block).arg(b)), row, col);
    gl->addWidget(label(g, QString("%1%2%3").arg(labelPrefix).arg(block).arg(b)), row, col + 1);
  }
}

QLineEdit* byteField(QWidget* parent, const char* name) {
  auto* e = named(new QLineEdit("0", parent), name);
  e->setReadOnly(true);
  e->setMaximumWidth(60);
  return e;
}

QGroupBox* dcpCommandGroup(QWidget* p) {
  auto* gc = group(p, "GB_DCP_Command", "DCP-Command [P19-73]");
  auto* cl = new QGridLayout(gc);
  bitColumn(gc, cl, 0, "LED_DCP_C", "L_DI", 3);
  bitColumn(gc, cl, 2, "LED_DCP_C", "L_DI", 0);
  auto* db = new QGridLayout;
  auto* db1 = byteField(gc, "DCP_DB1");
  auto* db2 = byteField(gc, "DCP_DB2");
  withBoundLabel(db, 0, 0, db1, "Datenbyte 1");
  withBoundLabel(db, 1, 0, db2, "Datenbyte 2");
  db->addWidget(label(gc, "L_DCP_Weg", "Weg"), 2, 0);
  auto* way = named(new TRasterLab(gc), "RL_Weg");
  db->addWidget(way, 2, 1);
  way->setText("-----");
  db->setRowStretch(3, 1);
  cl->addLayout(db, 0, 4, 8, 1);
  return gc;
}

QGroupBox* dcpStatusGroup(QWidget* p) {
  auto* gs = group(p, "GB_DCP_Stat", "DCP-Status [P19-74]");
  auto* sl = new QGridLayout(gs);
  bitColumn(gs, sl, 0, "LED_DCP_S", "L_DS", 3);
  bitColumn(gs, sl, 2, "LED_DCP_S", "L_DS", 2);
  bitColumn(gs, sl, 4, "LED_DCP_S", "L_DS", 1);
  auto* bl = new QGridLayout;
  withBoundLabel(bl, 0, 0, byteField(gs, "DCP_Stat_B0"), "Statusbyte 0");
  bl->setRowStretch(1, 1);
  sl->addLayout(bl, 0, 6, 8, 1);
  return gs;
}

void buildDcpPage(QTabWidget* tabs) {
  QWidget* p = addPage(tabs, "TS_DCP", "DCP");
  auto* grid = new QGridLayout(p);
  auto* top = new QHBoxLayout;
  top->addWidget(button(p, "B_DCP_Abfrage", "Start"));
  auto* pb = named(new TActivityBar(p), "PB_DCP");
  pb->setRange(0, 26);
  pb->setVisible(false);
  top->addWidget(pb);
  top->addStretch(1);
  grid->addLayout(top, 0, 0, 1, 2);
  grid->addWidget(dcpCommandGroup(p), 1, 0);
  grid->addWidget(dcpStatusGroup(p), 1, 1);
  grid->setRowStretch(2, 1);
}

// Shown over the pages while a transfer runs.
void buildProgressPanel(QWidget* central) {
  auto* panel = named(new QFrame(central), "P_Balken");
  panel->setFrameShape(QFrame::Panel);
  panel->setAutoFillBackground(true);
  auto* pl = new QVBoxLayout(panel);
  pl->addWidget(label(panel, "L30"));
  auto* pbar = named(new QProgressBar(panel), "PB");
  pbar->setRange(0, 100);
  pl->addWidget(pbar);
  panel->resize(500, 70);
  panel->setVisible(false);
}

}  // namespace

void TForm1::BuildUi() {
  setObjectName("Form1");
  resize(kDesignSize);
  buildToolBar(this, kStandardIconProperty);
  QWidget* central = buildScrolledCentre(this);
  auto* cv = new QVBoxLayout(central);
  cv->setContentsMargins(2, 2, 2, 2);
  auto* tabs = named(new QTabWidget(central), "Aktuell");
  cv->addWidget(tabs);

  buildStatusPage(tabs);
  buildParamPage(tabs);
  buildIndexedPages(tabs);
  buildDriveInfoPage(tabs);
  buildSinglePage(tabs);
  QWidget* measure = addPage(tabs, "TS_Graf", "Messung");
  auto* v = new QVBoxLayout(measure);
  v->setContentsMargins(2, 2, 2, 2);
  v->addWidget(measureControls(measure));
  v->addWidget(chartSplitter(measure, c1, LayerX, LayerY), 1);
  buildDcpPage(tabs);
  // The colour swatches are reached by the keyboard too (Space or Return chooses a colour).
  for (QLabel* l : measure->findChildren<QLabel*>())
    if (l->cursor().shape() == Qt::PointingHandCursor) l->setFocusPolicy(Qt::StrongFocus);
  // Tab walks each page as it reads: in the order its layouts place the controls.
  for (int i = 0; i < tabs->count(); ++i) {
    std::vector<QWidget*> order;
    layoutOrder(tabs->widget(i)->layout(), order);
    for (size_t k = 1; k < order.size(); ++k) QWidget::setTabOrder(order[k - 1], order[k]);
  }

  buildProgressPanel(central);
  auto* devList = named(new QListWidget(central), "DevListBox");
  devList->setVisible(false);
}

}  // namespace vesk
