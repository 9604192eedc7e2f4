// The measurement page under test: the program started on it, with measurement files loaded
// through its load button.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>
#include <qcustomplot.h>

#include "app/measure_chart.h"
#include "fixtures/app_fixture.h"
#include "fixtures/sim_link.h"

namespace vesk {

using test::SimLink;
using test::TempDir;

// The simulated drive on COM port 0, for recordings from the page: the window's session (made
// on CLOCK) is on it while this lives.
struct LiveDrive {
  sim::DriveSim drive;
  SimLink link;
  LiveDrive(DriveSession& session, test::TestClock& clock) : link(drive, session, clock) {
    CfgRec.Port = 0;
    session.SerCom.SetCOMPort(0);
  }
};

// A measurement file of two analog and two digital channels, written by hand.
const char* const kFile =
    "// Kembarune Messdatei\r\n"
    "// Kanaele\r\n"
    "@1;3458;1;Actual speed;mm/s;0\r\n"
    "@1;1614;1;Motor current;A;0\r\n"
    "@0;0;1;--;;0\r\n"
    "@0;0;1;--;;0\r\n"
    "@1;3440;1;I2 Direction up;;2\r\n"
    "@1;1992;1;Status fault;;4\r\n"
    "// Kanal;Zeit [s];Wert\r\n"
    "1;0.000;10\r\n2;0.000;1,5\r\n5;0.000;0\r\n6;0.000;8\r\n"
    "1;1.000;20\r\n2;1.000;2,5\r\n5;1.000;2\r\n6;1.000;0\r\n"
    "1;3.000;-30\r\n2;3.000;3,5\r\n5;3.000;2\r\n6;3.000;0\r\n";

class MeasurePageTest : public test::AppFixture {
 protected:
  TForm1& open() {
    work.copyIn(test::DataFolder() + "/_Messdata.csv");
    writeSettings("[GLOBAL]\r\nSprache=1\r\n");
    TForm1& f = start();
    f.w<QTabWidget>("Aktuell")->setCurrentWidget(f.page("TS_Graf"));
    return f;
  }

  // Loads kFile (or TEXT) through the load button.
  void load(TForm1& f, const std::string& text = kFile, const std::string& name = "run.MES") {
    work.write(name, text);
    prompts->files.push_back(work.file(name));
    f.w<QPushButton>("BB_Load")->click();
  }

  QString text(TForm1& f, const char* name) { return f.w<QLabel>(name)->text(); }
  QCPRange yRange(TForm1& f, int layer) { return f.chart()->y(layer)->range(); }
};

}  // namespace vesk
