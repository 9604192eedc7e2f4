// What the user can do while the window waits on the drive, with input delivered the way the
// window system delivers it: clicks and the close request are queued and reach the window at the
// next pump of the running operation.
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>
#include <sys/resource.h>

#include <functional>
#include <map>
#include <optional>

#include "fixtures/app_fixture.h"
#include "fixtures/sim_link.h"
#include "link/clock.h"
#include "link/com_manager.h"
#include "link/exchange.h"
#include "link/wait.h"
#include "app/measure_chart.h"
#include "model/language.h"
#include "platform/widgets.h"
#include "pty_server.h"
#include "app/wait_discipline.h"

namespace vesk {
namespace {

using sim::DriveModel;
using sim::DriveSim;

class OperationInputTest : public test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    for (const char* file : {"RX745_Standard.RXV", "_Messdata.csv"})
      work.copyIn(test::DataFolder() + "/" + file);
  }
  void TearDown() override {
    endRun();
    AppFixture::TearDown();
  }

  // Starts the program with the drive simulator in-process on the moved clock.
  TForm1& begin() {
    endRun();
    writeSettings("[GLOBAL]\r\nSprache=1\r\nStatus=1\r\nMaster=RX745_Standard.RXV\r\n");
    TForm1& f = start();
    prompts->messages.clear();  // the start-up ones
    sim = std::make_unique<DriveSim>(DriveModel::Standard, work.file("RX745_Standard.RXV"));
    link = std::make_unique<test::SimLink>(*sim, *session, clock);
    view.sleep = [this](int ms) { sim->advanceMs(ms); };
    countTelegrams();
    return f;
  }

  // Runs SCRIPT[n] once the n-th telegram of the run has been exchanged.
  void countTelegrams() {
    telegrams = 0;
    script.clear();
    const auto bars = session->view.telegramDone;
    session->view.telegramDone = [this, bars] {
      if (bars) bars();
      if (const auto it = script.find(++telegrams); it != script.end()) it->second();
    };
  }

  // The windows go while their session is still on the simulator; the session goes after it
  // has been taken off.
  void endRun() {
    const bool ran = Windows.Form1 != nullptr;
    if (ran) {
      Windows.Form1->close();
      DestroyWindows();
    }
    link.reset();
    sim.reset();
    if (ran) finish();
  }

  QWidget* named(const char* name) const { return Windows.Form1->w<QWidget>(name); }
  void showPage(const char* name) {
    Windows.Form1->w<QTabWidget>("Aktuell")->setCurrentWidget(named(name));
    QCoreApplication::processEvents();  // laid out, so a click finds its control
  }
  QWidget* shownPage() const { return Windows.Form1->w<QTabWidget>("Aktuell")->currentWidget(); }

  // A left click at AT (default: the middle) of TARGET, queued as the window system sends it.
  static void click(QWidget* target, QPoint at = {-1, -1}, bool twice = false) {
    if (at.x() < 0) at = target->rect().center();
    QWindow* window = target->window()->windowHandle();
    const QPointF local = target->mapTo(target->window(), QPointF(at));
    const QPointF global = target->mapToGlobal(QPointF(at));
    for (int k = 0; k < (twice ? 2 : 1); ++k) {
      QWindowSystemInterface::handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton,
                                               QEvent::MouseButtonPress);
      QWindowSystemInterface::handleMouseEvent(window, local, global, Qt::NoButton, Qt::LeftButton,
                                               QEvent::MouseButtonRelease);
    }
  }
  void clickTab(const char* pageName) {
    auto* tabs = Windows.Form1->w<QTabWidget>("Aktuell");
    click(tabs->tabBar(), tabs->tabBar()->tabRect(tabs->indexOf(named(pageName))).center());
  }
  // The window manager's close (the title bar's close box).
  static void closeByWindowManager() { QWindowSystemInterface::handleCloseEvent(Windows.Form1->windowHandle()); }

  size_t count(uint16_t number, std::optional<int32_t> value = std::nullopt) const {
    size_t n = 0;
    for (const sim::Request& r : sim->requests()) n += r.number == number && (!value || r.value == *value);
    return n;
  }

  std::unique_ptr<DriveSim> sim;
  std::unique_ptr<test::SimLink> link;
  std::map<int, std::function<void()>> script;
  int telegrams = 0;
};

// A close during any operation ends it at its next step as a cancel: the drive's transfer is
// released and its 1401 restored where the operation started one, no error is reported, and
// then the window closes the usual way, with the save question.
TEST_F(OperationInputTest, ACloseEndsAnyOperationAsACancelThenClosesWithTheSaveQuestion) {
  struct Case {
    const char* name;
    const char* page;
    const char* button;
    int closeAt;  // telegram
    std::function<void(DriveSim&)> arrange;
    bool framing;  // the operation started a parameter transfer on the drive
    bool restores1401 = false;
    bool byExit = false;  // the tool bar's Exit instead of the window manager's close
  };
  const Case cases[] = {
      {"read all, waiting for the enable input", "TS_Para", "BB_Readall", 8, [](DriveSim& s) { s.setEnable(true); }, true},
      {"write all, in the walk", "TS_Para", "BB_Writeall", 40, [](DriveSim& s) { s.setValue(1401, 0, 3); }, true, true},
      {"fault logs, waiting for the ring", "TS_Betrieb", "B_Fehler", 34,
       [](DriveSim& s) { s.setReactionReads(1000000); }, false},
      {"status monitor", "TS_Anzeige", "B_Abfrage", 12, [](DriveSim&) {}, false},
      {"DCP query", "TS_DCP", "B_DCP_Abfrage", 12, [](DriveSim&) {}, false},
      {"DCP query, Exit from another page", "TS_DCP", "B_DCP_Abfrage", 12, [](DriveSim&) {}, false, false, true},
  };
  for (const Case& c : cases) {
    begin();
    c.arrange(*sim);
    ParamSet.ParamSetModified = true;
    prompts->answers = {mrNo, mrNo};  // "save the changes?" (read all asks before it starts, too)
    int64_t closedAt = -1, endedAt = -1;
    int telegramsAtClose = 0;
    if (c.byExit) script[c.closeAt - 6] = [&] { clickTab("TS_Para"); };
    script[c.closeAt] = [&] {
      if (c.byExit) click(named("SB_Ende"));
      else closeByWindowManager();
      closedAt = sim->nowMs();
      telegramsAtClose = telegrams;
    };
    const auto ended = session->view.operationsEnded;
    session->view.operationsEnded = [&, ended] {
      endedAt = sim->nowMs();
      ended();
    };
    showPage(c.page);
    click(named(c.button));
    QCoreApplication::processEvents();  // the click runs the operation
    QCoreApplication::processEvents();  // the close goes on once it has ended

    ASSERT_GE(closedAt, 0) << c.name << ": the operation ended before the close";
    EXPECT_TRUE(isClosed()) << c.name;
    EXPECT_TRUE(settingsWritten()) << c.name;
    EXPECT_LT(endedAt - closedAt, 1000) << c.name;
    EXPECT_LE(telegrams - telegramsAtClose, 3) << c.name;  // the try in flight, 1989 and 1401
    ASSERT_FALSE(prompts->messages.empty()) << c.name;
    EXPECT_EQ(prompts->messages.back().text, Texts(187)) << c.name;
    for (const auto& m : prompts->messages) EXPECT_NE(m.text.rfind(Texts(268), 0), 0u) << c.name << ": " << m.text;
    EXPECT_FALSE(session->Link.Polling || session->Link.DcpPolling || session->operation.transferRunning()) << c.name;
    if (c.framing) {
      EXPECT_EQ(sim->value(1989), 0) << c.name << ": the drive's transfer was not released";
    }
    if (c.restores1401) {
      EXPECT_EQ(sim->value(1401), 3) << c.name;
    }
    EXPECT_FALSE(session->SerCom.Active()) << c.name;
    endRun();
  }
}

// The DCP query goes on while another page is shown; the page tabs and its button still answer
// at once, so the user can go back and stop it.
TEST_F(OperationInputTest, TabAndStopClicksReachARunningDcpQueryOnAHiddenPage) {
  TForm1& f = begin();
  std::map<int, QWidget*> pageAt;
  int64_t stopClickMs = -1;
  for (int n = 1; n <= 40; ++n) {
    script[n] = [&, n] {
      pageAt[n] = shownPage();
      if (n == 4) clickTab("TS_Para");
      if (n == 10) clickTab("TS_DCP");
      if (n == 16) {
        click(named("B_DCP_Abfrage"));
        stopClickMs = sim->nowMs();
      }
    };
  }
  showPage("TS_DCP");
  click(named("B_DCP_Abfrage"));
  QCoreApplication::processEvents();

  EXPECT_EQ(pageAt[5], named("TS_Para"));  // the next telegram already runs behind the new page
  EXPECT_EQ(pageAt[9], named("TS_Para"));
  EXPECT_EQ(pageAt[11], named("TS_DCP"));
  EXPECT_EQ(telegrams, 16);  // the query ended with the pass of the stop click
  EXPECT_LT(sim->nowMs() - stopClickMs, 1000);
  EXPECT_FALSE(session->Link.DcpPolling);
  EXPECT_EQ(f.w<QPushButton>("B_DCP_Abfrage")->text(), QString::fromStdString(Texts(41)));
  EXPECT_TRUE(prompts->messages.empty());
}

// Clicks during a transfer on controls that may not act are dropped: a double click on write all
// runs it once, and a click on read all meanwhile runs nothing, then or later.
TEST_F(OperationInputTest, RefusedClicksDuringATransferHaveNoEffectThenOrLater) {
  begin();
  showPage("TS_Para");
  script[3] = [&] { click(named("BB_Readall")); };  // before the tool bar is switched off
  script[30] = [&] {
    click(named("BB_Readall"));
    click(named("BB_Writeall"));
    clickTab("TS_Anzeige");
  };
  int atEnd = 0;
  click(named("BB_Writeall"), {-1, -1}, true);
  QCoreApplication::processEvents();  // write all runs inside
  atEnd = telegrams;
  ASSERT_GT(atEnd, 30);
  for (int k = 0; k < 5; ++k) QCoreApplication::processEvents();
  EXPECT_EQ(count(1989, 256), 1u);  // one transfer started: no second write all, no read all
  EXPECT_EQ(telegrams, atEnd);
  EXPECT_EQ(shownPage(), named("TS_Para"));
  EXPECT_TRUE(prompts->messages.empty());
}

// The status monitor started inside a running DCP query (from its own page, which the query
// allows) leaves the query running on the open port when it stops. Over a pseudo-terminal, with
// the real serial component, so a closed port would show.
TEST_F(OperationInputTest, ANestedStatusMonitorLeavesTheDcpQueryRunningOnAnOpenPort) {
  TForm1& f = begin();
  link.reset();  // the real serial component this time
  DriveSim drive(DriveModel::Standard, work.file("RX745_Standard.RXV"));
  sim::PtyDriveThread pty(drive);
  std::string error;
  ASSERT_TRUE(pty.start(error)) << error;
  const std::string path = pty.path();
  ports = TCOMManager([path](int n) { return n == 9 ? path : std::string(); });
  ports.EnumerateComPorts(20);
  CfgRec.Port = 9;
  CfgRec.Baudrate = 8;
  session->view.sleep = {};
  countTelegrams();

  bool nestedRan = false, portOpenAfter = false, queryRanAfter = false;
  int monitorEnded = -1;
  for (int n = 1; n <= 60; ++n) {
    script[n] = [&, n] {
      if (n == 3) clickTab("TS_Anzeige");
      if (n == 5) click(named("B_Abfrage"));
      if (session->Link.Polling) nestedRan = true;
      if (n == 20) click(named("B_Abfrage"));
      if (n > 20 && monitorEnded < 0 && !session->Link.Polling) monitorEnded = n;
      if (n == 40) {
        portOpenAfter = session->SerCom.Active();
        queryRanAfter = session->Link.DcpPolling;
        clickTab("TS_DCP");
      }
      if (n == 44) click(named("B_DCP_Abfrage"));
    };
  }
  showPage("TS_DCP");
  click(named("B_DCP_Abfrage"));
  QCoreApplication::processEvents();

  EXPECT_TRUE(nestedRan);
  EXPECT_TRUE(portOpenAfter);
  EXPECT_TRUE(queryRanAfter);
  EXPECT_TRUE(prompts->messages.empty()) << prompts->messages.front().text;
  EXPECT_FALSE(session->Link.DcpPolling || session->Link.Polling);
  EXPECT_FALSE(session->SerCom.Active());
  EXPECT_EQ(f.w<QPushButton>("B_Abfrage")->text(), QString::fromStdString(Texts(41)));
  // After the monitor's last request, the query's own requests were answered again.
  const auto requests = pty.with([](DriveSim& s) { return s.requests(); });
  size_t lastMonitor = 0;
  for (size_t i = 0; i < requests.size(); ++i)
    if (requests[i].number != 1973 && requests[i].number != 1974) lastMonitor = i;
  ASSERT_GT(lastMonitor, 0u);
  EXPECT_GE(requests.size() - lastMonitor - 1, 10u);
  pty.stop();
}


// A drive that answers late: an answer is still on its way when a close cuts its try, and when a
// status monitor started inside a DCP query takes the line. Such an answer is passed over by the
// requests that follow, so none of them runs one answer behind: the drive sees each only once.
TEST_F(OperationInputTest, AnAnswerLeftOnItsWayIsNeverTakenForTheNextOnes) {
  const auto sameRequest = [](const sim::Request& a, const sim::Request& b) {
    return a.code == b.code && a.number == b.number && a.index == b.index && a.value == b.value;
  };
  // Input is queued once the N-th telegram is done, just before the window is served inside the
  // next try's wait, while its answer is on its way.
  std::map<int, std::function<void()>> inWait;
  const auto serveInWait = [&] {
    const auto pump = session->view.pump;
    session->view.pump = [&, pump] {
      if (const auto it = inWait.begin(); it != inWait.end() && it->first <= telegrams && link->line().pendingBytes() > 0) {
        const auto act = it->second;
        inWait.erase(it);
        act();
      }
      pump();
    };
  };
  // Close during write all's walk: after the cut try only the release of the transfer and the
  // drive's own 1401 go out, each once.
  {
    begin();
    serveInWait();
    sim->setValue(1401, 0, 3);
    sim->addFault({.kind = sim::FaultKind::Late, .times = 0, .delayMs = 40});
    ParamSet.ParamSetModified = true;
    prompts->answers = {mrNo};
    size_t sentAtClose = 0;
    inWait[40] = [&] {
      closeByWindowManager();
      sentAtClose = sim->requests().size();
    };
    showPage("TS_Para");
    click(named("BB_Writeall"));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_GT(sentAtClose, 0u);
    EXPECT_TRUE(isClosed());
    const std::vector<sim::Request> after(sim->requests().begin() + static_cast<long>(sentAtClose), sim->requests().end());
    EXPECT_EQ(after.size(), 2u);  // the release and 1401, after the try the close cut
    if (after.size() == 2) {
      EXPECT_EQ(after[0].number, 1989);
      EXPECT_EQ(after[0].value, 0);
      EXPECT_EQ(after[1].number, 1401);
      EXPECT_EQ(after[1].value, 3);
    }
    EXPECT_EQ(sim->value(1989), 0);
    for (const auto& m : prompts->messages) EXPECT_NE(m.text.rfind(Texts(268), 0), 0u) << m.text;
    endRun();
  }
  // The status monitor started and stopped inside a running DCP query, twice.
  {
    begin();
    serveInWait();
    sim->addFault({.kind = sim::FaultKind::Late, .times = 0, .delayMs = 40});
    script[3] = [&] { clickTab("TS_Anzeige"); };
    inWait[5] = inWait[42] = [&] { click(named("B_Abfrage")); };
    inWait[20] = inWait[60] = [&] { click(named("B_Abfrage")); };
    script[80] = [&] { clickTab("TS_DCP"); };
    script[84] = [&] { click(named("B_DCP_Abfrage")); };
    showPage("TS_DCP");
    click(named("B_DCP_Abfrage"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(inWait.empty());
    EXPECT_FALSE(session->Link.DcpPolling || session->Link.Polling);
    EXPECT_TRUE(prompts->messages.empty()) << prompts->messages.front().text;
    const auto& q = sim->requests();
    size_t monitorRequests = 0;
    for (size_t k = 0; k < q.size(); ++k) {
      monitorRequests += q[k].number != 1973 && q[k].number != 1974;
      if (k > 0) {
        EXPECT_FALSE(sameRequest(q[k - 1], q[k])) << "request " << k << " (" << q[k].number << ") sent twice";
      }
    }
    EXPECT_GE(monitorRequests, 20u);  // both monitors ran
    EXPECT_LE(q.size(), static_cast<size_t>(telegrams) + 2);  // each nested start makes the query send again
    endRun();
  }
}

// The status monitor's and the recorder's pseudo-terminal: the real serial component against the
// simulator serving a pseudo-terminal from a thread, its answers a little late so that the
// program waits on the line.
class PtyRecordingTest : public OperationInputTest {
 protected:
  TForm1& beginOnPty(std::optional<sim::FaultRule> extra = std::nullopt) {
    TForm1& f = begin();
    link.reset();
    drive = std::make_unique<DriveSim>(DriveModel::Standard, work.file("RX745_Standard.RXV"));
    drive->addFault({.kind = sim::FaultKind::Late, .times = 0, .delayMs = 20});
    if (extra) drive->addFault(*extra);
    pty = std::make_unique<sim::PtyDriveThread>(*drive);
    std::string error;
    EXPECT_TRUE(pty->start(error)) << error;
    const std::string path = pty->path();
    ports = TCOMManager([path](int n) { return n == 9 ? path : std::string(); });
    ports.EnumerateComPorts(20);
    CfgRec.Port = 9;
    CfgRec.Baudrate = 8;
    session->view.sleep = {};
    showPage("TS_Graf");
    f.w<QCheckBox>("CBA1")->click();
    return f;
  }
  void TearDown() override {
    endRun();
    pty.reset();
    drive.reset();
    OperationInputTest::TearDown();
  }
  // Runs the recording started by a click on its button; GUARDMS later the test stops it
  // itself, should it still run.
  bool record(TForm1& f, int guardMs) {
    bool guardFired = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
      guardFired = true;
      click(f.w<QPushButton>("BB_Mess"));
    });
    guard.start(guardMs);
    click(f.w<QPushButton>("BB_Mess"));
    QCoreApplication::processEvents();  // the recording runs inside
    return !guardFired;
  }

  std::unique_ptr<DriveSim> drive;
  std::unique_ptr<sim::PtyDriveThread> pty;
};

// The drive's line hangs up during a recording: the recording ends at once with the message that
// the line was lost, and while it waited on the line it slept instead of spinning.
TEST_F(PtyRecordingTest, AHungUpLineEndsARecordingAtOnceWithTheMessage) {
  TForm1& f = beginOnPty(sim::FaultRule{.kind = sim::FaultKind::HangUp, .times = 1, .every = 30});
  const auto cpuMs = [] {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
  };
  QElapsedTimer wall;
  wall.start();
  const double cpu0 = cpuMs();
  const bool endedByItself = record(f, 4000);
  const double cpu = cpuMs() - cpu0;
  const double ms = static_cast<double>(wall.elapsed());
  EXPECT_TRUE(endedByItself) << "the recording went on after the hang-up";
  // A spin would take the whole time; the chart drawn while the drive answers takes a share,
  // larger in the sanitizer build.
  EXPECT_LT(cpu, ms / 2) << cpu << " ms of CPU in " << ms << " ms";
  EXPECT_FALSE(session->Link.MessungAktiv);
  EXPECT_FALSE(f.w<QPushButton>("BB_Mess")->isChecked());
  EXPECT_EQ(f.w<QPushButton>("BB_Mess")->text(), QString::fromStdString(Texts(215)));
  ASSERT_EQ(prompts->messages.size(), 1u);
  EXPECT_NE(prompts->messages[0].text.find(Texts(550)), std::string::npos) << prompts->messages[0].text;
  EXPECT_EQ(prompts->messages[0].text.find(Texts(253)), std::string::npos) << "the drive is blamed";
  EXPECT_NE(f.chart()->notice().toStdString().find(Texts(550)), std::string::npos);
  EXPECT_TRUE(Recorder.DatenVorhanden);  // what came before the hang-up is kept
}

// The user's stop, even while the recorder waits on the line, is no failure of the drive: no notice
// is shown. A notice that is shown carries its heading once.
TEST_F(PtyRecordingTest, AStopInTheMiddleOfAnAnswerShowsNoNotice) {
  TForm1& f = beginOnPty();
  int served = 0;
  const auto pump = session->view.pump;
  // The line's waits serve the window through this hook: the stop arrives inside one of them.
  session->view.pump = [&, pump] {
    if (++served == 40) click(f.w<QPushButton>("BB_Mess"));
    pump();
  };
  EXPECT_TRUE(record(f, 5000));
  EXPECT_GE(served, 40);
  EXPECT_FALSE(session->Link.MessungAktiv);
  EXPECT_TRUE(f.chart()->notice().isEmpty()) << f.chart()->notice().toStdString();
  EXPECT_TRUE(prompts->messages.empty());

  // A drive that stops answering: its notice names the failure under one heading.
  pty->with([](DriveSim& s) {
    s.addFault({.kind = sim::FaultKind::NoAnswer, .times = 0});
    return 0;
  });
  served = 0;
  session->view.pump = [&, pump] {
    if (++served == 200) click(f.w<QPushButton>("BB_Mess"));
    pump();
  };
  EXPECT_TRUE(record(f, 8000));
  const std::string notice = f.chart()->notice().toStdString();
  EXPECT_NE(notice.find(Texts(253)), std::string::npos) << notice;
  EXPECT_EQ(notice.find(Texts(268)), notice.rfind(Texts(268))) << notice;
}


// Clicks on a poll's button that come together leave the poll in the state its caption shows:
// two clicks start and stop it before a telegram, three leave one poll running (stopped later).
TEST_F(OperationInputTest, ClicksTogetherOnAPollButtonLeaveItAsItsCaptionSays) {
  for (const int clicks : {1, 2, 3}) {
    TForm1& f = begin();
    showPage("TS_Anzeige");
    auto* button = f.w<QPushButton>("B_Abfrage");
    int loops = 0;
    script[20] = [&] {
      loops = session->Link.Polling ? 1 : 0;
      click(button);
    };
    script[100] = [this] { session->Link.Polling = false; };  // a poll left running fails the test instead of hanging it
    for (int k = 0; k < clicks; ++k) click(button);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const bool runs = clicks % 2 == 1;
    EXPECT_EQ(telegrams, runs ? 20 : 0) << clicks << " clicks";  // one poll, ended by the stop click
    EXPECT_EQ(loops, runs ? 1 : 0) << clicks << " clicks";
    EXPECT_FALSE(session->Link.Polling) << clicks << " clicks";
    EXPECT_EQ(button->text(), QString::fromStdString(Texts(41))) << clicks << " clicks";
    EXPECT_TRUE(f.w<QWidget>("PB_M")->isHidden()) << clicks << " clicks";
    EXPECT_TRUE(prompts->messages.empty()) << clicks << " clicks";
  }
}

// A recording against a drive that has gone silent stops at the click, within one answer time-out.
TEST_F(OperationInputTest, AStopClickEndsARecordingAgainstASilentDrive) {
  TForm1& f = begin();
  showPage("TS_Graf");
  f.w<QCheckBox>("CBA1")->click();
  sim->addFault({.kind = sim::FaultKind::NoAnswer, .times = 0});
  auto* mess = f.w<QPushButton>("BB_Mess");
  int64_t clickedAt = -1;
  QTimer tick;
  tick.setInterval(0);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (clickedAt < 0 && sim->nowMs() >= 5000) {
      click(mess);
      clickedAt = sim->nowMs();
    }
  });
  tick.start();
  click(mess);
  QCoreApplication::processEvents();  // the recording runs inside
  tick.stop();
  ASSERT_GE(clickedAt, 0);
  EXPECT_LE(sim->nowMs() - clickedAt, CfgRec.Timeout + 20);
  EXPECT_FALSE(session->Link.MessungAktiv);
  EXPECT_FALSE(mess->isChecked());
  EXPECT_EQ(mess->text(), QString::fromStdString(Texts(215)));
}


// While a poll runs, the window repaints on a clock, not after every telegram, and an LED that
// keeps its state is not drawn again.
TEST_F(OperationInputTest, LiveValuesRepaintOnAClock) {
  TForm1& f = begin();
  struct Repaints : QObject {
    explicit Repaints(DriveSession& s) : session(s) {}
    DriveSession& session;
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      count += e->type() == QEvent::UpdateRequest && session.RunningOperations() > 0;
      return false;
    }
  } repaints(*session);
  f.installEventFilter(&repaints);
  QElapsedTimer wall;
  script[400] = [&] { click(named("B_DCP_Abfrage")); };
  showPage("TS_DCP");
  wall.start();
  click(named("B_DCP_Abfrage"));
  QCoreApplication::processEvents();
  const qint64 ms = wall.elapsed();
  f.removeEventFilter(&repaints);
  ASSERT_EQ(telegrams, 400);
  EXPECT_LE(repaints.count, ms / WaitDiscipline::kRepaintMs + 1) << ms << " ms";

  // The LED pictures are made once: the window's LEDs show the very picture every copy shares.
  TLed* led = f.DcpStatLeds[0];
  EXPECT_EQ(led->pixmap().cacheKey(), LedImage(0).cacheKey());
  led->setPicture(LedImage(1));
  EXPECT_TRUE(led->isLit());
  led->setPicture(LedImage(0));
  EXPECT_FALSE(led->isLit());
}

// A poll's bar moves on its clock (the drive's time, which the pauses move here), not after
// every telegram, and it does move while the poll runs.
TEST_F(OperationInputTest, APollsBarMovesOnItsClock) {
  TForm1& f = begin();
  CfgRec.Min_Delay = 10;
  for (const char* page : {"TS_Anzeige", "TS_DCP"}) {
    const char* button = page == std::string("TS_DCP") ? "B_DCP_Abfrage" : "B_Abfrage";
    auto* bar = f.w<QProgressBar>(page == std::string("TS_DCP") ? "PB_DCP" : "PB_M");
    int moves = 0;
    const QMetaObject::Connection counted = QObject::connect(bar, &QProgressBar::valueChanged, [&] { ++moves; });
    countTelegrams();
    script[200] = [&] { click(named(button)); };
    showPage(page);
    const int64_t started = session->NowMs();
    click(named(button));
    QCoreApplication::processEvents();
    const int64_t polled = session->NowMs() - started;
    QObject::disconnect(counted);
    ASSERT_GE(telegrams, 200) << page;
    EXPECT_GT(moves, 1) << page;
    EXPECT_LE(moves, polled / WaitDiscipline::kBarMoveMs + 1) << page << ": " << polled << " ms";
  }
}

// The window repainted on the clock, where the exchange waits anyway: a moved clock, a shown window
// whose repaints are counted, and the discipline serving it for the drive's waits.
struct RepaintClockTest : ::testing::Test {
  struct MovedClock : Clock {
    int64_t now = 1000;
    int64_t nowMs() override { return now; }
  } clock;
  // The waits' host: the drive's link on the moved clock, its view pumped by the discipline.
  DriveView view;
  WaitHost host{clock, view};
  QWidget window;
  struct Repaints : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      count += e->type() == QEvent::UpdateRequest;
      return false;
    }
  } repaints;
  std::optional<WaitDiscipline> waits;
  std::optional<DriveOperation> operation;

  void SetUp() override {
    window.resize(60, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    window.installEventFilter(&repaints);
    waits.emplace(host, [](QWidget*) { return true; }, nullptr);
    view.pump = [this] { waits->pump(); };
    operation.emplace(host);
  }
  void TearDown() override {
    operation.reset();
    view.pump = {};
    waits.reset();
    window.removeEventFilter(&repaints);
  }
  // Past the clock's tick, and the one more it gives an operation to reach a wait.
  static void pastTheTick() { QTest::qWait(4 * WaitDiscipline::kRepaintMs); }

  // Each step posts an event, then serves the window as it says; the events handled in all by
  // then are counted.
  struct ServeStep {
    const char* what;
    std::function<void()> serve;
    int handledAfter;
  };
  void expectServes(std::initializer_list<ServeStep> steps) {
    int handled = 0;
    for (const ServeStep& step : steps) {
      QMetaObject::invokeMethod(qApp, [&handled] { ++handled; }, Qt::QueuedConnection);
      step.serve();
      EXPECT_EQ(handled, step.handledAfter) << step.what;
    }
    host.ServeWindow();  // nothing left to touch HANDLED
  }
};

// A repaint that the clock lets through shows all the window had waiting: the clock's tick after
// it repaints nothing again, and what waits for the tick is shown at it.
TEST_F(RepaintClockTest, ARepaintLetThroughIsNotRepeatedAtTheTick) {
  window.update();
  host.ServeWindowWhileWaiting();
  EXPECT_EQ(repaints.count, 1);  // the clock allows one at once
  window.update();
  host.ServeWindowWhileWaiting();
  EXPECT_EQ(repaints.count, 1);  // this one waits for the tick
  clock.now += WaitDiscipline::kRepaintMs;
  host.ServeWindowWhileWaiting();  // the clock allows it now: it shows what waited
  EXPECT_EQ(repaints.count, 2);
  pastTheTick();
  EXPECT_EQ(repaints.count, 2);
  window.update();
  host.ServeWindowWhileWaiting();
  EXPECT_EQ(repaints.count, 2);
  pastTheTick();
  EXPECT_EQ(repaints.count, 3);  // shown at the tick
}

// Between an answer and the next request the window is served too (a stop click must end the
// poll), but a repaint there would delay the request: it waits for the exchange's next wait. An
// operation that never waits still shows its changes, at the tick after the one it was given.
TEST_F(RepaintClockTest, ARepaintWaitsForTheExchangesWait) {
  window.update();
  host.ServeWindow();
  EXPECT_EQ(repaints.count, 0);  // the clock would allow it, but no request is on its way
  host.ServeWindowWhileWaiting();
  EXPECT_EQ(repaints.count, 1);
  window.update();
  clock.now += WaitDiscipline::kRepaintMs;
  host.ServeWindow();
  EXPECT_EQ(repaints.count, 1);
  pastTheTick();
  EXPECT_EQ(repaints.count, 2);
}

// A wait that begins the moment the window was served (the poll serves it after each pass, and
// the next request's wait follows at once) leaves its serve out once, unless a repaint is due:
// what came in meanwhile is taken at the next serve, never later, and a clock that stands still
// cannot hold input off.
TEST_F(RepaintClockTest, AWaitRightAfterAServeLeavesItOutOnceOnly) {
  expectServes({
      {"a pass's serve takes what came", [this] { host.ServeWindow(); }, 1},
      {"the wait begun at once leaves it out", [this] { host.ServeWindowWhileWaiting(); }, 1},
      {"but not twice in a row: it takes both", [this] { host.ServeWindowWhileWaiting(); }, 3},
      {"a wait's serve after that one, still at once", [this] { host.ServeWindowWhileWaiting(); }, 3},
      {"a millisecond later it serves", [this] { ++clock.now, host.ServeWindowWhileWaiting(); }, 5},
      {"a handler's own serve is never left out", [this] { host.ServeWindow(); }, 6},
  });

  // A repaint the clock allows goes at once, right after a serve as well.
  clock.now += WaitDiscipline::kRepaintMs;
  const int before = repaints.count;
  window.update();
  host.ServeWindow();
  host.ServeWindowWhileWaiting();
  EXPECT_EQ(repaints.count, before + 1);
}

// The serve after an answer is left out while a wait of the exchange served the window less than
// kAfterAnswerServeMs ago (the next request's wait serves it again where that costs nothing);
// with no such wait, or an older one, it serves. A clock standing still cannot hold input off:
// the waits still take it.
TEST_F(RepaintClockTest, AServeAfterAnAnswerIsLeftOutRightAfterAWaitsServe) {
  expectServes({
      {"no wait has served yet: it serves", [this] { host.ServeWindowAfterAnswer(); }, 1},
      {"a wait's serve", [this] { ++clock.now, host.ServeWindowWhileWaiting(); }, 2},
      {"the answer right after it leaves it out", [this] { host.ServeWindowAfterAnswer(); }, 2},
      {"still within the moment", [this] { clock.now += WaitDiscipline::kAfterAnswerServeMs - 1, host.ServeWindowAfterAnswer(); },
       2},
      {"the moment past, it serves", [this] { ++clock.now, host.ServeWindowAfterAnswer(); }, 5},
      {"a wait's serve again", [this] { ++clock.now, host.ServeWindowWhileWaiting(); }, 6},
      {"a handler's own serve is never left out", [this] { host.ServeWindow(); }, 7},
      {"standing clock: left out after the wait", [this] { host.ServeWindowAfterAnswer(); }, 7},
      {"standing clock: a wait right after a serve leaves it out once", [this] { host.ServeWindowWhileWaiting(); }, 7},
      {"standing clock: the next wait takes it all", [this] { host.ServeWindowWhileWaiting(); }, 10},
  });
}

// A repaint the clock's tick let go after an operation ended is shown with no operation running;
// it lets nothing of the next operation through between an answer and the next request.
TEST_F(RepaintClockTest, ARepaintLetGoAfterAnOperationHoldsNothingOfTheNext) {
  window.update();
  host.ServeWindow();
  EXPECT_EQ(repaints.count, 0);  // held for the exchange's wait
  operation.reset();              // the operation ends with it held
  pastTheTick();
  EXPECT_EQ(repaints.count, 1);  // shown by the tick
  operation.emplace(host);
  clock.now += WaitDiscipline::kRepaintMs;
  window.update();
  host.ServeWindow();
  EXPECT_EQ(repaints.count, 1);  // between an answer and the next request: held
  host.ServeWindowWhileWaiting();
  EXPECT_EQ(repaints.count, 2);
}

// A busy switch's repaint in slices: the window's own first, then one slice at each repaint the
// clock lets through in a wait, in their order; the rest all at once when a repaint comes
// outside a wait or the operation ends. With no operation running nothing is put off.
TEST_F(RepaintClockTest, ABusySwitchRepaintsItsSlicesOneWaitAfterAnother) {
  QWidget rows(&window), bar(&window), bars(&window);
  for (QWidget* w : {&rows, &bar, &bars}) w->show();
  QCoreApplication::processEvents();
  const auto on = [&] { return std::vector<bool>{rows.updatesEnabled(), bar.updatesEnabled(), bars.updatesEnabled()}; };
  using On = std::vector<bool>;

  waits->repaintInSlices({{&rows}, {&bar, &bars}});
  EXPECT_EQ(on(), (On{false, false, false}));
  window.update();
  host.ServeWindow();
  EXPECT_EQ(on(), (On{false, false, false})) << "no repaint yet: nothing more";
  host.ServeWindowWhileWaiting();
  EXPECT_EQ(repaints.count, 1);
  EXPECT_EQ(on(), (On{true, false, false})) << "the first slice, for the next repaint";
  host.ServeWindowWhileWaiting();
  EXPECT_EQ(repaints.count, 1) << "it waits for the clock";
  clock.now += WaitDiscipline::kRepaintMs;
  host.ServeWindowWhileWaiting();
  EXPECT_EQ(repaints.count, 2);
  EXPECT_EQ(on(), (On{true, true, true})) << "the second slice, both of it";

  // A repaint that the tick lets go outside a wait takes the rest at once.
  waits->repaintInSlices({{&rows}, {&bar}});
  window.update();
  pastTheTick();
  EXPECT_EQ(on(), (On{true, true, true}));

  // So does the end of the operation: the window says so, and any event after it does too.
  waits->repaintInSlices({{&rows}, {&bar}});
  operation.reset();
  waits->repaintAllSlices();
  EXPECT_EQ(on(), (On{true, true, true}));
  operation.emplace(host);
  waits->repaintInSlices({{&rows}, {&bar}});
  operation.reset();
  window.update();
  QCoreApplication::processEvents();
  EXPECT_EQ(on(), (On{true, true, true}));
  waits->repaintInSlices({{&rows}, {&bar}});
  EXPECT_EQ(on(), (On{true, true, true})) << "no operation: nothing is put off";
}

// A live text set with every answer reaches its field at most once per kLiveTextMs; what is
// held back goes at the next change the clock lets through, or when the poll ends (flush).
TEST_F(RepaintClockTest, LiveTextsReachTheirFieldOnTheClock) {
  QLineEdit field;
  int changes = 0;
  QObject::connect(&field, &QLineEdit::textChanged, [&changes] { ++changes; });
  LiveText live(clock, &field);
  const struct {
    int moveMs;
    const char* set;  // nullptr: flush
    const char* shown;
    int changes;
  } steps[] = {
      {0, "1", "1", 1},
      {0, "2", "1", 1},                            // within the clock: held
      {WaitDiscipline::kLiveTextMs - 1, "3", "1", 1},  // still within
      {1, "3", "3", 2},                            // the clock let it through
      {WaitDiscipline::kLiveTextMs, "3", "3", 2},   // the same text again sets nothing
      {0, "4", "4", 3},                            // so the clock was not started by it
      {0, "5", "4", 3},
      {0, nullptr, "5", 4},                        // the end shows what was held
      {0, nullptr, "5", 4},
  };
  for (const auto& s : steps) {
    clock.now += s.moveMs;
    if (s.set) live.set(s.set);
    else live.flush();
    EXPECT_EQ(field.text(), s.shown) << (s.set ? s.set : "flush");
    EXPECT_EQ(changes, s.changes) << (s.set ? s.set : "flush");
  }
}

}  // namespace
}  // namespace vesk
