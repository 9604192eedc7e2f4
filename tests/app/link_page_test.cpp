// The single-telegram page over the real serial component, with the simulator program on a
// pseudo-terminal that the settings file maps to a COM number.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "fixtures/app_fixture.h"
#include "fixtures/sim_link.h"
#include "link/com_manager.h"
#include "link/exchange.h"
#include "link/telegram.h"
#include "model/language.h"
#include "platform/widgets.h"
#include "sim_process.h"

namespace vesk {
namespace {

class LinkPageTest : public test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_TRUE(drive.start(DRIVE_SIM_PATH));
    writeSettings("[GLOBAL]\r\nSprache=1\r\nStatus=1\r\nEinzel=1\r\n[COM]\r\nPort=7\r\nBaudrate=8\r\nTimeout=1000\r\n[PORTS]\r\nCOM7=" +
                  drive.path() + "\r\n");
    ResetCOMManager();  // a fresh registry that reads the map of this settings folder
    start({"prog", "D"});
    prompts->messages.clear();
  }
  void TearDown() override {
    AppFixture::TearDown();
    drive.stop();
    ResetCOMManager([](int) { return std::string(); });
  }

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
  ASSERT_GE(COMManager().IndexOfPort(7), 0);

  send(1, 1922, 0, 750);  // Write_Para
  EXPECT_EQ(Link.CommStatus, kCommOk) << (prompts->messages.empty() ? "" : prompts->messages[0].text);
  EXPECT_FALSE(f.w<QGroupBox>("GB_Empfang")->isHidden());
  EXPECT_EQ(f.w<TNumIO>("NIO_WE")->value(), 750);
  EXPECT_EQ(f.w<TNumIO>("NIO_PE")->value(), 1922);

  send(0, 1922, 0);  // Read_Para: the drive kept the value
  EXPECT_EQ(Link.CommStatus, kCommOk);
  EXPECT_EQ(f.w<TNumIO>("NIO_WE")->value(), 750);
  EXPECT_EQ(f.w<QLabel>("L42")->text().toStdString(), Texts(287));
  EXPECT_FALSE(Drive().SerCom.Active());  // the page closes the port after each telegram

  EXPECT_TRUE(prompts->messages.empty());

  send(0, 4000, 0);  // a parameter the drive does not know: an error answer is a failure
  EXPECT_EQ(Link.CommStatus & kCommErrorAnswer, kCommErrorAnswer);
  EXPECT_TRUE(f.w<QGroupBox>("GB_Empfang")->isHidden());
  EXPECT_EQ(f.w<QLabel>("L42")->text().toStdString(), Texts(288));
  EXPECT_EQ(prompts->messages.size(), 1u);

  // The trace: an empty line and the request for every try, the answer line after a success.
  std::fflush(Frame.DumpFile);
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
  drive.stop();  // the device node disappears with the simulator
  send(0, 1922, 0);
  EXPECT_TRUE(Link.BusyFlag);
  EXPECT_EQ(Link.CommStatus, kCommPortClosed);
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
  test::SimLink link(s, false);
  Drive().hooks.sleep = [&](int ms) { s.advanceMs(ms); };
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
    BuildSendTelegram(kCmdWritePara, 1, 1922, 0, 500);
    TransferRetry();
    EXPECT_EQ(Link.CommStatus, c.status) << c.name;
    EXPECT_EQ(Link.BusyFlag, c.busy) << c.name;
    ASSERT_EQ(prompts->messages.size(), c.answer ? 1u : 0u) << c.name;
    if (c.answer) {
      EXPECT_EQ(prompts->messages[0].buttons, mbCancelRetryIgnore) << c.name;
      EXPECT_EQ(prompts->messages[0].type, mtError) << c.name;
      EXPECT_EQ(prompts->messages[0].text, Texts(268) + "\r" + Texts(253) + "\r\r" + Texts(254)) << c.name;
    }
  }
  EXPECT_TRUE(prompts->answers.empty());
}

}  // namespace
}  // namespace vesk
