#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include "app/measure_page_fixture.h"
#include "fixtures/system_input.h"
#include "fixtures/window_input.h"
#include "monitor/mes_file.h"
#include "model/language.h"
#include "app/measure_chart.h"
#include "frame_dialogs/skal.h"
#include "platform/widgets.h"

namespace vesk {
namespace {

TEST_F(MeasurePageTest, SignalListsKeepTheirPositionAcrossModels) {
  TForm1& f = open();
  QComboBox* a1 = f.w<QComboBox>("CB_A1");
  QComboBox* d1 = f.w<QComboBox>("CB_D1");
  EXPECT_EQ(a1->count(), 14);
  EXPECT_EQ(d1->count(), 24);
  EXPECT_EQ(a1->currentIndex(), 0);
  EXPECT_EQ(a1->itemText(2), "P1614-Motor current A");
  EXPECT_EQ(d1->itemText(0), "P3440-I1 Drive enable");
  EXPECT_EQ(f.w<QPushButton>("BB_RX_PNV")->text(), QString::fromStdString(Texts(316)));

  a1->setCurrentIndex(3);
  f.w<QComboBox>("CB_A2")->setCurrentIndex(13);  // the last standard signal: the hydraulic list is shorter
  f.BB_RX_PNVClick();
  EXPECT_EQ(f.w<QPushButton>("BB_RX_PNV")->text(), QString::fromStdString(Texts(317)));
  EXPECT_EQ(a1->currentIndex(), 3);
  EXPECT_EQ(a1->currentText(), "P1601-Pump speed 1/min");
  EXPECT_EQ(f.w<QComboBox>("CB_A2")->currentIndex(), -1);
  f.w<QCheckBox>("CBA2")->click();
  EXPECT_TRUE(CfgRec.CH[2].Aktiv);
  EXPECT_EQ(CfgRec.CH[2].PNum, 0);  // no signal at that position
  f.BB_RX_PNVClick();
  EXPECT_EQ(f.w<QComboBox>("CB_A2")->currentIndex(), 0);  // no selection: the first item
}

TEST_F(MeasurePageTest, ChannelChecksDriveStartButtonAndScales) {
  TForm1& f = open();
  auto* mess = f.w<QPushButton>("BB_Mess");
  EXPECT_FALSE(mess->isEnabled());
  f.w<QCheckBox>("CBD2")->click();
  EXPECT_TRUE(mess->isEnabled());
  EXPECT_TRUE(CfgRec.CH[6].Aktiv);
  EXPECT_TRUE(f.w<QLabel>("LD2")->isVisibleTo(&f));
  f.w<QCheckBox>("CBD2")->click();
  EXPECT_FALSE(mess->isEnabled());

  f.w<QComboBox>("CB_A3")->setCurrentIndex(2);
  f.w<QCheckBox>("CBA3")->click();
  EXPECT_TRUE(mess->isEnabled());
  EXPECT_TRUE(f.chart()->y(3)->visible());
  EXPECT_EQ(f.chart()->y(3)->label(), "A");
  EXPECT_EQ(yRange(f, 3), QCPRange(0, 1000));

  f.chart()->y(3)->setRange(5, 6);
  f.w<QComboBox>("CB_A3")->setCurrentIndex(0);
  f.A_Edit_Change(2);
  EXPECT_EQ(CfgRec.CH[3].PNum, 3458);
  EXPECT_EQ(f.chart()->y(3)->label(), "mm/s");
  EXPECT_EQ(yRange(f, 3), QCPRange(0, 1000));

  // A digital signal alone takes effect at the next check-box click.
  EXPECT_EQ(CfgRec.CH[5].Bit, 1);
  f.w<QComboBox>("CB_D1")->setCurrentIndex(5);
  EXPECT_EQ(CfgRec.CH[5].Bit, 1);
  f.w<QCheckBox>("CBD1")->click();
  EXPECT_EQ(CfgRec.CH[5].Bit, 6);
}

TEST_F(MeasurePageTest, RecordingOnTheSimulator) {
  TForm1& f = open();
  LiveDrive live(*session, clock);
  sim::DriveSim& drive = live.drive;
  f.w<QComboBox>("CB_A1")->setCurrentIndex(7);  // 1612 DC link voltage
  f.w<QCheckBox>("CBA1")->click();
  f.w<QComboBox>("CB_D1")->setCurrentIndex(1);  // 3440 bit 2
  f.w<QCheckBox>("CBD1")->click();
  drive.setValue(3440, 0, 0x02);

  // While the recorder runs, each turn of the event loop moves the drive's clock on; after a
  // number of telegrams the button is clicked again.
  auto* tabs = f.w<QTabWidget>("Aktuell");
  bool looked = false, sawRecording = false, pageKept = false;
  QTimer tick;
  tick.setInterval(0);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    drive.advanceMs(100);
    if (drive.requests().size() >= 6 && !looked) {
      looked = true;
      sawRecording = session->Link.MessungAktiv && !f.w<QWidget>("GB_Ana")->isEnabled() &&
                     !f.w<QWidget>("BB_Load")->isEnabled() && !f.w<QWidget>("SB_Load")->isEnabled() &&
                     f.w<QPushButton>("BB_Mess")->text() == QString::fromStdString(Texts(216));
      tabs->setCurrentWidget(f.page("TS_Para"));
      pageKept = tabs->currentWidget() == f.page("TS_Graf");
    }
    if (drive.requests().size() >= 12 && session->Link.MessungAktiv) {
      f.w<QPushButton>("BB_Mess")->click();
      f.w<QPushButton>("BB_Mess")->click();  // a start before the stopped pass has ended is refused
    }
  });
  tick.start();
  f.w<QPushButton>("BB_Mess")->click();
  tick.stop();

  EXPECT_TRUE(sawRecording);
  EXPECT_TRUE(pageKept);
  EXPECT_FALSE(session->Link.MessungAktiv);
  EXPECT_FALSE(f.w<QPushButton>("BB_Mess")->isChecked());
  EXPECT_EQ(f.w<QPushButton>("BB_Mess")->text(), QString::fromStdString(Texts(215)));
  EXPECT_TRUE(f.w<QWidget>("GB_Ana")->isEnabled());
  EXPECT_TRUE(f.w<QWidget>("SB_Load")->isEnabled());
  EXPECT_TRUE(f.w<QWidget>("BB_Save")->isEnabled());
  EXPECT_TRUE(Recorder.DatenVorhanden);
  EXPECT_TRUE(f.chart()->view().ChartBuilt);

  // Two slots sent in turn; every node is drawn and counted.
  int analog = 0, digital = 0;
  for (const TMessPunkt& p : Samples.items()) (p.Kanal == 1 ? analog : digital) += 1;
  EXPECT_GE(analog, 5);
  EXPECT_GE(digital, 4);
  EXPECT_EQ(static_cast<size_t>(analog + digital), Samples.size());
  EXPECT_EQ(f.chart()->caption(), QString::fromStdString(Texts(307)) + " " + QString::number(Samples.size()));
  ASSERT_NE(f.chart()->trace(1, 1), nullptr);
  EXPECT_EQ(f.chart()->trace(1, 1)->dataCount(), analog);
  EXPECT_EQ(f.chart()->trace(9, 5)->dataCount(), digital);
  EXPECT_DOUBLE_EQ(f.chart()->trace(9, 5)->data()->at(digital - 1)->value, 47 + 10);  // track of channel 5, bit set
  EXPECT_EQ(text(f, "LA1"), "     560");
  EXPECT_EQ(text(f, "LD1"), "ON");
  EXPECT_DOUBLE_EQ(f.chart()->x(1)->range().upper, Samples.items().back().Time);
  EXPECT_EQ(f.chart()->x(9)->range(), f.chart()->x(1)->range());
}

// A recording over the adapter, after an operation on the COM port: pulled out, the adapter ends
// the recording with its own message, the samples so far are kept, and not one telegram goes to
// the drive at the COM port.
TEST_F(MeasurePageTest, APulledAdapterEndsTheRecordingOnItsOwnLine) {
  TForm1& f = open();
  LiveDrive live(*session, clock);
  sim::DriveSim& comDrive = live.drive;
  sim::DriveSim usbDrive(sim::DriveModel::Standard);
  comDrive.setValue(1612, 0, 3000);
  usbDrive.setValue(1612, 0, 6000);
  f.w<QComboBox>("CB_PKW")->setCurrentIndex(0);  // a single telegram on the COM port first
  f.w<TNumIO>("NIO_Para")->setValue(1612);
  f.BB_SendClick();
  ASSERT_EQ(f.w<TNumIO>("NIO_WE")->value(), 3000);
  sim::SimUsbAdapter& adapter = hid.plug(usbDrive, "ORVANTA DRIVES", "A17");
  ASSERT_TRUE(session->Link.UsbMode);
  comDrive.clearRequests();
  prompts->messages.clear();

  f.w<QComboBox>("CB_A1")->setCurrentIndex(7);  // 1612 DC link voltage
  f.w<QCheckBox>("CBA1")->click();
  QTimer tick;
  tick.setInterval(0);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    comDrive.advanceMs(50);
    if (usbDrive.requests().size() == 6 && adapter.plugged) hid.unplug(adapter);
  });
  tick.start();
  f.w<QPushButton>("BB_Mess")->click();
  tick.stop();

  EXPECT_FALSE(session->Link.MessungAktiv);
  EXPECT_FALSE(f.w<QPushButton>("BB_Mess")->isChecked());
  EXPECT_TRUE(comDrive.requests().empty()) << comDrive.requests().size() << " telegrams to the COM drive";
  ASSERT_GE(Samples.size(), 5u);
  const double usbValue = Samples.items().front().Value;
  for (const TMessPunkt& p : Samples.items()) EXPECT_EQ(p.Value, usbValue) << "a sample from another drive";
  EXPECT_TRUE(Recorder.DatenVorhanden);
  // Said once, naming the adapter; the chart keeps the reason it ended.
  ASSERT_EQ(prompts->messages.size(), 1u);
  const std::string& m = prompts->messages[0].text;
  EXPECT_NE(m.find(Texts(650)), std::string::npos) << m;
  EXPECT_NE(m.find("Serial=A17"), std::string::npos) << m;
  EXPECT_EQ(m.find(Texts(460)), std::string::npos) << m;
  EXPECT_TRUE(f.chart()->notice().contains("Serial=A17")) << f.chart()->notice().toStdString();
}

TEST_F(MeasurePageTest, SaveAskBeforeOverwriteAndLoadIntoFileMode) {
  TForm1& f = open();
  f.w<QComboBox>("CB_A1")->setCurrentIndex(2);  // 1614, two decimals
  f.w<QCheckBox>("CBA1")->click();
  Samples.append({0.5, 12.3456, 1});
  const std::string path = work.file("out.MES");
  prompts->files.push_back(path);
  f.BB_SaveClick();
  const std::string saved = TempDir::readFile(path);
  EXPECT_NE(saved.find("@1;1614;1;Motor current;A;0\r\n"), std::string::npos);
  EXPECT_NE(saved.find("1;0.500;   12.35\r\n"), std::string::npos);
  EXPECT_TRUE(f.windowTitle().endsWith(" - out.MES"));
  // In the window's language (English here), as its title.
  EXPECT_EQ(prompts->fileRequests.back().filter, "Measurement file  (*.MES)|*.MES");
  EXPECT_EQ(prompts->fileRequests.back().title, "Measurement files");
  EXPECT_FALSE(prompts->fileRequests.back().open);

  Samples.append({1.5, 1, 1});
  prompts->files.push_back(path);
  prompts->answers.push_back(mrNo);
  f.BB_SaveClick();
  EXPECT_EQ(TempDir::readFile(path), saved);
  ASSERT_FALSE(prompts->messages.empty());
  EXPECT_EQ(prompts->messages.back().text, path + "\r\n" + Texts(278) + "\r\n\r\n" + Texts(279));
  EXPECT_EQ(prompts->messages.back().type, mtWarning);

  load(f);
  EXPECT_TRUE(f.chart()->view().DateiModus);
  EXPECT_TRUE(f.w<QWidget>("GB_File")->isVisibleTo(&f));
  EXPECT_FALSE(f.w<QWidget>("BB_Save")->isEnabled());
  EXPECT_FALSE(f.w<QWidget>("BB_Mess")->isEnabled());
  EXPECT_EQ(Samples.size(), 12u);
  EXPECT_EQ(f.w<QLineEdit>("E_2")->text(), "Motor current");
  EXPECT_TRUE(f.w<QCheckBox>("CBAA6")->isChecked());
  EXPECT_FALSE(f.w<QCheckBox>("CBAA3")->isEnabled());
  EXPECT_EQ(f.ValueLabels[1], f.w<QLabel>("LAA1"));
  EXPECT_EQ(f.chart()->caption(), QString::fromStdString(Texts(307)) + " 12");
  EXPECT_TRUE(f.windowTitle().endsWith(" - run.MES"));
  EXPECT_EQ(f.chart()->y(2)->label(), "A");
  EXPECT_EQ(Frame.LastFolder, work.path() + "/");
  // Auto range: the data's span with 5 per cent at each end.
  EXPECT_DOUBLE_EQ(yRange(f, 1).lower, -30 - 2.5);
  EXPECT_DOUBLE_EQ(yRange(f, 1).upper, 20 + 2.5);

  // Another extension is refused silently; a file that cannot be read is reported and
  // changes nothing.
  const size_t messages = prompts->messages.size();
  load(f, "1;1;1;1;1;1\r\n", "other.txt");
  EXPECT_EQ(prompts->messages.size(), messages);
  prompts->files.push_back(work.file("gone.MES"));
  f.w<QPushButton>("BB_Load")->click();
  ASSERT_EQ(prompts->messages.size(), messages + 1);
  EXPECT_EQ(prompts->messages.back().text.rfind(Texts(181) + ": " + work.file("gone.MES"), 0), 0u);
  EXPECT_EQ(Samples.size(), 12u);
  EXPECT_TRUE(f.windowTitle().endsWith(" - run.MES"));

  f.w<QPushButton>("BB_New")->click();
  EXPECT_FALSE(f.chart()->view().DateiModus);
  EXPECT_FALSE(Recorder.DatenVorhanden);
  EXPECT_TRUE(Samples.empty());
  EXPECT_FALSE(f.w<QWidget>("GB_File")->isVisibleTo(&f));
  EXPECT_EQ(f.ValueLabels[1], f.w<QLabel>("LA1"));
  EXPECT_EQ(f.chart()->traceCount(), 0);
  EXPECT_TRUE(f.w<QWidget>("BB_Mess")->isEnabled());  // channel 1 is still checked
  EXPECT_EQ(f.windowTitle().toStdString(), Frame.BaseTitle);
}

TEST_F(MeasurePageTest, TimeCursorAndReadOut) {
  TForm1& f = open();
  load(f);
  f.c1MouseDown(1.0);  // no time-cursor mode: nothing happens
  EXPECT_EQ(f.chart()->cursorLineCount(), 0);

  f.w<QRadioButton>("RBMessung")->click();
  EXPECT_TRUE(f.chart()->view().TimeCursorMode);
  EXPECT_TRUE(f.w<QWidget>("L_dt")->isVisibleTo(&f));
  const int traces = f.chart()->traceCount();
  f.c1MouseDown(0.5);
  f.c1MouseDown(2.0);
  EXPECT_EQ(text(f, "L_dt"), "   1.500 s");
  f.c1MouseDown(2.75);  // a third click starts over from the second
  EXPECT_EQ(f.chart()->cursorLineTimes(), (std::vector<double>{2.0, 2.75}));
  EXPECT_EQ(text(f, "L_dt"), "   0.750 s");

  f.c1MouseMoveInChart(1.0, 0);  // only samples strictly before the cursor
  EXPECT_EQ(text(f, "LAA1"), "      10");
  EXPECT_EQ(text(f, "LAD1"), "OFF");
  f.c1MouseMoveInChart(2.0, 0);
  EXPECT_EQ(text(f, "LAA1"), "      20");
  EXPECT_EQ(text(f, "LAA2"), "     2.5");  // the decimals the file's values carry
  EXPECT_EQ(text(f, "LAD1"), "ON");
  EXPECT_EQ(f.w<QLabel>("LAD1")->palette().color(QPalette::WindowText), QColor(0, 255, 0));
  EXPECT_EQ(text(f, "LAD2"), "OFF");
  f.c1MouseMoveInChart(-1, 0);  // before the first sample: the labels keep their text
  EXPECT_EQ(text(f, "LAA1"), "      20");

  // Choosing the mode again takes the cursor lines away, and nothing else.
  f.w<QRadioButton>("RBMessung")->click();
  EXPECT_EQ(f.chart()->cursorLineCount(), 0);
  EXPECT_EQ(f.chart()->traceCount(), traces);
  EXPECT_EQ(f.chart()->view().CursorClicks, 0);

  // A real click on the plot lands at the time under the mouse.
  f.chart()->plot()->replot();
  const int px = static_cast<int>(f.chart()->x(9)->coordToPixel(1.5));
  QTest::mouseClick(f.chart()->plot(), Qt::LeftButton, {}, QPoint(px, f.chart()->plot()->height() / 2));
  ASSERT_EQ(f.chart()->cursorLineCount(), 1);
  EXPECT_NEAR(f.chart()->cursorLineTimes()[0], 1.5, 0.05);

  f.w<QRadioButton>("RBPAN")->click();
  EXPECT_FALSE(f.chart()->view().TimeCursorMode);
  EXPECT_EQ(f.chart()->mouseAction(), MeasureChart::maPan);
}

// A loaded file keeps no decimals of its channels but in its values: the read-outs show as many
// as the values carry, whichever separator they were written with.
TEST_F(MeasurePageTest, ReadOutsOfALoadedFileShowTheDecimalsOfItsValues) {
  TForm1& f = open();
  load(f,
       "@1;1612;1;DC link voltage;V;0\r\n@1;1614;1;Motor current;A;0\r\n@1;1620;1;Car position;m;0\r\n"
       "1;0.000;560\r\n2;0.000; 1736.22\r\n3;0.000;   1,234\r\n"
       "1;1.000;545\r\n2;1.000;   -3.00\r\n3;1.000;   2,000\r\n");
  f.w<QRadioButton>("RBMessung")->click();
  struct Case { double at; const char* la1; const char* la2; const char* la3; };
  for (const Case& c : {Case{0.5, "     560", " 1736.22", "   1.234"}, Case{2.0, "     545", "   -3.00", "   2.000"}}) {
    f.c1MouseMoveInChart(c.at, 0);
    EXPECT_EQ(text(f, "LAA1"), c.la1) << c.at;
    EXPECT_EQ(text(f, "LAA2"), c.la2) << c.at;
    EXPECT_EQ(text(f, "LAA3"), c.la3) << c.at;
  }
}

// The count and the measured time stand beside the chart they describe: an empty file counts
// no samples, and a time measured on a file is gone with it.
TEST_F(MeasurePageTest, CountAndTimeDescribeTheChartShown) {
  TForm1& f = open();
  auto measured = [&] {
    load(f);
    f.w<QRadioButton>("RBMessung")->click();
    f.c1MouseDown(0.5);
    f.c1MouseDown(2.0);
    ASSERT_EQ(text(f, "L_dt"), "   1.500 s");
  };
  measured();
  load(f, "@1;1612;1;DC link voltage;V;0\r\n", "empty.MES");
  EXPECT_EQ(f.chart()->caption(), QString::fromStdString(Texts(307)) + " 0");
  EXPECT_EQ(text(f, "L_dt"), "");

  measured();
  f.w<QPushButton>("BB_New")->click();
  EXPECT_EQ(text(f, "L_dt"), "");
  LiveDrive live(*session, clock);
  f.w<QCheckBox>("CBA1")->click();
  QString during = "not seen";
  QTimer tick;
  tick.setInterval(0);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    live.drive.advanceMs(100);
    if (live.drive.requests().size() < 6 || !session->Link.MessungAktiv) return;
    during = text(f, "L_dt");
    f.w<QPushButton>("BB_Mess")->click();
  });
  tick.start();
  f.w<QPushButton>("BB_Mess")->click();
  tick.stop();
  EXPECT_EQ(during, "");
}

TEST_F(MeasurePageTest, FileChannelSwitchesGridAndZoomAll) {
  TForm1& f = open();
  load(f);
  EXPECT_TRUE(f.w<QRadioButton>("RB_Raster1")->isEnabled());
  EXPECT_TRUE(f.w<QRadioButton>("RB_Raster2")->isEnabled());
  EXPECT_FALSE(f.w<QRadioButton>("RB_Raster3")->isEnabled());
  f.w<QRadioButton>("RB_Raster2")->click();
  EXPECT_EQ(f.chart()->gridLayer(), 2);

  const int traces = f.chart()->traceCount();
  f.w<QCheckBox>("CBAA1")->click();  // analog: hidden, not redrawn
  EXPECT_FALSE(f.chart()->layerVisible(1));
  EXPECT_FALSE(f.chart()->y(1)->visible());
  EXPECT_EQ(f.chart()->traceCount(), traces);
  EXPECT_EQ(f.chart()->gridLayer(), 2);

  f.chart()->y(2)->setRange(-1, 1);
  f.w<QCheckBox>("CBAA5")->click();  // digital: redrawn without auto range
  EXPECT_FALSE(Recorder.ChannelShown[5]);
  EXPECT_EQ(f.chart()->trace(9, 5), nullptr);
  EXPECT_NE(f.chart()->trace(9, 6), nullptr);
  EXPECT_EQ(yRange(f, 2), QCPRange(-1, 1));
  EXPECT_TRUE(f.w<QRadioButton>("RB_No_Raster")->isChecked());

  f.w<QRadioButton>("RB_Raster1")->click();
  f.w<QPushButton>("BB_Norm")->click();
  EXPECT_EQ(f.chart()->gridLayer(), 0);
  EXPECT_TRUE(f.w<QRadioButton>("RB_No_Raster")->isChecked());
  EXPECT_DOUBLE_EQ(yRange(f, 2).lower, 1.5 - 0.1);
}

TEST_F(MeasurePageTest, ScalingDialogRoundTrip) {
  TForm1& f = open();
  load(f);
  f.w<QRadioButton>("RBMessung")->click();
  f.chart()->y(2)->setRange(0.12345, 7);
  f.chart()->y(3)->setRange(-2, 3);
  std::array<QString, 5> units;
  prompts->modals["Frm_skal"].push_back([&](QDialog& d) {
    auto& s = static_cast<TFrm_skal&>(d);
    for (size_t k = 1; k <= 4; ++k) units[k] = s.UnitMin[k]->text();
    EXPECT_EQ(s.SkalMinFields[2]->text(), "0.123");
    s.SkalMinFields[1]->setText("1,5");
    s.SkalMaxFields[1]->setText("20.");
    s.SkalMinFields[4]->setText("x");
    s.okButton()->click();
    return d.result();
  });
  f.w<QPushButton>("BB_SkalD")->click();
  EXPECT_EQ(units[1], "mm/s");  // the file's units
  EXPECT_EQ(units[2], "A");
  EXPECT_EQ(yRange(f, 1), QCPRange(1.5, 20));
  EXPECT_EQ(yRange(f, 2), QCPRange(0.123, 7));  // written back at three decimals
  EXPECT_EQ(yRange(f, 3), QCPRange(-2, 3));
  EXPECT_EQ(yRange(f, 4).lower, 0);  // not a number: 0
  EXPECT_FALSE(f.chart()->view().TimeCursorMode);

  // Closing without OK keeps the ranges; the live button shows the live units.
  f.w<QPushButton>("BB_New")->click();
  f.w<QComboBox>("CB_A2")->setCurrentIndex(2);
  f.w<QCheckBox>("CBA2")->click();
  prompts->modals["Frm_skal"].push_back([&](QDialog& d) {
    auto& s = static_cast<TFrm_skal&>(d);
    units[2] = s.UnitMax[2]->text();
    s.SkalMinFields[2]->setText("500");
    s.closeButton()->click();
    return d.result();
  });
  f.w<QPushButton>("BB_Skal")->click();
  EXPECT_EQ(units[2], "A");
  EXPECT_EQ(yRange(f, 2), QCPRange(0, 1000));
}

TEST_F(MeasurePageTest, ColourLabelsChooseTheTraceColour) {
  TForm1& f = open();
  prompts->modals["ColorDialog"].push_back([](QDialog& d) {
    static_cast<QColorDialog&>(d).setCurrentColor(QColor(1, 2, 3));
    return int(QDialog::Accepted);
  });
  QTest::mouseClick(f.w<QLabel>("lab_ma2"), Qt::LeftButton);
  EXPECT_EQ(CfgRec.CH[2].Farbe, 0x030201);
  EXPECT_EQ(f.w<QLabel>("Lab_da2")->palette().color(QPalette::Window), QColor(1, 2, 3));
  EXPECT_EQ(f.chart()->y(2)->tickLabelColor(), QColor(1, 2, 3));

  const int32_t before = CfgRec.CH[7].Farbe;
  QTest::mouseClick(f.w<QLabel>("lab_md3"), Qt::LeftButton);  // no script: cancelled
  EXPECT_EQ(CfgRec.CH[7].Farbe, before);
  EXPECT_EQ(std::count(prompts->modalsShown.begin(), prompts->modalsShown.end(), "ColorDialog"), 2);
}


TEST_F(MeasurePageTest, ClosingTheWindowEndsARecording) {
  TForm1& f = open();
  LiveDrive live(*session, clock);
  sim::DriveSim& drive = live.drive;
  f.w<QCheckBox>("CBA1")->click();
  prompts->answers.push_back(mrNo);  // the recording is not saved
  QTimer tick;
  tick.setInterval(0);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    drive.advanceMs(100);
    if (drive.requests().size() >= 5 && f.isVisible()) f.close();
  });
  tick.start();
  f.w<QPushButton>("BB_Mess")->click();
  tick.stop();
  QCoreApplication::processEvents();  // the close goes on once the recording has ended
  EXPECT_TRUE(isClosed());
  EXPECT_TRUE(settingsWritten());
  EXPECT_FALSE(session->Link.MessungAktiv);
  EXPECT_FALSE(f.w<QPushButton>("BB_Mess")->isChecked());
  EXPECT_TRUE(f.chart()->view().ChartBuilt);  // the recording was still redrawn
  EXPECT_LE(drive.requests().size(), 6u);
  // Asked once, while it ran.
  EXPECT_EQ(std::count_if(prompts->messages.begin(), prompts->messages.end(),
                          [](const auto& m) { return m.text == Texts(545); }),
            1);
}

// Neither the window's close nor Exit drops a recording no file holds without the question a
// changed set gets: Esc keeps everything (a running recording goes on), "Yes" saves first.
TEST_F(MeasurePageTest, AnUnsavedRecordingIsAskedAboutBeforeTheWindowCloses) {
  TForm1& f = open();
  LiveDrive live(*session, clock);
  sim::DriveSim& drive = live.drive;
  f.w<QCheckBox>("CBA1")->click();
  auto questions = [&] {
    return std::count_if(prompts->messages.begin(), prompts->messages.end(), [](const auto& m) {
      return m.text == Texts(545) && m.type == mtConfirmation && (m.buttons & mbEscCancels);
    });
  };
  size_t closedAt = 0;
  QTimer tick;
  tick.setInterval(0);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    drive.advanceMs(100);
    const size_t n = drive.requests().size();
    if (n >= 5 && closedAt == 0) {
      prompts->answers.push_back(mrCancel);  // Esc
      test::SystemClose(&f);
      closedAt = n;
    }
    if (closedAt > 0 && n >= closedAt + 10 && session->Link.MessungAktiv) f.w<QPushButton>("BB_Mess")->click();
  });
  tick.start();
  f.w<QPushButton>("BB_Mess")->click();
  tick.stop();
  QCoreApplication::processEvents();
  EXPECT_FALSE(isClosed());
  EXPECT_EQ(questions(), 1);
  EXPECT_GE(drive.requests().size(), closedAt + 10);  // it went on after the question
  const std::vector<TMessPunkt> recorded = Samples.items();
  ASSERT_GT(recorded.size(), 10u);

  // Stopped: the close and Exit ask again; Esc keeps the window and the samples.
  for (QWidget* exit : {static_cast<QWidget*>(nullptr), f.w<QWidget>("SB_Ende")}) {
    prompts->answers.push_back(mrCancel);
    if (exit) test::SystemClick(exit);
    else test::SystemClose(&f);
    QCoreApplication::processEvents();
    EXPECT_FALSE(isClosed());
  }
  EXPECT_EQ(questions(), 3);
  EXPECT_EQ(Samples.size(), recorded.size());
  EXPECT_TRUE(Recorder.DatenVorhanden);

  // "Yes" saves the recording, then the window closes.
  const std::string path = work.file("kept.MES");
  prompts->answers.push_back(mrYes);
  prompts->files.push_back(path);
  test::SystemClick(f.w<QWidget>("SB_Ende"));
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_TRUE(isClosed());
  EXPECT_EQ(questions(), 4);
  MesFileData file;
  ASSERT_TRUE(ReadMesFile(path, Recorder.DateiKanal, file));
  EXPECT_EQ(file.samples.size(), recorded.size());
}

// The close question during a recording is the real message box, with its three answers as
// buttons in the window's language, and the recording goes on sampling while it is open: no
// pause, no break in the trace. "No" then discards the recording and the window closes.
TEST_F(MeasurePageTest, TheCloseQuestionLetsTheRecordingGoOn) {
  TForm1& f = open();  // English
  LiveDrive live(*session, clock);
  sim::DriveSim& drive = live.drive;
  f.w<QCheckBox>("CBA1")->click();
  PromptResponder* script = InstallPromptResponder(nullptr);  // the real dialogs
  size_t closedAt = 0, answeredAt = 0;
  int turnsOpen = 0;  // a question that held the recording up is answered all the same
  QStringList buttons;
  QTimer tick;
  tick.setInterval(0);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    drive.advanceMs(100);
    const size_t n = drive.requests().size();
    if (n >= 5 && closedAt == 0) {
      test::SystemClose(&f);
      closedAt = n;
    }
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || answeredAt > 0 || (n < closedAt + 20 && ++turnsOpen < 500)) return;
    for (QAbstractButton* b : box->buttons()) buttons << b->text();
    answeredAt = n;
    test::SystemDrag(box->button(QMessageBox::No));
  });
  tick.start();
  f.w<QPushButton>("BB_Mess")->click();
  tick.stop();
  QCoreApplication::processEvents();
  InstallPromptResponder(script);
  ASSERT_GT(answeredAt, closedAt + 19);  // sampled on while the question was open
  buttons.sort();
  EXPECT_EQ(buttons, QStringList({"&Cancel", "&No", "&Yes"}));
  size_t during = 0;
  const double closedTime = (drive.requests()[closedAt - 1].timeMs - drive.requests().front().timeMs) / 1000.0;
  for (const TMessPunkt& p : Samples.items()) during += p.Time > closedTime;
  EXPECT_GE(during, 15u);
  const QCPGraph* g = f.chart()->trace(1, 1);
  ASSERT_NE(g, nullptr);
  for (int i = 0; i < g->dataCount(); ++i) EXPECT_FALSE(std::isnan(g->data()->at(i)->value)) << i;
  EXPECT_TRUE(isClosed());
  EXPECT_TRUE(settingsWritten());
}

// The colour swatches are reached by Tab, right after their channel's signal, and Space or
// Return on one opens the colour choice (keys through the window system's queue).
TEST_F(MeasurePageTest, ColourSwatchesAreReachedByKeyboard) {
  TForm1& f = open();
  f.activateWindow();
  int opened = 0;
  for (int key : {Qt::Key_Space, Qt::Key_Return}) {
    f.w<QWidget>("CB_A2")->setFocus();
    test::PressKey(&f, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), f.w<QWidget>("lab_ma2"));
    test::PressKey(&f, key);
    EXPECT_EQ(std::count(prompts->modalsShown.begin(), prompts->modalsShown.end(), "ColorDialog"), ++opened);
  }
}

// A measurement file saved into another folder: the next load dialog opens there.
TEST_F(MeasurePageTest, TheLoadDialogFollowsASaveIntoAnotherFolder) {
  TForm1& f = open();
  Samples.append({0.5, 1, 1});
  std::filesystem::create_directories(work.file("elsewhere"));
  prompts->files.push_back(work.file("elsewhere/kept.MES"));
  f.BB_SaveClick();
  ASSERT_TRUE(std::filesystem::exists(work.file("elsewhere/kept.MES")));
  prompts->files.push_back(std::nullopt);
  f.BB_LoadClick();
  ASSERT_EQ(prompts->fileRequests.size(), 2u);
  EXPECT_TRUE(prompts->fileRequests.back().open);
  EXPECT_EQ(std::filesystem::path(prompts->fileRequests.back().initialDir).lexically_normal(),
            std::filesystem::path(work.file("elsewhere/")).lexically_normal());
}

TEST_F(MeasurePageTest, MouseModes) {
  TForm1& f = open();
  struct Case { const char* radio; MeasureChart::MouseAction action; bool cursorMode; QCP::Interactions interactions; };
  const Case cases[] = {
      {"RBPAN", MeasureChart::maPan, false, QCP::iRangeDrag},
      {"RBZoomWindPos", MeasureChart::maZoomWindPos, false, {}},
      {"RBZoom", MeasureChart::maZoomDrag, false, QCP::iRangeZoom},
      {"RBMessung", MeasureChart::maNone, true, {}},
      {"RBZoomPanOff", MeasureChart::maNone, false, {}},
  };
  for (const Case& c : cases) {
    f.w<QRadioButton>(c.radio)->click();
    EXPECT_EQ(f.chart()->mouseAction(), c.action) << c.radio;
    EXPECT_EQ(f.chart()->view().TimeCursorMode, c.cursorMode) << c.radio;
    EXPECT_EQ(f.chart()->crossHairOn(), c.cursorMode) << c.radio;
    EXPECT_EQ(f.chart()->plot()->interactions(), c.interactions) << c.radio;
    EXPECT_EQ(f.chart()->plot()->selectionRectMode(), c.action == MeasureChart::maZoomWindPos ? QCP::srmZoom : QCP::srmNone);
  }
}

}  // namespace
}  // namespace vesk
