// The main window's measurement page: channel selection, the recorder's start and stop, the
// chart's redraw and mouse modes, the time cursor, colours, measurement files and scaling.
// The work itself is done by the plain routines in monitor/ and, for the recording, by the drive
// session's Recording; the handlers start it and paint what it hands back.
#include <QApplication>
#include <QProgressDialog>
#include <filesystem>
#include <map>
#include <optional>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <qcustomplot.h>

#include "app/main_window.h"
#include "base/memory.h"
#include "base/paths.h"
#include "app/windows.h"
#include "link/clock.h"
#include "link/exchange.h"
#include "link/telegram.h"
#include "base/conv.h"
#include "model/global.h"
#include "model/language.h"
#include "model/texts.h"
#include "model/text_file.h"
#include "monitor/channels.h"
#include "monitor/chart_data.h"
#include "app/measure_chart.h"
#include "monitor/mes_file.h"
#include "frame_dialogs/skal.h"

namespace vesk {

namespace {

const QColor kLime(0x00, 0xFF, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);


QString qs(const std::string& s) { return QString::fromStdString(s); }

// Files from this size on show a progress bar while they load (about 200 000 samples).
constexpr uintmax_t kLongMesFile = 4u << 20;

// The measurement files' filter, named in the window's language.
std::string mesFilter() { return Texts(kTextMesFile) + "  (*.MES)|*.MES"; }

QColor channelColour(size_t k) { return ColourFromRef(CfgRec.CH[k].Farbe); }

void setFontColour(QLabel* l, const QColor& c) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
}

// Labels have no click of their own: a press on one counts as its click.
class ClickFilter : public QObject {
 public:
  ClickFilter(QObject* parent, std::function<void(QObject*)> onClick) : QObject(parent), onClick_(std::move(onClick)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
      onClick_(watched);
      return true;
    }
    // A label with the focus is clicked by Space or Return, as a button is.
    if (e->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        onClick_(watched);
        return true;
      }
    }
    // The focus shows as a thicker frame.
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)
      if (auto* l = qobject_cast<QLabel*>(watched)) l->setLineWidth(e->type() == QEvent::FocusIn ? 2 : 1);
    return QObject::eventFilter(watched, e);
  }

 private:
  std::function<void(QObject*)> onClick_;
};

// A live read-out stays readable while a recording disables its channel group: it is drawn in
// the ink of an enabled label, whatever palette the skin or a measure colour gives it.
class KeepInk : public QObject {
 public:
  using QObject::QObject;
  static void apply(QLabel* l) {
    QPalette p = l->palette();
    const QColor ink = p.color(QPalette::Active, QPalette::WindowText);
    if (p.color(QPalette::Disabled, QPalette::WindowText) == ink) return;
    p.setColor(QPalette::Disabled, QPalette::WindowText, ink);
    l->setPalette(p);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::EnabledChange) apply(static_cast<QLabel*>(watched));
    return false;
  }
};

}  // namespace

// The page's side of a recording: the live chart, the read-outs and the count, painted from
// the recording's snapshot. The read-outs and the count are shown with the chart's drawing (see
// LiveRedraw); the chart draws the traces from the sample list.
class TForm1::LivePainter {
 public:
  explicit LivePainter(TForm1& f)
      : f_(f), c_(*f.Chart), save_(f.w<QWidget>("BB_Save")), redraw_(f.session_.clock(), f.Chart->plot()) {}

  // Prepares the live chart: the digital base lines and track labels of the active digital
  // channels, each analog trace on its channel's layer, the time scales at 0..10 s.
  void setUp(const std::vector<double>& gaps) {
    c_.resetReadOut();
    // Each live analog trace is drawn on its channel's layer, against the scale shown beside
    // it; the digital traces share layer 9, whatever the last chart showed.
    for (size_t k = 1; k <= 4; ++k) c_.setLayerVisible(static_cast<int>(k), CfgRec.CH[k].Aktiv);
    c_.setLayerVisible(9, true);
    c_.setLayerRange(10, 0, 0, 10, 210);
    c_.setLayerRange(9, 0, 0, 10, 210);
    c_.setActiveLayer(10);
    for (size_t j = 1; j <= 4; ++j) {
      const bool active = CfgRec.CH[4 + j].Aktiv;
      if (active) c_.baseLine(DigitalTrackBase[j]);
      f_.DigTrackLabels[j - 1]->setVisible(active);
    }
    c_.setXRange(1, 0, 10);  // the other time scales follow
    // The mouse reads times on a layer whose time scale is the shown one (layer 10 keeps
    // 0..10 s), so the cursor stands at the time under it however far the window has moved.
    c_.setActiveLayer(9);
    c_.drawFrom(&Samples.items(), &gaps);
    f_.PlaceTrackLabels();
    c_.show();
  }

  void paint(const RecordingSnapshot& s) {
    // The list holds data to save while the recording goes on.
    if (s.nodeCount > 0) save_->setEnabled(true);
    if (s.window != shown_.window) {
      c_.x(1)->setRange(s.window - 10, s.window);  // layer 9 follows
      redraw_.changed();
    }
    if (s.changes != shown_.changes) {
      // A trace the chart lost (zoom all rebuilt it) is made again.
      for (size_t k = 1; k <= 8; ++k)
        if (s.traced[k]) c_.addTrace(static_cast<int>(k), channelColour(k), CfgRec.CH[k].Bit);
      redraw_.changed();
    }
    if (showNotice(s)) redraw_.urgent();
    shown_.window = s.window;
    shown_.changes = s.changes;
    // On the serial line this is while the drive answers, and the line notes when the answer
    // came; the adapter's answer is timed when its report is handled, so none is drawn while
    // one is on its way.
    if (!s.answerAwaited && redraw_.due()) {
      flush(s);
      redraw_.draw();
    }
  }

  // The end of the recording: what its last pass found is shown (the redraw after it draws).
  void finish(const RecordingSnapshot& s) {
    showNotice(s);
    flush(s);
  }

  // The read-outs and the count as they stand. In measure mode the read-outs show the samples
  // under the cursor, and the live values wait until the mode is left.
  void flush(const RecordingSnapshot& s) {
    for (size_t k = 1; k <= 8; ++k) {
      if (c_.view().TimeCursorMode) {
        shown_.readouts[k] = "\n";  // no read-out: written anew once the mode is left
        continue;
      }
      if (s.readouts[k] == shown_.readouts[k]) continue;
      // A live value is no measured one: it loses the measure colours.
      if (k >= 5) f_.ValueLabels[k]->setPalette(QPalette());
      f_.ValueLabels[k]->setText(qs(s.readouts[k]));
      shown_.readouts[k] = s.readouts[k];
    }
    if (s.nodeCount >= 0) c_.setCaption(qs(Texts(307) + " " + std::to_string(s.nodeCount)));
  }

 private:
  // The notice of a drive that does not answer, or of memory running short; true when changed.
  bool showNotice(const RecordingSnapshot& s) {
    if (s.noAnswer == shown_.noAnswer && s.memoryLow == shown_.memoryLow) return false;
    c_.setNotice(!s.noAnswer.empty() ? qs(s.noAnswer).replace('\r', ' ').simplified()
                 : s.memoryLow      ? qs(Texts(546))
                                    : QString());
    shown_.noAnswer = s.noAnswer;
    shown_.memoryLow = s.memoryLow;
    return true;
  }

  TForm1& f_;
  MeasureChart& c_;
  QWidget* save_;
  LiveRedraw redraw_;
  RecordingSnapshot shown_;  // what was painted last
};

void TForm1::ConnectMeasure() {
  Chart = new MeasureChart(session_.clock(), c1, LayerX, LayerY, this);
  for (int k = 1; k <= 4; ++k) {
    connect(findChild<QCheckBox*>(QString("CBA%1").arg(k)), &QCheckBox::clicked, this, &TForm1::CBA_DClick);
    connect(findChild<QCheckBox*>(QString("CBD%1").arg(k)), &QCheckBox::clicked, this, &TForm1::CBA_DClick);
    // Only the user's choice counts: refilling the lists is no change of signal.
    connect(findChild<QComboBox*>(QString("CB_A%1").arg(k)), &QComboBox::activated, this,
            [this, k] { A_Edit_Change(k - 1); });
  }
  for (int k = 1; k <= 8; ++k)
    connect(findChild<QCheckBox*>(QString("CBAA%1").arg(k)), &QCheckBox::clicked, this, [this, k] { AnzeigeClick(k); });
  connect(w<QPushButton>("BB_Mess"), &QPushButton::clicked, this, &TForm1::BB_MessClick);
  connect(w<QPushButton>("BB_Norm"), &QPushButton::clicked, this, &TForm1::BB_NormClick);
  connect(w<QPushButton>("BB_New"), &QPushButton::clicked, this, &TForm1::BB_NewClick);
  connect(w<QPushButton>("BB_Skal"), &QPushButton::clicked, this, &TForm1::BB_SkalClick);
  connect(w<QPushButton>("BB_SkalD"), &QPushButton::clicked, this, &TForm1::BB_SkalDClick);
  connect(w<QPushButton>("BB_Save"), &QPushButton::clicked, this, &TForm1::BB_SaveClick);
  connect(w<QPushButton>("BB_Load"), &QPushButton::clicked, this, &TForm1::BB_LoadClick);
  for (const char* name : {"RB_No_Raster", "RB_Raster1", "RB_Raster2", "RB_Raster3", "RB_Raster4"})
    connect(w<QRadioButton>(name), &QRadioButton::clicked, this, &TForm1::GitterClick);
  connect(w<QRadioButton>("RBPAN"), &QRadioButton::clicked, this, &TForm1::RBPANClick);
  connect(w<QRadioButton>("RBZoomWindPos"), &QRadioButton::clicked, this, &TForm1::RBZoomWindPosClick);
  connect(w<QRadioButton>("RBZoom"), &QRadioButton::clicked, this, &TForm1::RBZoomClick);
  connect(w<QRadioButton>("RBZoomPanOff"), &QRadioButton::clicked, this, &TForm1::RBZoomPanOffClick);
  connect(w<QRadioButton>("RBMessung"), &QRadioButton::clicked, this, &TForm1::RBMessungClick);

  connect(c1, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) { c1MouseDown(Chart->toData(e->pos()).first); });
  connect(c1, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) {
    const auto [x, y] = Chart->toData(e->pos());
    c1MouseMoveInChart(x, y);
  });
  connect(LayerX[1], qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, &TForm1::c1ScalesRendered);
  // The track labels follow the plot area whenever it is laid out anew (resize included).
  connect(c1, &QCustomPlot::afterReplot, this, &TForm1::PlaceTrackLabels);

  auto* keepInk = new KeepInk(this);
  for (const char* prefix : {"LA", "LD"})
    for (int k = 1; k <= 4; ++k) {
      auto* l = findChild<QLabel*>(QString("%1%2").arg(prefix).arg(k));
      KeepInk::apply(l);
      l->installEventFilter(keepInk);
    }

  auto* colours = new ClickFilter(this, [this](QObject* label) {
    for (int k = 1; k <= 8; ++k)
      for (const char* name : kChannelSwatches[k])
        if (label->objectName() == QLatin1String(name)) return Lab_dd1Click(k);
  });
  for (int k = 1; k <= 8; ++k)
    for (const char* name : kChannelSwatches[k]) w<QLabel>(name)->installEventFilter(colours);

  // While a recording runs the page stays in front.
  auto* tabs = w<QTabWidget>("Aktuell");
  connect(tabs, &QTabWidget::currentChanged, this, [this, tabs] {
    QWidget* graf = page("TS_Graf");
    if (session_.Link.MessungAktiv && tabs->currentWidget() != graf) tabs->setCurrentWidget(graf);
  });
}

// --- Channels and signal selection ---

void TForm1::FillSignalCombos() {
  const SignalItems items = BuildSignalList(Recorder.HydModus, CfgRec.Sprache);
  auto refill = [](QComboBox* cb, const std::vector<std::string>& texts) {
    if (!cb) return;
    const QSignalBlocker block(cb);
    const int keep = std::max(cb->currentIndex(), 0);
    cb->clear();
    for (const std::string& t : texts) cb->addItem(qs(t));
    // The position stays, not the signal; a position the new list lacks selects nothing.
    cb->setCurrentIndex(keep < cb->count() ? keep : -1);
    // Wide enough for the longest name of the new list (the combo sizes itself to its
    // contents, but keeps the minimum it had when it was empty).
    cb->setMinimumWidth(cb->sizeHint().width());
  };
  for (int k = 1; k <= 4; ++k) {
    refill(findChild<QComboBox*>(QString("CB_A%1").arg(k)), items.analog);
    refill(findChild<QComboBox*>(QString("CB_D%1").arg(k)), items.digital);
  }
}

void TForm1::BB_RX_PNVClick() {
  Recorder.HydModus = !Recorder.HydModus;
  w<QPushButton>("BB_RX_PNV")->setText(qs(Recorder.HydModus ? Lang.ModelTextHyd : Lang.ModelTextStd));
  FillSignalCombos();
}

void TForm1::ReadChannelControls() {
  ChannelControls c;
  for (size_t j = 0; j < 4; ++j) {
    c.anaChecked[j] = AnaChannelChecks[j]->isChecked();
    c.digChecked[j] = DigChannelChecks[j]->isChecked();
    c.anaIndex[j] = AnaSignalCombos[j]->currentIndex();
    c.digIndex[j] = DigSignalCombos[j]->currentIndex();
  }
  const auto matched = ReadChannels(c, CfgRec.Sprache);
  for (size_t j = 0; j < 4; ++j) {
    const size_t k = j + 1;
    ValueLabels[k]->setVisible(CfgRec.CH[k].Aktiv);
    LayerY[k]->setVisible(c.anaChecked[j]);
    if (c.anaChecked[j] && matched[k]) LayerY[k]->setLabel(qs(CfgRec.CH[k].Einheit));
    ValueLabels[k + 4]->setVisible(CfgRec.CH[k + 4].Aktiv);
  }
}

void TForm1::CBA_DClick() {
  auto* mess = w<QPushButton>("BB_Mess");
  mess->setEnabled(false);
  ReadChannelControls();
  for (size_t j = 0; j < 4; ++j) {
    if (AnaChannelChecks[j]->isChecked() || DigChannelChecks[j]->isChecked()) mess->setEnabled(true);
    QCPAxis* y = LayerY[j + 1];
    y->setVisible(AnaChannelChecks[j]->isChecked());
    if (y->visible()) {
      y->setLabel(qs(CfgRec.CH[j + 1].Einheit));
      y->setRange(0, 1000);
      ValueLabels[j + 1]->setText(QString());
    }
  }
  Chart->show();
}

void TForm1::A_Edit_Change(int combo) {
  ReadChannelControls();
  if (combo < 0 || combo > 3) return;
  QCPAxis* y = LayerY[static_cast<size_t>(combo) + 1];
  if (y->visible()) {
    y->setLabel(qs(CfgRec.CH[static_cast<size_t>(combo) + 1].Einheit));
    y->setRange(0, 1000);
  }
  Chart->show();
}

namespace {
// Tool-bar buttons whose dialogs would hold a recording up (the language changes in the
// settings).
const char* const kStallingTools[] = {"SB_Save", "SB_Print", "SB_Setup"};
}  // namespace

void TForm1::EnableRecordingControls(bool enable) {
  for (const char* name : {"GB_Ana", "GB_Dig", "BB_Load", "BB_New", "BB_RX_PNV"}) w<QWidget>(name)->setEnabled(enable);
  // A value-list load would empty the sample list under the recorder; a new set would
  // re-enable that load.
  for (const char* name : {"SB_Load", "SB_New"}) w<QWidget>(name)->setEnabled(enable);
  for (const char* name : kStallingTools) {
    QWidget* tool = w<QWidget>(name);
    if (!enable) {
      toolsBeforeRecording_.try_emplace(name, tool->isEnabled());
      tool->setEnabled(false);
    } else if (const auto it = toolsBeforeRecording_.find(name); it != toolsBeforeRecording_.end()) {
      tool->setEnabled(it->second);
      toolsBeforeRecording_.erase(it);
    }
  }
  if (enable) w<QWidget>("BB_Save")->setEnabled(!Samples.empty());
  // The page stays in front while a recording runs: the other tabs say so.
  auto* tabs = w<QTabWidget>("Aktuell");
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->widget(i) != page("TS_Graf")) {
      tabs->setTabEnabled(i, enable);
      // A hidden tab stays out of reach of the keys that step through the tabs.
      if (!tabs->isTabVisible(i)) tabs->tabBar()->setTabEnabled(i, false);
    }
}

bool TForm1::RecordingUnsaved() const {
  return !Chart->view().DateiModus && !Samples.empty() && (session_.Link.MessungAktiv || Samples.size() != savedSamples_);
}

bool TForm1::AskSaveRecording() {
  // Asked once while the recording ran (see closeEvent), or now.
  int answer = std::exchange(recordingCloseAnswer_, 0);
  if (!RecordingUnsaved()) return false;
  if (answer <= 0) answer = MessageDialog(Texts(545), mtConfirmation, mbYes | mbNo | mbCancel | mbEscCancels);
  if (answer == mrNo) return false;
  if (answer != mrYes) return true;
  BB_SaveClick();
  return RecordingUnsaved();  // not saved after all: the window stays
}

void TForm1::ResetTimeCursor() {
  Chart->view().CursorClicks = 0;
  w<QLabel>("L_dt")->clear();
}

// --- The recorder ---

void TForm1::BB_MessClick() {
  auto* mess = w<QPushButton>("BB_Mess");
  if (!session_.Link.MessungAktiv) {
    if (!recording_.start()) {
      // Stopped, but its last pass is still running: no second recording inside the first.
      mess->setChecked(false);
      return;
    }
    mess->setChecked(true);
    w<QRadioButton>("RBZoomPanOff")->setChecked(true);
    RBZoomPanOffClick();
    EnableRecordingControls(false);
    mess->setText(qs(Texts(216)));
    ProcessMessages();
    RunMeasurement();
  } else {
    recording_.stop();
    EnableRecordingControls(true);
    mess->setChecked(false);
    ProcessMessages();
    recording_.releaseLine();
    mess->setText(qs(Texts(215)));
  }
}

void TForm1::RunMeasurement() {
  for (size_t k = 1; k <= 8; ++k) ValueLabels[k]->setText(QString());
  setWindowTitle(qs(Frame.BaseTitle));
  GridRadios[0]->setChecked(true);
  Chart->setGrid(0);
  for (size_t k = 1; k <= 4; ++k) GridRadios[k]->setEnabled(false);
  Chart->clearItems();
  for (size_t k = 1; k <= 8; ++k) ValueLabels[k] = LiveValueLabels[k - 1];
  Chart->setCaption(QString());
  Chart->setNotice(QString());
  recording_.forgetGaps();
  savedSamples_ = 0;
  ResetTimeCursor();  // no distance measured on another chart stands beside this one
  ReadChannelControls();
  // The read-outs under the cursor show the live channels with their decimals.
  for (size_t k = 1; k <= 8; ++k) Chart->view().AnzeigeKanal[k] = CfgRec.CH[k];

  LivePainter painter(*this);
  painter.setUp(recording_.gaps());
  const RecordingEnd end = recording_.run(Samples, [&painter](const RecordingSnapshot& s) { painter.paint(s); });
  painter.finish(recording_.snapshot());
  Samples.last();

  // Ended otherwise than by the button (the window closed, the line went away): the page goes
  // back to idle here.
  if (end != RecordingEnd::Stopped) {
    session_.Link.MessungAktiv = false;
    EnableRecordingControls(true);
    auto* mess = w<QPushButton>("BB_Mess");
    mess->setChecked(false);
    recording_.releaseLine();
    mess->setText(qs(Texts(215)));
  }
  NeuerGraph(true);
  // The line went away under the recording: it ended at once, and says why as every operation does.
  if (end == RecordingEnd::LineGone && !session_.operation.cancelled()) session_.ShowCommError();
}

// --- The chart ---

void TForm1::NeuerGraph(bool autoRange) {
  ChartView& view = Chart->view();
  view.ChartBuilt = false;
  view.DrawnSamples = 0;
  Chart->clearItems();
  Chart->resetReadOut();
  GridRadios[0]->setChecked(true);
  GitterClick();
  if (!Recorder.DatenVorhanden) return;
  for (size_t k = 1; k <= 4; ++k) GridRadios[k]->setEnabled(false);
  std::array<bool, 9> fileChecked{};
  for (size_t k = 1; k <= 8; ++k) fileChecked[k] = FileChannelChecks[k - 1]->isChecked();
  view.AnzeigeKanal = DrawnChannels(view.DateiModus, Recorder.DateiKanal, fileChecked, CfgRec.CH);
  const auto& shown = Recorder.ChannelShown;
  const auto& anzeige = view.AnzeigeKanal;

  Chart->setLayerRange(9, 0, 0, 10, 210);
  Chart->setLayerRange(10, 0, 0, 10, 210);
  Chart->setActiveLayer(10);
  const ChartExtent extent = Chart->extent(&Samples.items(), anzeige, shown);
  const ChartPlan plan = PlanChart(anzeige, shown, extent, autoRange);
  for (size_t j = 1; j <= 4; ++j) {
    const ChartChannelPlan& c = plan.channel[4 + j];
    if (c.track) Chart->baseLine(c.trackBase);
    DigTrackLabels[j - 1]->setVisible(c.track);
  }

  Chart->drawFrom(&Samples.items(), view.DateiModus ? nullptr : &recording_.gaps());
  Samples.last();
  view.DrawnSamples = plan.drawn;

  for (size_t k = 1; k <= 4; ++k) {
    const ChartChannelPlan& c = plan.channel[k];
    LayerY[k]->setVisible(c.scaleShown);
    if (!c.traced) continue;
    Chart->setActiveLayer(c.layer);
    LayerY[k]->setLabel(qs(c.unit));
    GridRadios[k]->setEnabled(true);
    Chart->addTrace(static_cast<int>(k), channelColour(k), c.bit);
  }
  Chart->setActiveLayer(9);
  for (size_t k = 5; k <= 8; ++k)
    if (plan.channel[k].traced) Chart->addTrace(static_cast<int>(k), channelColour(k), plan.channel[k].bit);

  for (size_t k = 1; k <= 4; ++k) {
    const ChartChannelPlan& c = plan.channel[k];
    if (!c.scaleShown) continue;
    Chart->letMouseActOn(static_cast<int>(k));
    Chart->setXRange(static_cast<int>(k), plan.tmin, plan.tmax);
    if (c.fitted) LayerY[k]->setRange(c.yLow, c.yHigh);
  }
  Chart->setXRange(9, plan.tmin, plan.tmax);
  for (size_t k = 1; k <= 4; ++k) Chart->setLayerVisible(static_cast<int>(k), plan.channel[k].scaleShown);

  Chart->setCaption(qs(Texts(307) + " " + std::to_string(plan.drawn)));
  Chart->show();
  view.ChartBuilt = true;
  w<QWidget>("L_dt")->setVisible(false);
  w<QWidget>("L_dt1")->setVisible(false);
}

void TForm1::GitterClick() {
  Chart->setGrid(0);
  if (!GridRadios[0]->isChecked()) {
    for (size_t k = 1; k <= 4; ++k) {
      if (!GridRadios[k]->isChecked()) continue;
      Chart->setActiveLayer(static_cast<int>(k));
      Chart->setGrid(static_cast<int>(k));
    }
  }
  Chart->show();
}

void TForm1::BB_NormClick() {
  Chart->setGrid(0);
  NeuerGraph(true);
}

void TForm1::c1ScalesRendered() {
  if (!Chart->view().ChartBuilt || !Recorder.DatenVorhanden) return;
  const QCPRange r = LayerX[1]->range();
  if (LayerX[9]->range() != r) LayerX[9]->setRange(r);
}

void TForm1::RBPANClick() {
  Chart->view().TimeCursorMode = false;
  Chart->setCrossHair(false);
  Chart->setMouseAction(MeasureChart::maPan, false);
}

void TForm1::RBZoomWindPosClick() {
  Chart->view().TimeCursorMode = false;
  Chart->setCrossHair(false);
  Chart->setMouseAction(MeasureChart::maZoomWindPos, false);
}

void TForm1::RBZoomClick() {
  Chart->view().TimeCursorMode = false;
  Chart->setCrossHair(false);
  Chart->setMouseAction(MeasureChart::maZoomDrag, false);
}

void TForm1::RBZoomPanOffClick() {
  Chart->view().TimeCursorMode = false;
  Chart->setCrossHair(false);
  Chart->setMouseAction(MeasureChart::maNone, true);
}

void TForm1::RBMessungClick() {
  Chart->view().TimeCursorMode = true;
  Chart->setCrossHair(true);
  Chart->setMouseAction(MeasureChart::maNone, std::nullopt);
  Chart->removeCursorLines();
  w<QWidget>("L_dt")->setVisible(true);
  w<QWidget>("L_dt1")->setVisible(true);
  Chart->view().CursorClicks = 0;
  Chart->show();
}

void TForm1::c1MouseDown(double x) {
  if (!Chart->view().TimeCursorMode) return;
  auto& clicks = Chart->view().CursorClicks;
  auto& times = Chart->view().CursorTimes;
  if (clicks >= 2) {
    clicks = 1;
    times[0] = times[1];
    Chart->removeOlderCursorLine();
  }
  clicks = std::clamp(clicks, 0, 1);
  Chart->addCursorLine(x, kLime);
  times[static_cast<size_t>(clicks)] = x;
  if (clicks > 0) {
    const std::string dt = FormatRounded(std::fabs(times[0] - times[1]), 3, 8, SystemDecimalSeparator());
    w<QLabel>("L_dt")->setText(qs(dt + " s"));
  }
  ++clicks;
  Chart->repaintCursor();
}

void TForm1::c1MouseMoveInChart(double x, double y) {
  if (!Chart->view().TimeCursorMode) return;
  Chart->placeCrossHair(x, y);
  const auto values = Chart->readOut(Samples.items(), x);
  Samples.last();
  const char sep = SystemDecimalSeparator();
  for (size_t k = 1; k <= 8; ++k) {
    if (!values[k]) continue;
    QLabel* label = ValueLabels[k];
    const TKanal& ch = Chart->view().AnzeigeKanal[k];
    if (k <= 4) {
      label->setText(qs(FormatReadout(*values[k], ch.Flag, sep)));
    } else {
      const bool high = DigitalBitSet(*values[k], ch.Bit);
      setFontColour(label, high ? kLime : kRed);
      label->setText(high ? "ON" : "OFF");
    }
  }
}

void TForm1::PlaceTrackLabels() {
  // Each label sits beside its track's base line, on the panel whose top is the chart's.
  for (size_t j = 1; j <= 4; ++j) {
    QLabel* l = DigTrackLabels[j - 1];
    if (!l) continue;
    const double centre = LayerY[9]->coordToPixel(DigitalTrackBase[j] + 5);
    l->move(0, static_cast<int>(centre) - l->height() / 2);
  }
}

void TForm1::AnzeigeClick(int channel) {
  if (Chart->view().LadeModus || channel < 1 || channel > 8) return;
  for (size_t k = 1; k <= 4; ++k) {
    const bool on = FileChannelChecks[k - 1]->isChecked();
    Chart->setLayerVisible(static_cast<int>(k), on);
    LayerY[k]->setVisible(on);
  }
  Chart->show();
  if (channel >= 5) {
    Recorder.ChannelShown[static_cast<size_t>(channel)] = FileChannelChecks[static_cast<size_t>(channel) - 1]->isChecked();
    NeuerGraph(false);
  }
}

void TForm1::BB_NewClick() {
  if (session_.Link.MessungAktiv) return;  // the recording walks the list
  setWindowTitle(qs(Frame.BaseTitle));
  Chart->setCaption(QString());
  for (size_t k = 1; k <= 4; ++k) {
    LayerY[k]->setVisible(false);
    DigTrackLabels[k - 1]->setVisible(false);
  }
  for (size_t k = 1; k <= 8; ++k) {
    ValueLabels[k] = LiveValueLabels[k - 1];
    // Nothing read on the last chart stays beside the empty one, nor its measure colours.
    ValueLabels[k]->clear();
    if (k >= 5) ValueLabels[k]->setPalette(QPalette());
  }
  Chart->clearItems();
  Chart->setNotice(QString());
  recording_.forgetGaps();
  ResetTimeCursor();
  // The empty chart starts where a recording starts: its first 10 s, no cursor standing.
  Chart->removeCursorLines();
  Chart->setCrossHair(false);
  Chart->setCrossHair(Chart->view().TimeCursorMode);
  Chart->setXRange(1, 0, 10);
  FreeSamples();
  Recorder.DatenVorhanden = false;
  w<QWidget>("GB_File")->setVisible(false);
  w<QWidget>("GB_Ana")->setVisible(true);
  w<QWidget>("GB_Dig")->setVisible(true);
  Chart->view().DateiModus = false;
  CBA_DClick();
}

namespace {
void showScaling(TForm1& f) {
  TFrm_skal& d = *Windows.Frm_skal;
  for (size_t k = 1; k <= 4; ++k) {
    d.Scales[k] = f.chart()->y(static_cast<int>(k));
    d.Units[k] = f.chart()->view().DateiModus ? Recorder.DateiKanal[k].Einheit : CfgRec.CH[k].Einheit;
  }
  ShowModal(d);
  f.chart()->view().TimeCursorMode = false;
  f.chart()->show();
}
}  // namespace

void TForm1::BB_SkalClick() {
  ReadChannelControls();
  showScaling(*this);
}

void TForm1::BB_SkalDClick() { showScaling(*this); }

void TForm1::Lab_dd1Click(int channel) {
  if (channel < 1 || channel > 8) return;
  if (!ColorDialog) {
    ColorDialog = new QColorDialog(this);
    ColorDialog->setObjectName("ColorDialog");
  }
  if (ShowModal(*ColorDialog) != QDialog::Accepted) return;
  CfgRec.CH[static_cast<size_t>(channel)].Farbe = ColourToRef(ColorDialog->currentColor());
  PaintChannelColours();  // both labels of the pair, and an analog channel's scale
  BB_NormClick();
}

// --- Measurement files ---

void TForm1::BB_SaveClick() {
  std::string name;
  if (!ShowFileDialog(this, "Mes", mesFilter(), Frame.LastFolder, Texts(kTextMesFiles), name, false)) return;
  if (FileExists(name) &&
      MessageDialog(name + "\r\n" + Texts(278) + "\r\n\r\n" + Texts(279), mtWarning, mbYesNo) != mrYes)
    return;
  std::string error;
  const bool ok = WriteMesFile(name, CfgRec.CH, Samples.items(), SystemDecimalSeparator(), &error);
  Samples.last();
  if (!ok) {
    // Nothing counts as saved when the file was not written.
    MessageDialog(Texts(590) + ": " + name + "\r" + error, mtError, mbOKOnly);
    return;
  }
  savedSamples_ = Samples.size();
  // The next measurement file dialog opens where this one was saved.
  Frame.LastFolder = FolderPart(name);
  setWindowTitle(qs(Frame.BaseTitle + " - " + FileNamePart(name)));
}

void TForm1::BB_LoadClick() {
  if (session_.Link.MessungAktiv) return;  // the recording walks the list
  std::string name;
  if (!ShowFileDialog(this, "MES", mesFilter(), Frame.LastFolder, Texts(kTextMesFiles), name, true)) return;
  if (!IsMesFileName(name)) return;
  // A long file shows how far it has come and can be cancelled; the bar keeps the window
  // alive meanwhile and, being modal, lets nothing else act.
  std::unique_ptr<QProgressDialog> bar;
  std::error_code sizeError;
  if (std::filesystem::file_size(name, sizeError) >= kLongMesFile && !sizeError) {
    // The cancel button reads like the message boxes' one.
    bar = std::make_unique<QProgressDialog>(qs(FileNamePart(name)), CfgRec.Sprache == 0 ? "A&bbruch" : "&Cancel",
                                            0, 1000, this);
    bar->setObjectName("MesLoadProgress");
    bar->setWindowTitle(qs(Texts(kTextMesFiles)));
    bar->setWindowModality(Qt::ApplicationModal);
    bar->setMinimumDuration(0);
    bar->setAutoClose(false);
    bar->setAutoReset(false);
    bar->setValue(0);
  }
  const MesProgress progress = [&bar](uint64_t done, uint64_t total) {
    if (!bar) return true;
    bar->setValue(total > 0 ? static_cast<int>(std::min<uint64_t>(done, total) * 1000 / total) : 0);
    return !bar->wasCanceled();
  };
  const MesFileLoad load = LoadMesFile(name, progress, AvailableMemoryBytes());
  bar.reset();
  if (!load.read) {
    // The chart and the list stay as they were; a cancel needs no word.
    if (!load.cancelled) MessageDialog(load.failureMessage(name), mtError, mbOKOnly);
    return;
  }
  // The list holds the file now: nothing the chart kept of the old content may be drawn.
  Chart->samplesReplaced();
  Frame.LastFolder = FolderPart(name);
  for (size_t k = 1; k <= 8; ++k) {
    ValueLabels[k] = FileValueLabels[k - 1];
    // Nothing of the previous file stays beside the new one's channels; the channel lines
    // below show the read-outs of the channels the file has.
    ValueLabels[k]->clear();
    ValueLabels[k]->setVisible(false);
  }
  Chart->setNotice(QString());
  recording_.forgetGaps();
  Chart->view().LadeModus = true;
  for (size_t k = 1; k <= 8; ++k) {
    FileChannelChecks[k - 1]->setChecked(false);
    FileChannelNames[k - 1]->clear();
    if (k <= 4) LayerY[k]->setVisible(false);
  }
  ResetTimeCursor();
  for (size_t n = 1; n <= 8; ++n) {
    if (!load.hasLine[n]) continue;
    const TKanal& ch = Recorder.DateiKanal[n];
    FileChannelChecks[n - 1]->setChecked(ch.Aktiv);
    FileChannelChecks[n - 1]->setEnabled(ch.Aktiv);
    FileChannelNames[n - 1]->setText(qs(ch.Typ));
    FileChannelNames[n - 1]->setEnabled(ch.Aktiv);
    ValueLabels[n]->setVisible(ch.Aktiv);
  }
  Chart->view().LadeModus = false;
  Chart->view().DateiModus = true;
  NeuerGraph(true);
  // An empty file draws nothing, and its count says so.
  if (load.count == 0) Chart->setCaption(qs(Texts(307) + " 0"));
  setWindowTitle(qs(Frame.BaseTitle + " - " + FileNamePart(name)));
  // The file group takes the place of the live channel groups.
  w<QWidget>("GB_Ana")->setVisible(false);
  w<QWidget>("GB_Dig")->setVisible(false);
  w<QWidget>("GB_File")->setVisible(true);
  w<QWidget>("BB_Save")->setEnabled(false);
  w<QWidget>("BB_Mess")->setEnabled(false);
  if (load.unusableTimes)
    MessageDialog(FileNamePart(name) + ": " + Texts(586) + " " + std::to_string(load.unusableTimes), mtWarning, mbOKOnly);
}

}  // namespace vesk
