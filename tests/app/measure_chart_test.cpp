// The measurement chart as the user sees it: every trace under the shown time axis whatever
// channels are drawn, the live traces, what a recording locks, the drive that stops
// answering, pauses of the recorder, the cursor's own layer, and the page's layout.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QSplitterHandle>
#include <QTabBar>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QRadioButton>
#include <QTimer>
#include <QtTest/QTest>
#include <bit>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <QRegularExpression>

#include "app/measure_page_fixture.h"
#include "fixtures/system_input.h"
#include "model/language.h"
#include "monitor/channels.h"
#include "app/measure_chart.h"
#include "monitor/mes_file.h"
#include "frame_dialogs/skal.h"
#include "platform/widgets.h"

namespace vesk {
namespace {

// A clock standing still until the test moves it.
struct MovedClock : Clock {
  int64_t ms = 1000;
  int64_t nowMs() override { return ms; }
};

class MeasureChartTest : public MeasurePageTest {
 protected:
  // Checks the channels of MASK (bit k-1: channel k) on the live page and nothing else.
  void chooseChannels(TForm1& f, unsigned mask) {
    for (unsigned j = 0; j < 4; ++j) {
      const auto named = [j](const char* prefix) { return QString("%1%2").arg(prefix).arg(j + 1).toLatin1(); };
      f.w<QComboBox>(named("CB_A").constData())->setCurrentIndex(7);  // 1612 DC link voltage
      f.w<QComboBox>(named("CB_D").constData())->setCurrentIndex(1);  // 3440 bit 2
      auto* analog = f.w<QCheckBox>(named("CBA").constData());
      auto* digital = f.w<QCheckBox>(named("CBD").constData());
      if (analog->isChecked() != bool(mask & (1u << j))) analog->click();
      if (digital->isChecked() != bool(mask & (1u << (j + 4)))) digital->click();
    }
  }

  // Records until the drive has seen REQUESTS requests; DURING runs on every turn of the
  // event loop meanwhile (the drive's clock moves 100 ms each turn).
  void record(TForm1& f, sim::DriveSim& drive, size_t requests, const std::function<void()>& during = {}) {
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      drive.advanceMs(100);
      if (during) during();
      if (drive.requests().size() >= requests && session->Link.MessungAktiv) f.w<QPushButton>("BB_Mess")->click();
    });
    tick.start();
    f.w<QPushButton>("BB_Mess")->click();
    tick.stop();
  }

  // Every drawn trace stands on a time scale equal to the shown one, which spans LOW..HIGH.
  void expectTracesUnderTheShownAxis(TForm1& f, double low, double high, const std::string& what) {
    const QCPRange shown = f.chart()->x(1)->range();
    EXPECT_DOUBLE_EQ(shown.lower, low) << what;
    EXPECT_DOUBLE_EQ(shown.upper, high) << what;
    for (int layer : {1, 2, 3, 4, 9}) {
      EXPECT_EQ(f.chart()->x(layer)->range(), shown) << what << " layer " << layer;
      for (int k = 1; k <= 8; ++k) {
        QCPGraph* g = f.chart()->trace(layer, k);
        if (!g || g->dataCount() == 0) continue;
        for (double t : {g->data()->begin()->key, (g->data()->end() - 1)->key, (low + high) / 2})
          EXPECT_DOUBLE_EQ(g->keyAxis()->coordToPixel(t), f.chart()->x(1)->coordToPixel(t))
              << what << " layer " << layer << " channel " << k << " t " << t;
      }
    }
  }

  // A file whose active channels are those of MASK; channel k runs from k/2 s to 20 - k s,
  // and MASK moves the whole file by MASK/100 s, so no two files share a time range.
  static std::string fileOf(unsigned mask) {
    std::string text = "// test\r\n";
    for (int k = 1; k <= 8; ++k)
      text += std::string(mask & (1u << (k - 1)) ? "@1" : "@0") + ";1612;1;Signal " + std::to_string(k) + ";V;" +
              (k <= 4 ? "0" : "2") + "\r\n";
    for (int k = 1; k <= 8; ++k) {
      if (!(mask & (1u << (k - 1)))) continue;
      for (double t = k / 2.0; t <= 20 - k + 1e-9; t += 0.5) {
        char line[64];
        std::snprintf(line, sizeof line, "%d;%.3f;%d\r\n", k, t + mask / 100.0, static_cast<int>(t * 10) % 7);
        text += line;
      }
    }
    return text;
  }

  // A clock a test may make the window's session on; it outlives the windows.
  MovedClock movedClock;
};

TEST_F(MeasureChartTest, EveryLoadedChannelCombinationStandsUnderTheTimeAxis) {
  TForm1& f = open();
  for (unsigned mask = 1; mask < 256; ++mask) {
    load(f, fileOf(mask));
    ASSERT_TRUE(f.chart()->view().DateiModus);
    int lowest = 1;
    while (!(mask & (1u << (lowest - 1)))) ++lowest;
    // The earliest sample is the lowest channel's start, the latest its end.
    const double low = lowest / 2.0 + mask / 100.0, high = 20 - lowest + mask / 100.0;
    expectTracesUnderTheShownAxis(f, low, high, "file " + std::to_string(mask));

    // Panned away, "Zoom all" brings the whole file back under the axis.
    f.chart()->x(9)->setRange(low + 3, low + 4);
    EXPECT_EQ(f.chart()->x(1)->range(), QCPRange(low + 3, low + 4));
    f.w<QPushButton>("BB_Norm")->click();
    expectTracesUnderTheShownAxis(f, low, high, "zoom all " + std::to_string(mask));
    if (HasFailure()) break;
  }
}

TEST_F(MeasureChartTest, EveryRecordedChannelCombinationStandsUnderTheTimeAxis) {
  TForm1& f = open();
  LiveDrive live(*session, clock);
  sim::DriveSim& drive = live.drive;
  for (unsigned mask = 1; mask < 256; ++mask) {
    chooseChannels(f, mask);
    const size_t start = drive.requests().size();
    bool liveShown = true;
    int liveTraces = 0;
    record(f, drive, start + 8, [&] {
      // Live traces are seen whatever the chart before showed.
      for (int k = 1; k <= 8; ++k)
          if (QCPGraph* g = f.chart()->trace(k <= 4 ? k : 9, k)) {
            ++liveTraces;
            liveShown = liveShown && g->visible() && g->realVisibility();
          }
    });
    const std::string what = "recording " + std::to_string(mask);
    EXPECT_TRUE(liveShown) << what;
    EXPECT_GT(liveTraces, 0) << what;
    ASSERT_FALSE(Samples.empty()) << what;
    double low = 1e9, high = -1;
    for (const TMessPunkt& p : Samples.items()) low = std::min(low, p.Time), high = std::max(high, p.Time);
    expectTracesUnderTheShownAxis(f, low, high, what);
    for (int k = 1; k <= 8; ++k) {
      const QCPGraph* g = f.chart()->trace(k <= 4 ? k : 9, k);
      EXPECT_EQ(g != nullptr, bool(mask & (1u << (k - 1)))) << what << " channel " << k;
    }
    if (HasFailure()) break;
  }
}

// The case as met: a file without channel 1 was shown, then channels 2 to 4 are recorded live.
TEST_F(MeasureChartTest, LiveTracesAfterAFileWithoutChannelOne) {
  TForm1& f = open();
  LiveDrive live(*session, clock);
  load(f, "@0;0;1;--;;0\r\n@1;1614;1;Motor current;A;0\r\n2;0.000;1\r\n2;2.000;3\r\n");
  ASSERT_FALSE(f.chart()->layerVisible(1));
  f.w<QPushButton>("BB_New")->click();
  chooseChannels(f, 0x0E);
  int seen = 0;
  record(f, live.drive, 12, [&] {
    for (int k = 2; k <= 4; ++k)
      if (QCPGraph* g = f.chart()->trace(k, k); g && g->dataCount() > 1) {
        ++seen;
        EXPECT_TRUE(g->realVisibility()) << k;
      }
  });
  EXPECT_GT(seen, 0);
}

// The tool-bar's dialogs would hold a recording up (the language changes in the settings):
// they are off while it runs and as they were afterwards.
TEST_F(MeasureChartTest, RecordingLocksWhatWouldHoldItUp) {
  TForm1& f = open();
  LiveDrive live(*session, clock);
  sim::DriveSim& drive = live.drive;
  chooseChannels(f, 0x11);
  const char* const tools[] = {"SB_Save", "SB_Print", "SB_Setup", "SB_Load", "SB_New"};
  std::map<std::string, bool> before, during;
  for (const char* t : tools) before[t] = f.w<QWidget>(t)->isEnabled();
  ASSERT_TRUE(before["SB_Setup"]);
  bool clickedSetup = false;
  record(f, drive, 10, [&] {
    if (drive.requests().size() < 5 || clickedSetup) return;
    for (const char* t : tools) during[t] = f.w<QWidget>(t)->isEnabled();
    // A click on the settings button reaches nothing.
    QTest::mouseClick(f.w<QWidget>("SB_Setup"), Qt::LeftButton);
    clickedSetup = true;
  });
  ASSERT_TRUE(clickedSetup);
  for (const char* t : tools) {
    EXPECT_FALSE(during[t]) << t;
    EXPECT_EQ(f.w<QWidget>(t)->isEnabled(), before[t]) << t;
  }
  EXPECT_TRUE(std::find(prompts->modalsShown.begin(), prompts->modalsShown.end(), "Frm_Setup") ==
              prompts->modalsShown.end());
  EXPECT_EQ(f.w<QPushButton>("BB_Mess")->text(), QString::fromStdString(Texts(215)));
}

// The input a recording leaves usable reaches the page through the window system's queue: pan,
// zoom all (the samples so far, then the live drawing on top), the grid and the save of the
// samples so far act while the recording goes on; whatever else would be refused is disabled.
TEST_F(MeasureChartTest, ThePageWorksOnTheSamplesSoFarWhileItRecords) {
  TForm1& f = open();
  LiveDrive live(*session, clock);
  sim::DriveSim& drive = live.drive;
  chooseChannels(f, 0x11);
  const std::string path = work.file("sofar.MES");
  std::vector<QString> dead;           // enabled controls the recording would refuse
  QCPRange beforePan, afterPan;
  double panBy = 0;
  QString zoomCaption;
  size_t atZoom = 0, channelOneAtZoom = 0, tracedAtZoom = 0, tracedLater = 0;
  int gridLayer = -1;
  bool saved = false;
  size_t requestsAtSave = 0;
  int step = 0;
  // What zoom all left, as it returns.
  QObject::connect(f.w<QPushButton>("BB_Norm"), &QPushButton::clicked, [&] {
    atZoom = Samples.size();
    zoomCaption = f.chart()->caption();
    for (const TMessPunkt& p : Samples.items()) channelOneAtZoom += p.Kanal == 1;
    const QCPGraph* g = f.chart()->trace(1, 1);
    tracedAtZoom = g ? static_cast<size_t>(g->dataCount()) : 0;
  });
  record(f, drive, 80, [&] {
    const size_t n = drive.requests().size();
    QCPGraph* g = f.chart()->trace(1, 1);
    switch (step) {
      case 0:
        if (n < 6) return;
        for (QWidget* w : f.findChildren<QWidget*>()) {
          const bool input = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                             qobject_cast<QAbstractSlider*>(w) || qobject_cast<QCustomPlot*>(w) ||
                             qobject_cast<QSplitterHandle*>(w) || qobject_cast<QTabBar*>(w);
          if (input && w->isVisibleTo(&f) && w->isEnabled() && !f.MayActDuringOperation(w)) dead.push_back(w->objectName());
        }
        for (const char* refused : {"GB_Ana", "GB_Dig", "BB_Load", "BB_New", "SB_Load"})
          if (f.w<QWidget>(refused)->isEnabled()) dead.push_back(refused);
        for (int i = 0; i < f.w<QTabWidget>("Aktuell")->count(); ++i)
          if (f.w<QTabWidget>("Aktuell")->isTabEnabled(i) != (f.w<QTabWidget>("Aktuell")->widget(i) == f.page("TS_Graf")))
            dead.push_back("tab " + QString::number(i));
        test::SystemClick(f.w<QWidget>("RBPAN"));
        break;
      case 1: {
        ASSERT_EQ(f.chart()->mouseAction(), MeasureChart::maPan);
        beforePan = f.chart()->x(1)->range();
        const QPoint centre = f.chart()->plot()->axisRect()->rect().center();
        panBy = f.chart()->x(1)->pixelToCoord(centre.x()) - f.chart()->x(1)->pixelToCoord(centre.x() + 100);
        test::SystemDrag(f.chart()->plot(), centre, centre + QPoint(100, 0));
        break;
      }
      case 2:
        afterPan = f.chart()->x(1)->range();
        test::SystemClick(f.w<QWidget>("BB_Norm"));
        break;
      case 3:
        test::SystemClick(f.w<QRadioButton>("RB_Raster1"));
        break;
      case 4:
        gridLayer = f.chart()->gridLayer();
        prompts->files.push_back(path);
        requestsAtSave = n;
        test::SystemClick(f.w<QWidget>("BB_Save"));
        break;
      case 5:
        saved = std::filesystem::exists(path);
        break;
      default:
        tracedLater = g ? static_cast<size_t>(g->dataCount()) : 0;
        return;
    }
    ++step;
  });
  EXPECT_TRUE(dead.empty()) << dead.front().toStdString();
  EXPECT_NEAR(afterPan.lower, beforePan.lower + panBy, 1e-9);
  EXPECT_NEAR(afterPan.size(), beforePan.size(), 1e-9);
  EXPECT_EQ(zoomCaption, QString::fromStdString(Texts(307)) + " " + QString::number(atZoom));
  EXPECT_EQ(tracedAtZoom, channelOneAtZoom);
  EXPECT_GT(tracedLater, tracedAtZoom);  // drawn on live on top of the rebuilt chart
  EXPECT_EQ(gridLayer, 1);
  ASSERT_TRUE(saved);
  EXPECT_GT(drive.requests().size(), requestsAtSave + 20);  // the recording went on

  MesFileData file;
  ASSERT_TRUE(ReadMesFile(path, Recorder.DateiKanal, file));
  ASSERT_GT(file.samples.size(), atZoom);
  ASSERT_LT(file.samples.size(), Samples.size());
  for (size_t i = 0; i < file.samples.size(); ++i) {
    EXPECT_EQ(file.samples[i].Kanal, Samples.items()[i].Kanal) << i;
    EXPECT_NEAR(file.samples[i].Time, Samples.items()[i].Time, 1e-9) << i;
    EXPECT_DOUBLE_EQ(file.samples[i].Value, Samples.items()[i].Value) << i;
  }
}

// A live trace stands against the scale shown beside it, while it is recorded and after the
// stop: channel 2 scaled to -5..5 A, the drive sending 5 and -3 A.
TEST_F(MeasureChartTest, LiveTracesStandAgainstTheirOwnScale) {
  TForm1& f = open();
  LiveDrive live(*session, clock);
  sim::DriveSim& drive = live.drive;
  f.w<QComboBox>("CB_A2")->setCurrentIndex(2);  // 1614 motor current, A, two decimals
  f.w<QCheckBox>("CBA2")->click();
  f.chart()->y(2)->setRange(-5, 5);  // as the scaling dialog leaves it
  auto expectOnItsScale = [&](const std::string& when) {
    const QCPGraph* g = f.chart()->trace(2, 2);
    ASSERT_NE(g, nullptr) << when;
    ASSERT_TRUE(f.chart()->y(2)->visible()) << when;
    int points = 0;
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) {
      if (std::isnan(it->value)) continue;
      ++points;
      EXPECT_TRUE(it->value == 5 || it->value == -3) << when << " " << it->value;
      EXPECT_DOUBLE_EQ(g->valueAxis()->coordToPixel(it->value), f.chart()->y(2)->coordToPixel(it->value)) << when;
      EXPECT_DOUBLE_EQ(g->keyAxis()->coordToPixel(it->key), f.chart()->x(1)->coordToPixel(it->key)) << when;
    }
    EXPECT_GT(points, 3) << when;
  };
  bool looked = false;
  record(f, drive, 20, [&] {
    drive.setValue(1614, 0, drive.requests().size() % 2 ? 500 : -300);
    if (drive.requests().size() < 12 || looked) return;
    looked = true;
    EXPECT_EQ(f.chart()->y(2)->range(), QCPRange(-5, 5));
    expectOnItsScale("recording");
  });
  ASSERT_TRUE(looked);
  expectOnItsScale("after the stop");
}

// The read-out during a recording, with the mouse moved through the window system's queue: each
// channel shows its last sample before the cursor's time, with the channel's decimals, and
// keeps it while the recording goes on until the mouse moves; the live values come back when
// the measure mode is left. The live window has moved past its first 10 s by then.
TEST_F(MeasureChartTest, TheReadOutWhileRecordingIsTheSampleUnderTheCursor) {
  TForm1& f = open();
  LiveDrive live(*session, clock);
  sim::DriveSim& drive = live.drive;
  chooseChannels(f, 0x10);
  f.w<QComboBox>("CB_A2")->setCurrentIndex(2);  // 1614 motor current, A, two decimals
  f.w<QCheckBox>("CBA2")->click();
  QCustomPlot* plot = f.chart()->plot();
  const char sep = SystemDecimalSeparator();
  // The channel's last sample strictly before T.
  auto before = [](size_t k, double t) -> std::optional<double> {
    std::optional<double> v;
    for (const TMessPunkt& p : Samples.items())
      if (p.Kanal == k && p.Time < t) v = p.Value;
    return v;
  };
  int step = 0, kept = 0;
  QPoint at;
  QString measured, measuredBit;
  bool liveAgain = false;
  uint64_t turn = 0;
  record(f, drive, 100000, [&] {
    ++turn;
    // Every answer another value: -912.34 A and on, the bit on in every third.
    drive.setValue(1614, 0, -91234 - static_cast<int64_t>(turn) * 7);
    drive.setValue(3440, 0, turn % 3 == 0 ? 2 : 0);
    switch (step) {
      case 0:
        if (Samples.empty() || Samples.items().back().Time < 14) return;
        test::SystemClick(f.w<QRadioButton>("RBMessung"));
        break;
      case 1: {
        ASSERT_TRUE(f.chart()->view().TimeCursorMode);
        const QRect area = plot->axisRect()->rect();
        at = QPoint(area.left() + area.width() * 2 / 5, area.center().y());
        test::SystemMove(plot, at);
        break;
      }
      case 2: {
        const double t = f.chart()->x(1)->pixelToCoord(at.x());
        ASSERT_GT(t, 10.0);
        EXPECT_NEAR(f.chart()->crossHairPixel(), at.x(), 0.5);
        const std::optional<double> v = before(2, t), bit = before(5, t);
        ASSERT_TRUE(v && bit);
        ASSERT_EQ(CfgRec.CH[2].Flag >> 4, 2);
        measured = QString::fromStdString(FormatReadout(*v, CfgRec.CH[2].Flag, sep));
        measuredBit = DigitalBitSet(*bit, CfgRec.CH[5].Bit) ? "ON" : "OFF";
        EXPECT_EQ(f.w<QLabel>("LA2")->text(), measured);
        EXPECT_EQ(f.w<QLabel>("LD1")->text(), measuredBit);
        // The count over the traces says what it counts.
        EXPECT_TRUE(f.chart()->caption().startsWith(QString::fromStdString(Texts(307)) + " "));
        EXPECT_TRUE(measured.contains(QRegularExpression(QString("-9\\d\\d\\%1\\d\\d$").arg(sep)))) << measured.toStdString();
        break;
      }
      case 3:
        // The recording goes on, and the read-out stays with the cursor.
        EXPECT_EQ(f.w<QLabel>("LA2")->text(), measured);
        EXPECT_EQ(f.w<QLabel>("LD1")->text(), measuredBit);
        if (++kept < 30) return;
        test::SystemClick(f.w<QRadioButton>("RBZoomPanOff"));
        break;
      case 4:
        if (f.w<QLabel>("LA2")->text() == measured) return;
        // The newest live value again, in the labels' own colours.
        liveAgain = f.w<QLabel>("LA2")->text().startsWith(" -9") || f.w<QLabel>("LA2")->text().startsWith("-9");
        EXPECT_EQ(f.w<QLabel>("LD1")->palette().color(QPalette::Active, QPalette::WindowText),
                  f.w<QLabel>("LD1")->parentWidget()->palette().color(QPalette::Active, QPalette::WindowText));
        f.w<QPushButton>("BB_Mess")->click();
        break;
      default:
        return;
    }
    ++step;
  });
  EXPECT_EQ(step, 5);
  EXPECT_GE(kept, 30);
  EXPECT_TRUE(liveAgain);
}

// The live read-outs are readable in every skin while a recording disables their groups: the
// text stands out from what lies behind it by at least 4.5 : 1, as drawn on the screen.
TEST_F(MeasureChartTest, LiveReadOutsAreReadableInEverySkin) {
  TForm1& f = open();
  const auto luminance = [](QRgb c) {
    const auto lin = [](int v) {
      const double s = v / 255.0;
      return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
  };
  for (const char* name : {"LA1", "LD1"}) {
    auto* l = f.w<QLabel>(name);
    l->setVisible(true);
    l->setText(name[1] == 'A' ? " -912.34" : "OFF");
  }
  f.EnableRecordingControls(false);
  for (int skin = 0; skin <= SkinCount(); ++skin) {  // the last: no skin
    ApplySkin(skin);
    QCoreApplication::processEvents();
    const QImage shot = f.grab().toImage();
    for (const char* name : {"LA1", "LD1"}) {
      auto* l = f.w<QLabel>(name);
      ASSERT_FALSE(l->isEnabled());
      const QImage box = shot.copy(QRect(l->mapTo(&f, QPoint(0, 0)), l->size()));
      std::map<QRgb, int> counts;
      for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x) ++counts[box.pixel(x, y)];
      const QRgb ground = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
      double best = 1;
      for (const auto& [c, n] : counts) {
        const double a = luminance(c), b = luminance(ground);
        best = std::max(best, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
      }
      EXPECT_GE(best, 4.5) << "skin " << skin << " " << name;
    }
  }
  f.EnableRecordingControls(true);
  ApplySkin(SkinCount());
}

// "New measure" after a file starts from a clean view: the time scale at 0..10 s, no cursor
// line or crosshair, empty read-outs without measure colours; the live scales as the channel
// check boxes set them.
TEST_F(MeasureChartTest, NewMeasureStartsFromACleanView) {
  TForm1& f = open();
  f.w<QCheckBox>("CBA1")->click();
  f.w<QCheckBox>("CBD1")->click();
  load(f);
  ASSERT_TRUE(f.chart()->view().DateiModus);
  test::SystemClick(f.w<QRadioButton>("RBMessung"));
  QCoreApplication::processEvents();
  QCustomPlot* plot = f.chart()->plot();
  plot->replot();
  const QRect area = plot->axisRect()->rect();
  for (int x : {area.left() + area.width() / 3, area.left() + area.width() * 2 / 3}) test::SystemDrag(plot, QPoint(x, area.center().y()));
  test::SystemMove(plot, area.center() + QPoint(area.width() / 4, 0));
  QCoreApplication::processEvents();
  ASSERT_EQ(f.chart()->cursorLineCount(), 2);
  ASSERT_FALSE(f.w<QLabel>("LAD1")->text().isEmpty());
  // The live read-out of channel 5 in a measure colour, as a recording's read-out leaves it.
  QPalette red = f.w<QLabel>("LD1")->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  f.w<QLabel>("LD1")->setPalette(red);
  f.w<QLabel>("LA1")->setText("  -12.50");
  f.w<QLabel>("LD1")->setText("ON");

  test::SystemClick(f.w<QWidget>("BB_New"));
  QCoreApplication::processEvents();
  EXPECT_FALSE(f.chart()->view().DateiModus);
  EXPECT_EQ(f.chart()->x(1)->range(), QCPRange(0, 10));
  EXPECT_EQ(f.chart()->cursorLineCount(), 0);
  EXPECT_TRUE(std::isnan(f.chart()->crossHairPixel()));
  EXPECT_TRUE(f.w<QLabel>("L_dt")->text().isEmpty());
  for (const char* name : {"LA1", "LD1"}) EXPECT_TRUE(f.w<QLabel>(name)->text().isEmpty()) << name;
  EXPECT_EQ(f.w<QLabel>("LD1")->palette().color(QPalette::Active, QPalette::WindowText),
            f.w<QLabel>("LD1")->parentWidget()->palette().color(QPalette::Active, QPalette::WindowText));
  EXPECT_EQ(yRange(f, 1), QCPRange(0, 1000));
}

// A sample's time is when its answer came in, however long the chart takes to draw (here each
// drawing takes 30 ms of the drive's clock; the drive answers at once).
TEST_F(MeasureChartTest, ASampleIsTimedByItsAnswerNotByTheDrawing) {
  TForm1& f = open();
  LiveDrive live(*session, clock);
  sim::DriveSim& drive = live.drive;
  chooseChannels(f, 0x01);
  int drawings = 0;
  QObject::connect(f.chart()->plot(), &QCustomPlot::beforeReplot, [&] {
    if (!session->Link.MessungAktiv) return;
    ++drawings;
    drive.advanceMs(30);
  });
  record(f, drive, 30);
  ASSERT_GT(drawings, 0);
  ASSERT_FALSE(drive.requests().empty());
  std::set<int64_t> answered;  // ms after the start
  for (const sim::Request& r : drive.requests()) answered.insert(r.timeMs - drive.requests().front().timeMs);
  ASSERT_GT(Samples.size(), 20u);
  for (const TMessPunkt& p : Samples.items())
    EXPECT_EQ(answered.count(std::llround(p.Time * 1000)), 1u) << p.Time;
}

// The drive stops answering for a while: the page says so in the words of the communication
// errors, makes up no sample, and takes the notice back when the drive answers again.
TEST_F(MeasureChartTest, DriveThatStopsAnsweringIsShownNotInvented) {
  TForm1& f = open();
  LiveDrive live(*session, clock);
  sim::DriveSim& drive = live.drive;
  CfgRec.Timeout = 300;
  chooseChannels(f, 0x01);
  bool faulted = false, sawNotice = false, sawCleared = false;
  record(f, drive, 14, [&] {
    if (!faulted && drive.requests().size() >= 4) {
      drive.addFault({.kind = sim::FaultKind::NoAnswer, .times = 4});
      faulted = true;
    }
    if (f.chart()->notice().isEmpty()) {
      sawCleared = sawNotice;
    } else {
      sawNotice = true;
      EXPECT_TRUE(f.chart()->notice().contains(QString::fromStdString(Texts(253)))) << f.chart()->notice().toStdString();
    }
  });
  EXPECT_TRUE(sawNotice);
  EXPECT_TRUE(sawCleared);
  // Every sample is an answer of the drive (its DC link voltage), none a zero; the trace is
  // not joined across the time without answers.
  for (const TMessPunkt& p : Samples.items()) EXPECT_GT(p.Value, 500) << p.Time;
  const QCPGraph* g = f.chart()->trace(1, 1);
  int breaks = 0;
  for (int i = 0; i < g->dataCount(); ++i) {
    if (!std::isnan(g->data()->at(i)->value)) continue;
    ++breaks;
    ASSERT_LT(i + 1, g->dataCount());
    EXPECT_GT(g->data()->at(i + 1)->key - g->data()->at(i)->key, 4 * CfgRec.Timeout / 1000.0 - 0.01);
  }
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(g->dataCount(), static_cast<int>(Samples.size()) + breaks);
}

// The recorder is held up (the save dialog stays usable during a recording): the traces are
// broken at the pause, live and in the chart drawn after the stop, the same way with one
// channel as with seven: every trace once, right after the newest answer before the pause
// (stored only after it, as the recorder stores each answer in the next pass).
TEST_F(MeasureChartTest, APauseOfTheRecordingBreaksTheTraces) {
  for (const unsigned mask : {0x01u, 0x11u, 0x7Fu}) {
    SCOPED_TRACE(mask);
    std::filesystem::remove(work.file("_Messdata.csv"));  // open() puts it there again
    TForm1& f = open();
    auto live = std::make_unique<LiveDrive>(*session, clock);
    sim::DriveSim& drive = live->drive;
    chooseChannels(f, mask);
    bool paused = false, liveBroken = false;
    double pausedAfter = 0;
    record(f, drive, 16 + 3 * static_cast<size_t>(std::popcount(mask)), [&] {
      if (!paused && drive.requests().size() >= 6u + static_cast<size_t>(std::popcount(mask))) {
        paused = true;
        // Every answer so far came at once: the newest at the last request's time.
        pausedAfter = (drive.requests().back().timeMs - drive.requests().front().timeMs) / 1000.0;
        drive.advanceMs(300);  // as a modal dialog would hold it up
      }
      if (QCPGraph* g = f.chart()->trace(1, 1))
        for (auto it = g->data()->begin(); it != g->data()->end(); ++it) liveBroken |= std::isnan(it->value);
    });
    ASSERT_TRUE(paused);
    EXPECT_TRUE(liveBroken);
    // After the stop: one break per trace, between the last sample before the pause and the
    // first after it.
    for (int k = 1; k <= 8; ++k) {
      if (!(mask & (1u << (k - 1)))) continue;
      QCPGraph* g = f.chart()->trace(k <= 4 ? k : 9, k);
      ASSERT_NE(g, nullptr) << k;
      int breaks = 0;
      for (int i = 0; i < g->dataCount(); ++i) {
        if (!std::isnan(g->data()->at(i)->value)) continue;
        ++breaks;
        EXPECT_DOUBLE_EQ(g->data()->at(i)->key, pausedAfter) << k;
        ASSERT_GT(i, 0);
        ASSERT_LT(i + 1, g->dataCount());
        EXPECT_LE(g->data()->at(i - 1)->key, pausedAfter) << k;
        EXPECT_GE(g->data()->at(i + 1)->key, pausedAfter + 0.3 - 1e-9) << k;
      }
      EXPECT_EQ(breaks, 1) << "channel " << k;
    }
    live.reset();  // the session leaves the drive before it ends with the run
    finish();
  }
}

// A long file is drawn with a few points a pixel column of the plot area, yet as every sample
// would be: each single-sample spike and pulse stands in its trace, at the whole file, zoomed
// in and panned, and the traces run on to the edges of a zoomed view.
TEST_F(MeasureChartTest, ALongFileKeepsEverySpike) {
  TForm1& f = open();
  std::string text = "@1;3458;1;Actual speed;mm/s;0\r\n@0;0;1;--;;0\r\n@0;0;1;--;;0\r\n@0;0;1;--;;0\r\n"
                     "@1;3440;1;I2 Direction up;;2\r\n";
  for (int i = 0; i < 60000; ++i) {
    char line[80];
    std::snprintf(line, sizeof line, "1;%.3f;%d\r\n5;%.3f;%d\r\n", i * 0.004, i % 997 == 0 ? 900 : i % 13,
                  i * 0.004 + 0.002, i % 1499 == 0 ? 2 : 0);
    text += line;
  }
  load(f, text, "long.MES");
  ASSERT_EQ(Samples.size(), 120000u);
  auto expectEverySpike = [&](const std::string& when) {
    const QCPRange view = f.chart()->x(1)->range();
    for (const auto& [layer, k] : {std::pair{1, 1}, std::pair{9, 5}}) {
      QCPGraph* g = f.chart()->trace(layer, k);
      ASSERT_NE(g, nullptr) << when;
      std::set<std::pair<double, double>> points;
      for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) points.insert({it->key, it->value});
      int inView = 0, spikes = 0;
      double before = -1, after = -1;
      for (const TMessPunkt& p : Samples.items()) {
        if (p.Kanal != k) continue;
        if (p.Time < view.lower) before = p.Time;
        if (p.Time > view.upper && after < 0) after = p.Time;
        if (p.Time < view.lower || p.Time > view.upper) continue;
        ++inView;
        const double y = TraceValue(p, Recorder.DateiKanal[static_cast<size_t>(k)].Bit);
        if (k == 1 ? p.Value != 900 : y == DigitalTrackBase[1]) continue;
        ++spikes;
        EXPECT_EQ(points.count({p.Time, y}), 1u) << when << " channel " << k << " t " << p.Time;
      }
      EXPECT_GT(spikes, 0) << when << " channel " << k;
      // A few points a pixel column, not one a sample.
      EXPECT_LE(g->dataCount(), 4 * f.chart()->plot()->axisRect()->width() + 2) << when;
      if (inView > 8 * f.chart()->plot()->axisRect()->width()) {
        EXPECT_LT(g->dataCount(), inView / 2) << when;
      }
      if (before >= 0) {
        EXPECT_EQ(g->data()->constBegin()->key, before) << when;
      }
      if (after >= 0) {
        EXPECT_EQ((g->data()->constEnd() - 1)->key, after) << when;
      }
    }
  };
  expectEverySpike("whole file");
  f.chart()->x(1)->setRange(61.3, 139.9);
  f.chart()->plot()->replot();
  expectEverySpike("zoomed in");
  f.w<QRadioButton>("RBPAN")->click();
  const QPoint centre = f.chart()->plot()->axisRect()->rect().center();
  test::SystemDrag(f.chart()->plot(), centre, centre + QPoint(137, 0));
  QCoreApplication::processEvents();
  ASSERT_NE(f.chart()->x(1)->range().lower, 61.3);
  expectEverySpike("panned");
}

// Mouse moves in measure mode repaint only the cursor layer, at most once per frame of the
// program's clock, which the test moves.
TEST_F(MeasureChartTest, CursorMovesRepaintOnlyTheirLayer) {
  MovedClock& clock = movedClock;
  session = std::make_unique<DriveSession>(clock, view, ports);  // the window runs on it
  constexpr int64_t kFrameMs = 16;
  TForm1& f = open();
  load(f);
  f.w<QRadioButton>("RBMessung")->click();
  f.chart()->plot()->replot();
  QCPLayer* layer = f.chart()->cursorLayer();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->mode(), QCPLayer::lmBuffered);
  EXPECT_EQ(layer, f.chart()->plot()->layer(f.chart()->plot()->layerCount() - 1));  // above the traces
  int fullReplots = 0;
  QObject::connect(f.chart()->plot(), &QCustomPlot::beforeReplot, [&] { ++fullReplots; });
  QCoreApplication::processEvents();
  fullReplots = 0;

  const int y = f.chart()->plot()->height() / 2;
  auto moveTo = [&](double t) {
    QTest::mouseMove(f.chart()->plot(), QPoint(static_cast<int>(f.chart()->x(1)->coordToPixel(t)), y));
  };
  // A frame passes, so the next move paints at once.
  clock.ms += kFrameMs;
  const int painted = f.chart()->cursorRepaints();
  moveTo(1.5);
  EXPECT_EQ(f.chart()->cursorRepaints(), painted + 1);
  EXPECT_EQ(text(f, "LAA1"), "      20");
  QCPAbstractItem* cross = nullptr;
  for (int i = 0; i < f.chart()->plot()->itemCount(); ++i)
    if (auto* line = qobject_cast<QCPItemStraightLine*>(f.chart()->plot()->item(i))) cross = line;
  ASSERT_NE(cross, nullptr);
  EXPECT_EQ(cross->layer(), layer);
  EXPECT_TRUE(cross->visible());
  // Further moves in the same frame are painted with the frame's end, once, however long
  // the test itself takes.
  clock.ms += kFrameMs - 1;
  moveTo(2.5);
  moveTo(2.6);
  QTest::qWait(2 * kFrameMs);
  EXPECT_EQ(f.chart()->cursorRepaints(), painted + 1);
  clock.ms += 1;
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.chart()->cursorRepaints() == painted + 2; }, 10000));
  clock.ms += 10 * kFrameMs;
  QTest::qWait(2 * kFrameMs);
  EXPECT_EQ(f.chart()->cursorRepaints(), painted + 2);
  EXPECT_NEAR(static_cast<QCPItemStraightLine*>(cross)->point1->coords().x(), 2.6, 0.05);
  EXPECT_EQ(fullReplots, 0);

  // A time-cursor click adds its line to the same layer, still without a full replot.
  QTest::mouseClick(f.chart()->plot(), Qt::LeftButton, {}, QPoint(static_cast<int>(f.chart()->x(1)->coordToPixel(1.0)), y));
  ASSERT_EQ(f.chart()->cursorLineCount(), 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(fullReplots, 0);
}

// The live chart is drawn only after a change, at most every 40 ms of the program's clock,
// and never so often that drawing takes more than a twentieth of the time; a notice is drawn
// at the next chance.
TEST(LiveRedrawPacing, DrawsAtMostATwentiethOfTheTime) {
  MovedClock clock;
  QCustomPlot plot;
  int64_t drawingMs = 0;  // how long each drawing takes on the clock
  QObject::connect(&plot, &QCustomPlot::beforeReplot, [&] { clock.ms += drawingMs; });
  LiveRedraw redraw(clock, &plot);
  EXPECT_FALSE(redraw.due());  // nothing changed
  redraw.changed();
  EXPECT_TRUE(redraw.due());
  redraw.draw();
  EXPECT_FALSE(redraw.due());
  redraw.changed();
  clock.ms += 39;
  EXPECT_FALSE(redraw.due());
  clock.ms += 1;
  EXPECT_TRUE(redraw.due());

  drawingMs = 10;
  redraw.draw();
  redraw.changed();
  clock.ms += 189;
  EXPECT_FALSE(redraw.due());
  clock.ms += 1;
  EXPECT_TRUE(redraw.due());

  redraw.draw();
  redraw.urgent();
  EXPECT_TRUE(redraw.due());
}

// The page's layout: signal names fit their lists, each file channel's colour stands beside
// its own check box, the scaling fields each have a name of their own, and a new file shows
// nothing of the previous one's read-outs.
TEST_F(MeasureChartTest, PageLayoutAndReadOutsOfANewFile) {
  TForm1& f = open();
  for (QComboBox* cb : {f.w<QComboBox>("CB_A1"), f.w<QComboBox>("CB_D4")}) {
    int widest = 0;
    for (int i = 0; i < cb->count(); ++i) widest = std::max(widest, cb->fontMetrics().horizontalAdvance(cb->itemText(i)));
    EXPECT_GT(cb->width(), widest) << cb->objectName().toStdString();
  }

  load(f);
  QCoreApplication::processEvents();
  static const char* const swatches[8] = {"Lab_da1", "Lab_da2", "Lab_da3", "Lab_da4",
                                          "Lab_dd1", "Lab_dd2", "Lab_dd3", "Lab_dd4"};
  for (size_t k = 0; k < 8; ++k) {
    const QRect s = f.w<QWidget>(swatches[k])->geometry();
    size_t nearest = 99;
    int best = INT_MAX;
    for (size_t j = 0; j < 8; ++j) {
      const QRect c = f.w<QCheckBox>(QString("CBAA%1").arg(j + 1).toLatin1().constData())->geometry();
      const int d = std::abs(c.center().y() - s.center().y()) * 4 + std::abs(c.left() - s.right());
      if (d < best) best = d, nearest = j;
    }
    EXPECT_EQ(nearest, k) << swatches[k];
    EXPECT_LT(s.right(), f.w<QCheckBox>(QString("CBAA%1").arg(k + 1).toLatin1().constData())->geometry().left()) << swatches[k];
  }

  std::set<QString> names;
  prompts->modals["Frm_skal"].push_back([&](QDialog& d) {
    auto& s = static_cast<TFrm_skal&>(d);
    for (size_t k = 1; k <= 4; ++k)
      for (QWidget* field : {static_cast<QWidget*>(s.SkalMinFields[k]), static_cast<QWidget*>(s.SkalMaxFields[k])})
        names.insert(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name));
    return int(QDialog::Rejected);
  });
  f.w<QPushButton>("BB_SkalD")->click();
  EXPECT_EQ(names.size(), 8u);
  EXPECT_EQ(names.count(QString()), 0u);

  f.w<QRadioButton>("RBMessung")->click();
  f.c1MouseMoveInChart(2.0, 0);
  ASSERT_EQ(text(f, "LAA2"), "     2.5");
  ASSERT_EQ(text(f, "LAD2"), "OFF");
  // The next file has channel 1 only.
  load(f, "@1;3458;1;Actual speed;mm/s;0\r\n1;0.000;10\r\n1;1.000;20\r\n", "one.MES");
  for (const char* label : {"LAA2", "LAD1", "LAD2"}) EXPECT_EQ(text(f, label), "") << label;
  EXPECT_FALSE(f.w<QWidget>("LAA2")->isVisibleTo(&f));
}

// A long file shows its progress and can be cancelled; the chart then stays as it was.
TEST_F(MeasureChartTest, LongFileLoadCanBeCancelled) {
  TForm1& f = open();
  load(f);
  std::string big = "@1;3458;1;Actual speed;mm/s;0\r\n";
  while (big.size() < (6u << 20)) big += "1;12345.678;   12.35\r\n";
  bool sawBar = false;
  QTimer tick;
  tick.setInterval(0);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* bar = qobject_cast<QProgressDialog*>(top); bar && bar->isVisible() && !sawBar) {
        sawBar = true;
        EXPECT_EQ(bar->objectName(), "MesLoadProgress");
        QTest::mouseClick(bar->findChild<QPushButton*>(), Qt::LeftButton);
      }
  });
  tick.start();
  load(f, big, "big.MES");
  tick.stop();
  EXPECT_TRUE(sawBar);
  EXPECT_EQ(Samples.size(), 12u);  // the earlier file's
  EXPECT_TRUE(f.windowTitle().endsWith(" - run.MES"));
  EXPECT_EQ(f.w<QLineEdit>("E_2")->text(), "Motor current");
}

}  // namespace
}  // namespace vesk
