// The main window's drive operations: write all, read all, the drive-information readers,
// the status monitor and the DCP page: they start the operation and paint what it read.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

#include "app/main_window.h"
#include "app/wait_discipline.h"
#include "drive/session.h"
#include "link/exchange.h"
#include "model/global.h"
#include "model/language.h"
#include "drive/transfer.h"
#include "platform/widgets.h"

namespace vesk {

void TForm1::ConnectOperations() {
  DriveView& h = session_.view;
  h.setUiEnabled = [this](bool on) { SetUiEnabled(on); };
  h.setStatusText = [this](int n) { w<QLabel>("L30")->setText(QString::fromStdString(Texts(n))); };
  h.setProgressMax = [this](int max) {
    ShowTransferBar();
    w<QProgressBar>("PB")->setMaximum(std::max(max, 1));
  };
  h.setMarquee = [this](bool on) {
    ShowTransferBar();
    auto* pb = w<QProgressBar>("PB");
    if (on) {
      progressMaxBeforeMarquee_ = pb->maximum();
      pb->setRange(0, 0);
    } else {
      pb->setRange(0, progressMaxBeforeMarquee_);
    }
  };
  h.message = [this](const std::string& text, TMsgDlgType type, unsigned buttons) {
    return MessageDialog(text, type, buttons);
  };
  h.plainMessage = [this](const std::string& text) { MessageDialog(text, mtInformation, mbOKOnly); };
  h.hourglass = [](bool on) {
    if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
  };
  h.askSaveIfModified = [this] { return AskSaveIfModified(); };
  h.newSet = [this] { SB_NewClick(); };
  h.showReadSet = [this] {
    w<QTabWidget>("Aktuell")->setCurrentWidget(page("TS_Para"));
    ShowListMode();
    UpdateToolbar();
    setPageTabVisible("TS_Para", true);
    FillParamList(true);
    if (ParamSet.ListHasRows) w<QTreeWidget>("LV")->setFocus();
  };
  h.showRawList = [this] {
    std::vector<std::pair<int32_t, int32_t>> rows;
    for (const TValueEntry& e : ParamSet.ValueList)
      if (e.Number != 0) rows.emplace_back(e.Number, e.Value);
    auto* lv = w<QTreeWidget>("LV");
    lv->setUpdatesEnabled(false);
    FillValueListRows(rows);
    lv->setUpdatesEnabled(true);
    w<QTabWidget>("Aktuell")->setCurrentWidget(page("TS_Para"));
    w<QWidget>("GB_Liste")->setVisible(false);
    UpdateToolbar();
    setPageTabVisible("TS_Para", true);
    w<QWidget>("P_Balken")->setVisible(false);
  };
  h.showTypeData = [this] { ShowTypeData(); };
  h.showFaultLogs = [this] { ShowFaultLogs(); };
  h.showOperatingData = [this] { ShowOperatingData(); };

  for (const char* name : {"BB_Writeall", "BB_Writeall_Sbu", "BB_Writeall_Hydr"})
    connect(w<QPushButton>(name), &QPushButton::clicked, this, &TForm1::BB_WriteallClick);
  for (const char* name : {"BB_Readall", "BB_Readall_sbu", "BB_Readall_hydr"})
    connect(w<QPushButton>(name), &QPushButton::clicked, this, &TForm1::BB_ReadallClick);
  connect(w<QPushButton>("BB_Typ"), &QPushButton::clicked, this, &TForm1::BB_TypClick);
  connect(w<QPushButton>("B_Fehler"), &QPushButton::clicked, this, &TForm1::B_FehlerClick);
  connect(w<QPushButton>("B_Betrieb"), &QPushButton::clicked, this, &TForm1::B_BetriebClick);
  connect(w<QPushButton>("B_Abfrage"), &QPushButton::clicked, this, &TForm1::B_AbfrageClick);
  connect(w<QPushButton>("B_DCP_Abfrage"), &QPushButton::clicked, this, &TForm1::B_DCP_AbfrageClick);
  connect(w<QTabWidget>("Aktuell"), &QTabWidget::currentChanged, this, &TForm1::AktuellChange);
}

void TForm1::OperationsEnded() {
  if (!pendingClose_) return SayAdapterNotes();
  pendingClose_ = false;
  // The close the user asked for goes on now, with the save question as always.
  QTimer::singleShot(0, this, &QWidget::close);
}

bool TForm1::MayActDuringOperation(QWidget* widget) const {
  const auto within = [widget](const QWidget* owner) { return owner && (owner == widget || owner->isAncestorOf(widget)); };
  if (within(w<QWidget>("SB_Ende"))) return true;  // the window's close
  if (session_.Link.MessungAktiv) {
    // The recording leaves its page usable: the start/stop button, the chart (with its splitter)
    // and its mouse modes, zoom all and grid, and the save of the samples so far. Whatever else
    // on the page may not act is disabled (the channel groups, load, new view), and so are the
    // other tabs.
    for (const char* name : {"BB_Mess", "BB_Save", "GB_Maus", "GB_Raster", "sSplitter1"})
      if (within(w<QWidget>(name))) return true;
    return within(w<QTabWidget>("Aktuell")->tabBar());
  }
  if (session_.operation.transferRunning()) return false;
  // Pages may change while a poll runs (the status monitor stops, the DCP query goes on), and
  // the polls' buttons stop them or start the status monitor inside a DCP query.
  return within(w<QTabWidget>("Aktuell")->tabBar()) || within(w<QWidget>("B_Abfrage")) ||
         within(w<QWidget>("B_DCP_Abfrage"));
}

void TForm1::BB_WriteallClick() { session_.WriteAll(ParamSet, Descriptions); }
void TForm1::BB_ReadallClick() { session_.ReadAll(ParamSet, Descriptions); }
void TForm1::BB_TypClick() { session_.ReadTypeData(); }
void TForm1::B_FehlerClick() { session_.ReadFaultLogs(); }
void TForm1::B_BetriebClick() { session_.ReadOperatingData(); }

// --- Status monitor ---

void TForm1::ShowPollRunning(const char* buttonName, const char* barName, bool running) {
  w<QPushButton>(buttonName)->setText(QString::fromStdString(Texts(running ? 42 : 41)));
  w<QWidget>(barName)->setVisible(running);
}

void TForm1::B_AbfrageClick() {
  if (session_.TogglePoll(session_.Link.Polling, [this](bool start) { ShowPollRunning("B_Abfrage", "PB_M", start); })) StatusPoll();
}

void TForm1::AktuellChange() {
  session_.Link.Polling = false;
  w<QPushButton>("B_Abfrage")->setText(QString::fromStdString(Texts(41)));
}

void TForm1::StatusPoll() {
  auto* ma = w<TMeter>("Meter_A");
  auto* m2 = w<TMeter>("Meter_2");
  const auto led = [this](TLed* l, bool on) { l->setPicture(on ? LedOn : LedOff); };
  StatusMonitorView view;
  view.identified = [this](bool hydraulic) { ApplyIoLabels(hydraulic); };
  view.scaled = [ma, m2](const StatusScales& scales) {
    if (scales.read >= 1) {
      ma->setMeterMaxValue(scales.currentMax);
      ma->MeterDecPlaces = scales.currentPlaces;
    }
    if (scales.read >= 2) {
      // The meter holds the low threshold below the high one: with the high one still at its
      // old value the rated current would be cut to it. So the band opens first, then closes.
      ma->setThresholdLow(ma->MeterMinValue());
      ma->setThresholdHigh(ma->MeterMaxValue());
      ma->setThresholdLow(scales.ratedCurrent);
    }
    if (scales.read >= 3) ma->setThresholdHigh(scales.overloadCurrent);
    if (scales.read < 4) return;
    m2->setThresholdHigh(scales.speedLimit);
    m2->setThresholdLow(-scales.speedLimit);
    // The range follows what the meter holds: it grows by a tenth per start until it covers the speed.
    m2->setMeterMaxValue(1.1 * m2->ThresholdHigh());
    m2->setMeterMinValue(-1.1 * m2->ThresholdHigh());
  };
  view.shown = [&](const StatusSnapshot& snap) {
    switch (snap.step) {
      case StatusSnapshot::Inputs: for (int b = 0; b < 8; ++b) led(InputLeds[b], snap.inputs[b]); break;
      case StatusSnapshot::Outputs: for (int b = 0; b < 8; ++b) led(OutputLeds[b], snap.outputs[b]); break;
      case StatusSnapshot::MoreIo:
        led(InputLeds[9], snap.inputs[9]);
        led(InputLeds[8], snap.inputs[8]);
        led(OutputLeds[8], snap.outputs[8]);
        break;
      case StatusSnapshot::Current: ma->setValue(snap.current); break;
      case StatusSnapshot::Speed: m2->setValue(snap.speed); break;
      case StatusSnapshot::StatusWord:
        for (int b = 0; b < 32; ++b) led(StatusBitLeds[b], snap.statusBits[b]);
        for (int k = 0; k < 7; ++k) led(StateLeds[k], snap.states[k]);
        break;
    }
  };
  view.ended = [&](bool failed) {
    ma->setValue(0);
    m2->setValue(0);
    for (auto* table : {InputLeds.data(), OutputLeds.data()})
      for (int k = 0; k < 10; ++k) table[k]->setPicture(LedOff);
    for (TLed* l : StatusBitLeds) l->setPicture(LedOff);
    for (TLed* l : StateLeds) l->setPicture(LedOff);
    w<QWidget>("PB_M")->setVisible(false);
    if (failed) w<QPushButton>("B_Abfrage")->setText(QString::fromStdString(Texts(41)));
  };
  session_.RunStatusMonitor(!w<QWidget>("GB_Status")->isHidden(), view);
}

// --- DCP page ---

void TForm1::B_DCP_AbfrageClick() {
  if (session_.TogglePoll(session_.Link.DcpPolling, [this](bool start) { ShowPollRunning("B_DCP_Abfrage", "PB_DCP", start); }))
    RunDcpQuery();
}

void TForm1::RunDcpQuery() {
  const auto led = [this](TLed* l, bool on) { l->setPicture(on ? LedOn : LedOff); };
  LiveText db1Field(session_.clock(), w<QLineEdit>("DCP_DB1"));
  LiveText db2Field(session_.clock(), w<QLineEdit>("DCP_DB2"));
  LiveText distance(session_.clock(), w<QLabel>("RL_Weg"));
  LiveText statusByte(session_.clock(), w<QLineEdit>("DCP_Stat_B0"));
  PollView<DcpSnapshot> view;
  view.shown = [&](const DcpSnapshot& snap) {
    if (snap.step == DcpSnapshot::Commands) {
      for (int b = 0; b < 16; ++b) led(DcpCmdLeds[b], snap.commands[b]);
      db1Field.set(QString::number(snap.db1));
      db2Field.set(QString::number(snap.db2));
      distance.set(QString::number(snap.distance));
    } else {
      for (int b = 0; b < 24; ++b) led(DcpStatLeds[b], snap.status[b]);
      statusByte.set(QString::number(snap.statusByte));
    }
  };
  view.ended = [&](bool failed) {
    for (auto* field : {&db1Field, &db2Field, &statusByte}) field->flush();
    distance.flush();
    for (TLed* l : DcpStatLeds) l->setPicture(LedOff);
    for (TLed* l : DcpCmdLeds) l->setPicture(LedOff);
    w<QWidget>("PB_DCP")->setVisible(false);
    if (!failed) return;
    distance.set("-----");
    distance.flush();
    w<QPushButton>("B_DCP_Abfrage")->setText(QString::fromStdString(Texts(41)));
  };
  session_.RunDcpQuery(view);
}

}  // namespace vesk
