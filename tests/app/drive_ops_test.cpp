// The window's drive operations on the simulator: status monitor, DCP page, write all and read all.
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "fixtures/drive_window.h"
#include "model/language.h"
#include "drive/transfer.h"
#include "app/wait_discipline.h"
#include "platform/widgets.h"

namespace vesk {
namespace {

using DriveOpsTest = test::DriveWindowTest;

TEST_F(DriveOpsTest, StatusMonitorScalesReadsAndEnds) {
  TForm1& f = *Windows.Form1;
  sim->setValue(451, 0, 2350);
  sim->setValue(1992, 0, 0x5);
  sim->setValue(3440, 0, 0x3);
  stopAfter = 5 + 6 * 2;  // type text, four scaling reads, two cycles
  f.B_AbfrageClick();
  EXPECT_FALSE(session->Link.Polling);
  auto* ma = f.w<TMeter>("Meter_A");
  EXPECT_EQ(ma->MeterMaxValue(), 30);
  EXPECT_EQ(ma->MeterDecPlaces, 0);
  EXPECT_EQ(ma->value(), 0);  // the end steps reset the meters and LEDs
  for (TLed* l : f.StatusBitLeds) EXPECT_FALSE(l->isLit());
  EXPECT_TRUE(f.w<QWidget>("PB_M")->isHidden());
  const auto reads = sim->requests();
  ASSERT_GE(reads.size(), 11u);
  EXPECT_EQ(reads[0].number, 1990);
  EXPECT_EQ(reads[5].number, 3440);
  EXPECT_EQ(reads[10].number, 1992);  // six parameters with the status group shown
}

TEST_F(DriveOpsTest, StatusMonitorStopsOnAFailedTelegram) {
  TForm1& f = *Windows.Form1;
  link->line().close();
  f.B_AbfrageClick();
  EXPECT_FALSE(session->Link.Polling);
  ASSERT_EQ(prompts->messages.size(), 1u);
  EXPECT_EQ(prompts->messages[0].text.rfind(Texts(268), 0), 0u);
  EXPECT_EQ(f.w<QPushButton>("B_Abfrage")->text(), QString::fromStdString(Texts(41)));
}

TEST_F(DriveOpsTest, DcpPageShowsBothWords) {
  TForm1& f = *Windows.Form1;
  sim->setValue(1973, 0, 0x00C80A05);
  sim->setValue(1974, 0, static_cast<int64_t>(0x800001FF) - (int64_t(1) << 32));
  stopAfter = 2;
  f.B_DCP_AbfrageClick();
  EXPECT_EQ(f.w<QLineEdit>("DCP_DB1")->text(), "200");
  EXPECT_EQ(f.w<QLineEdit>("DCP_DB2")->text(), "10");
  EXPECT_EQ(f.w<QLabel>("RL_Weg")->text(), "51210");
  EXPECT_EQ(f.w<QLineEdit>("DCP_Stat_B0")->text(), "255");
  for (TLed* l : f.DcpCmdLeds) EXPECT_FALSE(l->isLit());  // dark again after the end

  link->line().close();
  telegrams = 0;
  f.B_DCP_AbfrageClick();
  EXPECT_EQ(f.w<QLabel>("RL_Weg")->text(), "-----");
  EXPECT_FALSE(session->Link.DcpPolling);
}

TEST_F(DriveOpsTest, ReadAllThenWriteAllFromTheWindow) {
  TForm1& f = *Windows.Form1;
  sim->setValue(302, 0, 222);
  f.BB_ReadallClick();
  EXPECT_TRUE(ParamSet.ParamSetModified);
  EXPECT_TRUE(f.w<QWidget>("SB_Save")->isEnabled());
  EXPECT_TRUE(f.w<QWidget>("Aktuell")->isEnabled());
  auto* lv = f.w<QTreeWidget>("LV");
  QString shown;
  for (int i = 0; i < lv->topLevelItemCount(); ++i)
    if (lv->topLevelItem(i)->text(0) == "302") shown = lv->topLevelItem(i)->text(2);
  EXPECT_EQ(shown, "* 222");
  EXPECT_EQ(f.w<QTreeWidget>("LV1")->topLevelItem(25)->text(2).left(5), "RX745");

  sim->setValue(302, 0, 1);
  f.BB_WriteallClick();
  EXPECT_EQ(sim->storedValue(302), 222);
  EXPECT_FALSE(session->SerCom.Active());
  EXPECT_TRUE(f.w<QWidget>("SB_Load")->isEnabled());
}

// Read all's transfer bar moves on the repaint clock, not after every telegram; where the walk
// stops (its end, a message) it stands at the exact count of telegrams it had then.
TEST_F(DriveOpsTest, TheTransferBarMovesOnTheClockAndStandsExactWhereTheWalkStops) {
  TForm1& f = *Windows.Form1;
  auto* pb = f.w<QProgressBar>("PB");
  sim->setRequestWatcher([this](const sim::Request&) { sim->advanceMs(3); });  // the line's time
  const struct {
    const char* name;
    int failingParameter;  // 0: none
  } cases[] = {{"a walk that ends", 0}, {"a walk stopped by a failed exchange", 302}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.failingParameter) sim->addFault({.kind = sim::FaultKind::NoAnswer, .param = c.failingParameter, .times = 2});
    ParamSet.ParamSetModified = false;
    std::vector<int> perTelegram, shown;
    std::vector<std::pair<int, int>> atMessage;  // the bar's position and the count then
    const QMetaObject::Connection seen = QObject::connect(pb, &QProgressBar::valueChanged, [&](int v) { shown.push_back(v); });
    const auto bars = session->view.telegramDone;
    session->view.telegramDone = [&, bars] {
      bars();
      if (pb->isVisible()) perTelegram.push_back(std::min(session->Link.TelegramCounter, pb->maximum()));
    };
    const auto error = session->view.showError;
    session->view.showError = [&, error](const std::string& text) {
      error(text);
      atMessage.emplace_back(pb->value(), perTelegram.empty() ? -1 : perTelegram.back());
    };
    const int64_t from = sim->nowMs();
    f.BB_ReadallClick();
    const int64_t tookMs = sim->nowMs() - from;
    session->view.telegramDone = bars;
    session->view.showError = error;
    QObject::disconnect(seen);

    ASSERT_GT(perTelegram.size(), 30u);
    // At most one move per tick of the clock, and a few where the walk stops.
    EXPECT_LE(shown.size(), static_cast<size_t>(tookMs / WaitDiscipline::kBarMoveMs + 4)) << perTelegram.size() << " telegrams";
    // Every position shown was the count after some telegram, in order, but the 0 of the end.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), 0);  // the tool bar back on
    size_t at = 0;
    for (size_t i = 0; i + 1 < shown.size(); ++i) {
      while (at < perTelegram.size() && perTelegram[at] != shown[i]) ++at;
      EXPECT_LT(at, perTelegram.size()) << "position " << shown[i] << " was never the count";
    }
    // The last position before the end is the walk's exact count.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 2], perTelegram.back());
    if (c.failingParameter) {
      ASSERT_FALSE(atMessage.empty());
      EXPECT_EQ(atMessage.front().first, atMessage.front().second) << "the bar at the failure's message";
    }
  }
}

TEST_F(DriveOpsTest, ClosingDuringATransferEndsItFirst) {
  TForm1& f = *Windows.Form1;
  bool sawAbort = false;
  sim->setReactionReads(100000);  // the drive never confirms: write all would wait for the watchdog
  const auto busySwitch = session->view.setUiEnabled;
  session->view.setUiEnabled = [&](bool on) {
    busySwitch(on);
    if (!on && !sawAbort) {
      f.close();  // the window is closed while the transfer runs
      sawAbort = session->operation.cancelled();
      EXPECT_TRUE(f.isVisible());
    }
  };
  f.BB_WriteallClick();
  EXPECT_TRUE(sawAbort);
  EXPECT_FALSE(session->operation.transferRunning());
  EXPECT_LT(sim->nowMs(), 5000);  // ended at once, not by the watchdog
  QCoreApplication::processEvents();
  EXPECT_TRUE(isClosed());
  EXPECT_TRUE(settingsWritten());
}

}  // namespace
}  // namespace vesk
