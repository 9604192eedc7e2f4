// The single-telegram page over the real serial component, with the simulator program on a
// pseudo-terminal that the settings file maps to a COM number.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "model/text_file.h"
#include "fixtures/app_fixture.h"
#include "fixtures/sim_link.h"
#include "link/com_manager.h"
#include "link/exchange.h"
#include "link/telegram.h"
#include "model/ini_file.h"
#include "model/language.h"
#include "platform/port_probe.h"
#include "platform/widgets.h"
#include "sim_process.h"

// Qt's own entry points into the window system's queue, as its test library uses them.
void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global, Qt::MouseButtons state,
                         Qt::MouseButton button, QEvent::Type type, Qt::KeyboardModifiers mods, int timestamp);
void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString& text,
                       bool autorep, ushort count);

namespace vesk {
namespace {

class LinkPageTest : public test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_TRUE(drive.start(DRIVE_SIM_PATH));
    // COM7 names the drive through a link of the test's own: a pseudo-terminal's number is given
    // to the next one opened anywhere on the machine, so once the simulator is gone only the
    // link can stand for a device that is truly not there.
    ASSERT_EQ(::symlink(drive.path().c_str(), link().c_str()), 0);
    writeSettings("[GLOBAL]\r\nSprache=1\r\nStatus=1\r\nEinzel=1\r\n[COM]\r\nPort=7\r\nBaudrate=8\r\nTimeout=1000\r\n[PORTS]\r\nCOM7=" +
                  link() + "\r\n");
    ports = MachineCOMManager();  // a fresh registry that reads the map of this settings folder
    start({"prog", "D"});
    prompts->messages.clear();
  }
  void TearDown() override {
    AppFixture::TearDown();
    drive.stop();
  }

  std::string link() const { return work.file("ttyDrive"); }

  // Sends one telegram from the page: command item, parameter, index, value.
  void send(int item, int param, int index, double value = 0) {
    TForm1& f = *Windows.Form1;
    f.w<QComboBox>("CB_PKW")->setCurrentIndex(item);
    f.w<TNumIO>("NIO_Para")->setValue(param);
    f.w<TNumIO>("NIO_Index")->setValue(index);
    f.w<TNumIO>("NIO_Wert")->setValue(value);
    f.BB_SendClick();
  }

  sim::SimProcess drive;
};

TEST_F(LinkPageTest, ReadsAndWritesThroughTheMappedPortAndTraces) {
  TForm1& f = *Windows.Form1;
  ASSERT_GE(ports.IndexOfPort(7), 0);

  send(1, 1922, 0, 750);  // Write_Para
  EXPECT_EQ(session->Link.CommStatus, kCommOk) << (prompts->messages.empty() ? "" : prompts->messages[0].text);
  EXPECT_FALSE(f.w<QGroupBox>("GB_Empfang")->isHidden());
  EXPECT_EQ(f.w<TNumIO>("NIO_WE")->value(), 750);
  EXPECT_EQ(f.w<TNumIO>("NIO_PE")->value(), 1922);

  send(0, 1922, 0);  // Read_Para: the drive kept the value
  EXPECT_EQ(session->Link.CommStatus, kCommOk);
  EXPECT_EQ(f.w<TNumIO>("NIO_WE")->value(), 750);
  EXPECT_EQ(f.w<QLabel>("L42")->text().toStdString(), Texts(287));
  EXPECT_FALSE(session->SerCom.Active());  // the page closes the port after each telegram

  EXPECT_TRUE(prompts->messages.empty());

  send(0, 4000, 0);  // a parameter the drive does not know: an error answer is a failure
  EXPECT_EQ(session->Link.CommStatus & kCommErrorAnswer, kCommErrorAnswer);
  EXPECT_TRUE(f.w<QGroupBox>("GB_Empfang")->isHidden());
  EXPECT_EQ(f.w<QLabel>("L42")->text().toStdString(), Texts(288));
  EXPECT_EQ(prompts->messages.size(), 1u);

  // The trace: an empty line and the request for every try, the answer line after a success.
  std::fflush(session->DumpFile);
  const std::string dump = test::TempDir::readFile(work.file("Dump.txt"));
  static const QRegularExpression exchange(
      "\r\nPC  -> [ 0-9]{5,}: 02; 0E;( [0-9A-F]{2};){14} P(\\d+) (\\w+)\r\n<- QZV [ 0-9]{5,}:( [0-9A-F]{2};)+\r\n");
  QStringList seen;
  for (auto it = exchange.globalMatch(QString::fromStdString(dump)); it.hasNext();) {
    const auto m = it.next();
    seen << m.captured(2) + " " + m.captured(3);
  }
  EXPECT_EQ(seen, (QStringList{"1922 Write_Para", "1922 Read_Para"})) << dump;
  EXPECT_EQ(dump.find("P4000 Read_Para\r\n<- QZV"), std::string::npos);  // both tries failed
  EXPECT_NE(dump.find("P4000 Read_Para\r\n\r\nPC  -> "), std::string::npos);
  EXPECT_NE(dump.find(": 02; 0E; 01; 27; 82; 00; 00; 00; 00; 02; EE; 00; 00; 00; 00;"), std::string::npos) << dump;
}

TEST_F(LinkPageTest, APortThatCannotBeOpenedIsReportedAsSuch) {
  drive.stop();  // the device disappears with the simulator
  ::unlink(link().c_str());
  send(0, 1922, 0);
  EXPECT_TRUE(session->Link.BusyFlag);
  EXPECT_EQ(session->Link.CommStatus, kCommPortClosed);
  EXPECT_TRUE(Windows.Form1->w<QGroupBox>("GB_Empfang")->isHidden());
  EXPECT_EQ(Windows.Form1->w<QLabel>("L42")->text().toStdString(), Texts(288));
  ASSERT_EQ(prompts->messages.size(), 1u);
  const std::string& m = prompts->messages[0].text;
  EXPECT_NE(m.find(Texts(460)), std::string::npos) << m;
  EXPECT_NE(m.find("COM7"), std::string::npos) << m;
  EXPECT_EQ(m.find(Texts(253)), std::string::npos) << m;  // not reported as a silent drive
}

// The retried exchange asks through the window's message dialog; each answer does its part.
using RetryPromptTest = test::AppFixture;

TEST_F(RetryPromptTest, RetriedExchangeAsksThroughTheMessageDialog) {
  writeSettings("[GLOBAL]\r\nSprache=1\r\nStatus=1\r\n");
  start();
  prompts->messages.clear();
  sim::DriveSim s;
  test::SimLink link(s, *session, clock);
  // The pauses pass on the drive's clock while the window's session is on it.
  view.sleep = [this](int ms) {
    if (clock.sim) clock.sim->advanceMs(ms);
  };
  const struct { const char* name; int lost; std::optional<int> answer; int32_t status; bool busy; } cases[] = {
      {"answered on the third try", 2, std::nullopt, kCommRetriedDone, false},
      {"Retry", 5, mrRetry, kCommRetry, false},
      {"Ignore", 5, mrIgnore, kCommRetriedDone, false},
      {"Cancel", 5, mrCancel, kCommCancelled, true},
      {"closed otherwise", 5, mrNone, kCommCancelled, true},
  };
  for (const auto& c : cases) {
    prompts->messages.clear();
    if (c.answer) prompts->answers.push_back(*c.answer);
    s.addFault({.kind = sim::FaultKind::NoAnswer, .times = c.lost});
    session->Link.BuildSendTelegram(kCmdWritePara, 1, 1922, 0, 500);
    session->TransferRetry();
    EXPECT_EQ(session->Link.CommStatus, c.status) << c.name;
    EXPECT_EQ(session->Link.BusyFlag, c.busy) << c.name;
    ASSERT_EQ(prompts->messages.size(), c.answer ? 1u : 0u) << c.name;
    if (c.answer) {
      EXPECT_EQ(prompts->messages[0].buttons, mbCancelRetryIgnore) << c.name;
      EXPECT_EQ(prompts->messages[0].type, mtError) << c.name;
      EXPECT_EQ(prompts->messages[0].text, Texts(268) + "\r" + Texts(253) + "\r\r" + Texts(254)) << c.name;
    }
  }
  EXPECT_TRUE(prompts->answers.empty());
}

// A configured port that is not present: nothing goes to any other port, and the user is told.
using AbsentPortTest = test::AppFixture;

TEST_F(AbsentPortTest, NothingIsSentAnywhereAndThePortIsReportedNotOpen) {
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  // COM1 is present (the registry's first port); COM7, the chosen one, points nowhere.
  writeSettings("[GLOBAL]\r\nSprache=1\r\nEinzel=1\r\n[COM]\r\nPort=7\r\nTimeout=200\r\n[PORTS]\r\nCOM1=" +
                std::string(name) + "\r\nCOM7=" + work.file("gone/ttyUSB9") + "\r\n");
  ports = MachineCOMManager();
  start();
  prompts->messages.clear();
  ASSERT_TRUE(ports.PortExists(1));
  ASSERT_FALSE(ports.PortExists(7));
  TForm1& f = *Windows.Form1;
  for (int round = 0; round < 2; ++round) {  // also after the component has had a port once
    f.w<QComboBox>("CB_PKW")->setCurrentIndex(2);  // write and store
    f.w<TNumIO>("NIO_Para")->setText("1922");
    f.w<TNumIO>("NIO_Wert")->setText("750");
    f.BB_SendClick();
    EXPECT_EQ(session->SerCom.COMPort(), 0) << round;
    EXPECT_FALSE(session->SerCom.Active()) << round;
    EXPECT_EQ(session->Link.CommStatus, kCommPortClosed) << round;
    EXPECT_EQ(f.w<QLabel>("L42")->text().toStdString(), Texts(288)) << round;
    ASSERT_EQ(prompts->messages.size(), 1u) << round;
    const std::string& m = prompts->messages[0].text;
    EXPECT_NE(m.find(Texts(460) + "\rCOM7: " + SystemReasonText(ENODEV)), std::string::npos) << m;
    prompts->messages.clear();
    // Nothing reached the port that is there.
    pollfd p{master, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 50), 0) << round;
    // The port the user meant once worked: the component must not keep it either.
    session->SerCom.SetCOMPort(1);
  }
  ::close(master);
  ::close(slave);
  finish();
}

// On the first start, before the licence is accepted, there is no settings file: the numbers
// given to new serial devices wait and are written with the settings, and the next start
// finds them there.
using PortRecordTest = test::AppFixture;

TEST_F(PortRecordTest, FirstStartRecordsTheNumbersWithTheSettings) {
  test::TempDir tree;
  const PortRoots roots{tree.path() + "/sys", tree.path() + "/dev", true};
  std::filesystem::create_directories(roots.sys + "/class/tty/ttyUSB0/device");
  std::filesystem::create_directories(roots.dev + "/serial/by-id");
  test::TempDir::writeFile(roots.dev + "/ttyUSB0", "");
  const std::string byId = roots.dev + "/serial/by-id/usb-Orvanta_Cable_0042-if00-port0";
  std::filesystem::create_symlink("../../ttyUSB0", byId);

  ports = MachineCOMManager(roots);
  acceptDisclaimer();
  start();
  EXPECT_EQ(ports.DevicePath(5), std::filesystem::canonical(roots.dev + "/ttyUSB0").string());
  EXPECT_FALSE(settingsWritten());
  finish();
  ASSERT_TRUE(settingsWritten());
  EXPECT_EQ(IniFile(settingsFile()).readString("PORTS", "COM5", ""), byId);

  ports = MachineCOMManager(roots);  // the next start, a new process
  start();
  EXPECT_EQ(ports.DevicePath(5), std::filesystem::canonical(roots.dev + "/ttyUSB0").string());
  finish();
}

// The page's number fields, typed through the window system: anything but a whole number in
// the field's range is refused, the field named, and nothing is sent.
class TestPageFieldsTest : public test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    writeSettings("[GLOBAL]\r\nSprache=1\r\nEinzel=1\r\n");
    start();
    prompts->messages.clear();
    link = std::make_unique<test::SimLink>(drive, *session, clock);
    view.sleep = [this](int ms) { drive.advanceMs(ms); };
    TForm1& f = *Windows.Form1;
    f.w<QTabWidget>("Aktuell")->setCurrentWidget(f.page("TS_Single"));
    f.activateWindow();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    link.reset();
    AppFixture::TearDown();
  }
  QWindow* window() const { return Windows.Form1->windowHandle(); }
  void click(QWidget* w) {
    const QPointF local = w->mapTo(Windows.Form1, w->rect().center());
    const QPointF global = w->mapToGlobal(w->rect().center());
    qt_handleMouseEvent(window(), local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {}, ++time);
    qt_handleMouseEvent(window(), local, global, {}, Qt::LeftButton, QEvent::MouseButtonRelease, {}, ++time);
    QCoreApplication::processEvents();
  }
  void key(int k, Qt::KeyboardModifiers mods, const QString& text = {}) {
    qt_handleKeyEvent(window(), QEvent::KeyPress, k, mods, text, false, 1);
    qt_handleKeyEvent(window(), QEvent::KeyRelease, k, mods, text, false, 1);
  }
  // Clicks into the field, selects what it holds and types TEXT over it.
  void type(const char* field, const QString& text) {
    click(Windows.Form1->w<TNumIO>(field));
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Delete, {});
    for (const QChar c : text) key(c.isDigit() ? Qt::Key_0 + c.digitValue() : c.unicode(), {}, QString(c));
    QCoreApplication::processEvents();
  }

  sim::DriveSim drive;
  std::unique_ptr<test::SimLink> link;
  int time = 1000;
};

TEST_F(TestPageFieldsTest, OnlyWholeNumbersInRangeAreSent) {
  TForm1& f = *Windows.Form1;
  ASSERT_EQ(QApplication::activeWindow(), &f);
  // What is wrong with the text (536 not a number, 563 not whole, 259 outside), and the
  // field's range with both bounds.
  const struct { int item; const char* field; const char* text; int caption; int problem; const char* range; } refused[] = {
      {2, "NIO_Para", "abc", 281, 536, "(1 .. 4095)"},
      {2, "NIO_Para", "99999", 281, 259, "(1 .. 4095)"},
      {2, "NIO_Para", "0", 281, 259, "(1 .. 4095)"},
      {0, "NIO_Para", "", 281, 536, "(1 .. 4095)"},
      {2, "NIO_Para", "99999999999999999999", 281, 259, "(1 .. 4095)"},
      {2, "NIO_Index", "256", 282, 259, "(-2147483648 .. 255)"},
      {2, "NIO_Index", "1.5", 282, 563, "(-2147483648 .. 255)"},
      {2, "NIO_Wert", "3000000000", 283, 259, "(-2147483648 .. 2147483647)"},
      {1, "NIO_Wert", "-2147483649", 283, 259, "(-2147483648 .. 2147483647)"},
      {1, "NIO_Wert", "12abc", 283, 536, "(-2147483648 .. 2147483647)"},
      {1, "NIO_Wert", "12OO", 283, 536, "(-2147483648 .. 2147483647)"},
  };
  for (const auto& c : refused) {
    f.w<QComboBox>("CB_PKW")->setCurrentIndex(c.item);
    f.w<TNumIO>("NIO_Para")->setText("1922");
    f.w<TNumIO>("NIO_Index")->setText("0");
    f.w<TNumIO>("NIO_Wert")->setText("750");
    type(c.field, c.text);
    ASSERT_EQ(f.w<TNumIO>(c.field)->text(), QString(c.text)) << c.text;
    session->Link.SendBuf.fill(0xA5);
    click(f.w<QPushButton>("BB_Send"));
    ASSERT_EQ(prompts->messages.size(), 1u) << c.field << " " << c.text;
    EXPECT_EQ(prompts->messages[0].text,
              Texts(c.caption) + " \"" + c.text + "\"\r" + Texts(c.problem) + "\r" + c.range);
    EXPECT_TRUE(drive.requests().empty()) << c.text;
    EXPECT_EQ(session->Link.SendBuf[0], 0xA5) << c.text;  // no telegram was even built
    EXPECT_TRUE(f.w<TNumIO>(c.field)->hasFocus()) << c.text;
    prompts->messages.clear();
  }

  // In range, typed the same way: index -1 is the index byte 0xFF; the lowest value goes out whole.
  f.w<QComboBox>("CB_PKW")->setCurrentIndex(1);
  type("NIO_Para", "1922");
  type("NIO_Index", "-1");
  type("NIO_Wert", "-2147483648");
  click(f.w<QPushButton>("BB_Send"));
  ASSERT_FALSE(drive.requests().empty());
  EXPECT_EQ(drive.requests()[0].number, 1922);
  EXPECT_EQ(drive.requests()[0].index, 0xFF);
  EXPECT_EQ(TelegramParam(session->Link.SendBuf.data()), 1922);
  EXPECT_EQ(session->Link.SendBuf[6], 0xFF);
  EXPECT_EQ((std::array<uint8_t, 4>{session->Link.SendBuf[7], session->Link.SendBuf[8], session->Link.SendBuf[9], session->Link.SendBuf[10]}),
            (std::array<uint8_t, 4>{0x80, 0x00, 0x00, 0x00}));
}

// The drive answers a read only after its tries have ended; a write of the same parameter right
// after it must not take the read's late answer for its own: it shows what the drive answered
// to it, and goes out once.
TEST_F(TestPageFieldsTest, ALateReadAnswerIsNotTakenForTheWriteAfterIt) {
  TForm1& f = *Windows.Form1;
  drive.addFault({.kind = sim::FaultKind::Late, .param = 302, .times = 1, .delayMs = 3000});
  drive.setValue(302, 0, 1500);
  f.w<QComboBox>("CB_PKW")->setCurrentIndex(0);
  type("NIO_Para", "302");
  type("NIO_Index", "0");
  click(f.w<QPushButton>("BB_Send"));
  ASSERT_EQ(prompts->messages.size(), 1u);  // the read failed: no answer in time
  EXPECT_NE(prompts->messages[0].text.find(Texts(253)), std::string::npos) << prompts->messages[0].text;
  prompts->messages.clear();
  drive.clearRequests();

  f.w<QComboBox>("CB_PKW")->setCurrentIndex(1);
  type("NIO_Wert", "777");
  click(f.w<QPushButton>("BB_Send"));
  EXPECT_TRUE(prompts->messages.empty()) << prompts->messages[0].text;
  EXPECT_EQ(f.w<QLabel>("Lab_res")->text().toStdString(), Texts(296));  // written, not read
  EXPECT_EQ(f.w<TNumIO>("NIO_WE")->value(), 777);
  ASSERT_EQ(drive.requests().size(), 1u);
  EXPECT_EQ(drive.requests()[0].code, 2);
  EXPECT_EQ(drive.value(302), 777);
}

// A long text answer is shown whole in its field, every byte visible, and the window keeps its
// size.
TEST_F(TestPageFieldsTest, ATextAnswerShowsEveryByteAndLeavesTheWindowAsItIs) {
  TForm1& f = *Windows.Form1;
  auto* group = f.w<QGroupBox>("GB_Empfang");
  // Reads the text of parameter 1922; the room the answer group then asks for.
  const auto readText = [&](const std::string& text) {
    drive.setText(1922, 0, text);
    f.w<QComboBox>("CB_PKW")->setCurrentIndex(3);
    type("NIO_Para", "1922");
    type("NIO_Index", "0");
    click(f.w<QPushButton>("BB_Send"));
    QCoreApplication::processEvents();
    return group->minimumSizeHint();
  };
  const QSize shortRoom = readText("X");
  const QSize before = f.size();
  // As long as an answer can carry (89 bytes).
  const QSize longRoom = readText(std::string("RX745\0", 6) + "\x7F\x01" + std::string(77, 'W') + "\xC4nde");
  ASSERT_TRUE(prompts->messages.empty()) << prompts->messages[0].text;
  auto* shown = f.w<QLineEdit>("Lab_text");
  EXPECT_FALSE(shown->isHidden());
  EXPECT_EQ(shown->text(), "RX745\\x00\\x7F\\x01" + QString(77, 'W') + QString::fromUtf8("\xC3\x84nde"));
  EXPECT_EQ(longRoom, shortRoom);  // the long text asks for no more room than a short one
  EXPECT_EQ(f.size(), before);
}

// A port that another program (or another instance of this one) holds is named as in use,
// with its device, and not blamed on the drive or the cable.
TEST_F(LinkPageTest, APortHeldByAnotherProgramIsReportedInUse) {
  const int other = ::open(drive.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  send(0, 1922, 0);
  ::close(other);
  EXPECT_EQ(session->Link.CommStatus, kCommPortClosed);
  ASSERT_EQ(prompts->messages.size(), 1u);
  const std::string& m = prompts->messages[0].text;
  EXPECT_NE(m.find(Texts(460) + "\rCOM7 (" + drive.path() + "): " + Texts(562)), std::string::npos) << m;
  EXPECT_EQ(m.find(Texts(253)), std::string::npos) << m;
  prompts->messages.clear();
  send(0, 1922, 0);  // free again
  EXPECT_EQ(session->Link.CommStatus, kCommOk);
}

}  // namespace
}  // namespace vesk
