// What the status, DCP and drive-information pages show for known drive values, and the motor
// data dialog's values: every LED by its bit, the meters' values and scales, the label sets,
// the fault and type lists' columns, and the marks of a read all that ended early.
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <map>

#include "fixtures/drive_window.h"
#include "model/descriptions.h"
#include "model/language.h"
#include "frame_dialogs/param_dialogs.h"
#include "param/param_set.h"
#include "param/print_list.h"
#include "platform/widgets.h"

namespace vesk {
namespace {

bool bit(uint32_t word, int k) { return ((word >> k) & 1u) != 0; }

class StatusPagesTest : public test::DriveWindowTest {
 protected:
  // Each exchange ends before its answer is shown, so the picture taken there shows what
  // every earlier telegram of the run has lit.
  void afterTelegram() override {
    Shot s;
    for (TLed* l : Windows.Form1->findChildren<TLed*>()) s.lit[l->objectName()] = l->isLit();
    s.meterA = Windows.Form1->w<TMeter>("Meter_A")->value();
    s.meter2 = Windows.Form1->w<TMeter>("Meter_2")->value();
    shots.push_back(s);
  }

  struct Shot {
    std::map<QString, bool> lit;
    double meterA = 0, meter2 = 0;
  };
  // Runs the status monitor for TELEGRAMS exchanges.
  void poll(int count) {
    shots.clear();
    telegrams = 0;
    stopAfter = count;
    Windows.Form1->B_AbfrageClick();
  }
  void dcp(int count) {
    shots.clear();
    telegrams = 0;
    stopAfter = count;
    Windows.Form1->B_DCP_AbfrageClick();
  }

  std::vector<Shot> shots;
};

// Telegrams of the status monitor: type text, 451, 124, 416, 1920, then 3440, 3441, 1660,
// 1614, 3458, 1992; the twelfth exchange sees the whole first cycle shown.
constexpr int kCycleShown = 11;

TEST_F(StatusPagesTest, MonitorLedsFollowTheirBits) {
  TForm1& f = *Windows.Form1;
  // Patterns whose neighbours differ and that read differently backwards, with their
  // complements, so every LED is seen lit and dark and no LED passes for its neighbour.
  struct Case { uint32_t in, out, more, status; int32_t current, speed; };
  const Case cases[] = {
      {0x2D, 0x4B, 0x1, 0xA5C31469u, 1234, -56789},
      {0xD2, 0xB4, 0x2, 0x5A3CE096u, 987, 4321},
      {0x00, 0xFF, 0x4, 0x00000007u, -250, 0},
      {0xFF, 0x00, 0x0, 0x00000000u, 30000, 100},
  };
  static const char* const statusNames[32] = {
      "Led0",  "Led1",  "led2",  "led3",  "led4",  "led5",  "led6",  "led7",  "led8",  "led9",  "led10",
      "led11", "led12", "led13", "led14", "led15", "led16", "led17", "led18", "led19", "led20", "led21",
      "led22", "led23", "led24", "led25", "led26", "led27", "LEd28", "LEd29", "LED30", "LED31"};
  static const char* const stateNames[8] = {"", "LED_S1", "LED_S2", "LED_s3", "LED_S4", "LED_S5", "LED_S6", "LED_S7"};
  for (const Case& c : cases) {
    const std::string name = "status word " + QString::number(c.status, 16).toStdString();
    sim->setValue(3440, 0, c.in);
    sim->setEnable(bit(c.in, 0));  // the drive's own enable input is bit 0 of 3440
    sim->setValue(3441, 0, c.out);
    sim->setValue(1660, 0, c.more);
    sim->setValue(1992, 0, static_cast<int32_t>(c.status));
    sim->setValue(1614, 0, c.current);
    sim->setValue(3458, 0, c.speed);
    // The drive's own handshake bits of 1992 are off, so the word answered is the pattern.
    ASSERT_EQ(static_cast<uint32_t>(sim->value(1992)), c.status) << name;
    poll(kCycleShown + 1);
    ASSERT_GT(static_cast<int>(shots.size()), kCycleShown) << name;
    auto& lit = shots[kCycleShown].lit;
    for (int b = 0; b < 8; ++b) {
      EXPECT_EQ(lit[QString("LED_I%1").arg(b + 1)], bit(c.in, b)) << name << " input " << b + 1;
      EXPECT_EQ(lit[QString("LED_O%1").arg(b + 1)], bit(c.out, b)) << name << " output " << b + 1;
      EXPECT_EQ(lit[f.InputLeds[b]->objectName()], bit(c.in, b)) << name << " InputLeds " << b;
      EXPECT_EQ(lit[f.OutputLeds[b]->objectName()], bit(c.out, b)) << name << " OutputLeds " << b;
    }
    // 1660: bit 0 is input 10, bit 1 input 9, bit 2 output 9; no bit drives output 10.
    EXPECT_EQ(lit["LED_I10"], bit(c.more, 0)) << name;
    EXPECT_EQ(lit["LED_I9"], bit(c.more, 1)) << name;
    EXPECT_EQ(lit["LED_O9"], bit(c.more, 2)) << name;
    EXPECT_FALSE(lit["LED_O10"]) << name;
    EXPECT_EQ(lit[f.InputLeds[9]->objectName()], bit(c.more, 0)) << name;
    EXPECT_EQ(lit[f.InputLeds[8]->objectName()], bit(c.more, 1)) << name;
    EXPECT_EQ(lit[f.OutputLeds[8]->objectName()], bit(c.more, 2)) << name;
    for (int k = 0; k < 32; ++k) {
      EXPECT_EQ(lit[statusNames[k]], bit(c.status, k)) << name << " status bit " << k;
      EXPECT_EQ(lit[f.StatusBitLeds[k]->objectName()], bit(c.status, k)) << name << " StatusBitLeds " << k;
    }
    const uint32_t state = c.status & 7;
    for (int s = 1; s <= 7; ++s) {
      EXPECT_EQ(lit[stateNames[s]], static_cast<uint32_t>(s) == state) << name << " state LED " << s;
      EXPECT_EQ(lit[f.StateLeds[s - 1]->objectName()], static_cast<uint32_t>(s) == state) << name << " StateLeds " << s;
    }
    EXPECT_DOUBLE_EQ(shots[kCycleShown].meterA, c.current / 100.0) << name;
    EXPECT_DOUBLE_EQ(shots[kCycleShown].meter2, c.speed / 100.0) << name;
    // The end of the run darkens everything again.
    for (TLed* l : f.findChildren<TLed*>()) EXPECT_FALSE(l->isLit()) << name << ' ' << l->objectName().toStdString();
  }
}

TEST_F(StatusPagesTest, MeterScalesOnTheFirstStartAndAfter) {
  TForm1& f = *Windows.Form1;
  auto* ma = f.w<TMeter>("Meter_A");
  auto* m2 = f.w<TMeter>("Meter_2");
  // The first start after launch: rated current 15 A, maximum current 150 % of it.
  sim->setValue(451, 0, 2350);
  sim->setValue(124, 0, 1500);
  sim->setValue(416, 0, 1500);
  sim->setValue(1920, 0, 2000);
  poll(5);  // type text and the four scaling reads
  EXPECT_EQ(ma->MeterMinValue(), 0);
  EXPECT_EQ(ma->MeterMaxValue(), 30);
  EXPECT_EQ(ma->MeterDecPlaces, 0);
  EXPECT_DOUBLE_EQ(ma->ThresholdLow(), 15);   // the green band starts at the rated current
  EXPECT_DOUBLE_EQ(ma->ThresholdHigh(), 22.5);
  // The speed meter keeps what it holds: its range grows by a tenth per start.
  EXPECT_DOUBLE_EQ(m2->ThresholdHigh(), 1100);
  EXPECT_DOUBLE_EQ(m2->ThresholdLow(), -1100);
  EXPECT_DOUBLE_EQ(m2->MeterMaxValue(), 1210);
  EXPECT_DOUBLE_EQ(m2->MeterMinValue(), -1210);

  // A smaller drive next: the band follows down.
  sim->setValue(451, 0, 999);
  sim->setValue(124, 0, 500);
  sim->setValue(416, 0, 1800);
  poll(5);
  EXPECT_EQ(ma->MeterMaxValue(), 10);
  EXPECT_EQ(ma->MeterDecPlaces, 1);
  EXPECT_DOUBLE_EQ(ma->ThresholdLow(), 5);
  EXPECT_DOUBLE_EQ(ma->ThresholdHigh(), 9);
  EXPECT_DOUBLE_EQ(m2->ThresholdHigh(), 1210);
  EXPECT_DOUBLE_EQ(m2->MeterMaxValue(), 1331);
  EXPECT_DOUBLE_EQ(m2->MeterMinValue(), -1331);

  // The full scale by the drive's rated current 451, first match from the top.
  const struct { int32_t v; double max; int decimals; } scales[] = {
      {-5, 10, 1},    {999, 10, 1},    {1000, 20, 0},   {1999, 20, 0},  {2000, 30, 0},  {2999, 30, 0},
      {3000, 60, 0},  {5999, 60, 0},   {6000, 100, 0},  {9999, 100, 0}, {10000, 300, 0}, {29999, 300, 0},
      {30000, 600, 0}, {100000, 600, 0},
  };
  for (const auto& s : scales) {
    sim->setValue(451, 0, s.v);
    poll(5);
    EXPECT_EQ(ma->MeterMaxValue(), s.max) << s.v;
    EXPECT_EQ(ma->MeterDecPlaces, s.decimals) << s.v;
  }
}

TEST_F(StatusPagesTest, DcpLedsFollowTheirBits) {
  TForm1& f = *Windows.Form1;
  struct Case { uint32_t command, status; const char *db1, *db2, *distance, *byte0; };
  const Case cases[] = {
      {0x71C80A2Du, 0x71962D5Au, "200", "10", "51210", "90"},
      {0x8E37F5D2u, 0x8E69D2A5u, "55", "245", "14325", "165"},
  };
  for (const Case& c : cases) {
    const std::string name = QString::number(c.command, 16).toStdString();
    sim->setValue(1973, 0, static_cast<int32_t>(c.command));
    sim->setValue(1974, 0, static_cast<int32_t>(c.status));
    dcp(3);  // 1973, 1974, and the third sees both shown
    ASSERT_EQ(shots.size(), 3u) << name;
    auto& lit = shots[2].lit;
    // An LED named ..xy shows bit 8x + y of its word.
    for (int y = 0; y < 8; ++y) {
      for (int x : {0, 3})
        EXPECT_EQ(lit[QString("LED_DCP_C%1%2").arg(x).arg(y)], bit(c.command, 8 * x + y)) << name << " C" << x << y;
      for (int x : {1, 2, 3})
        EXPECT_EQ(lit[QString("LED_DCP_S%1%2").arg(x).arg(y)], bit(c.status, 8 * x + y)) << name << " S" << x << y;
    }
    for (int k = 0; k < 16; ++k)
      EXPECT_EQ(lit[f.DcpCmdLeds[k]->objectName()], bit(c.command, k < 8 ? k : 24 + k - 8)) << name << " cmd " << k;
    for (int k = 0; k < 24; ++k)
      EXPECT_EQ(lit[f.DcpStatLeds[k]->objectName()], bit(c.status, 8 + k)) << name << " stat " << k;
    EXPECT_EQ(f.w<QLineEdit>("DCP_DB1")->text(), c.db1) << name;
    EXPECT_EQ(f.w<QLineEdit>("DCP_DB2")->text(), c.db2) << name;
    EXPECT_EQ(f.w<QLabel>("RL_Weg")->text(), c.distance) << name;
    EXPECT_EQ(f.w<QLineEdit>("DCP_Stat_B0")->text(), c.byte0) << name;
  }
}

TEST_F(StatusPagesTest, IoLabelsEachFromTheirPlace) {
  TForm1& f = *Windows.Form1;
  // Where each label takes its text within a set of 59.
  std::vector<std::pair<QString, int>> places;
  for (int n = 1; n <= 10; ++n) places.push_back({QString("LI%1").arg(n), n - 1});
  for (int n = 1; n <= 9; ++n) places.push_back({QString("Lo%1").arg(n), 9 + n});
  for (int b = 0; b < 32; ++b) places.push_back({QString(b <= 3 ? "Sm%1" : "sm%1").arg(b), 51 - b});
  for (int s = 1; s <= 7; ++s) places.push_back({QString("ss%1").arg(s), 59 - s});
  // Spot checks of the same table, written out.
  const std::pair<const char*, int> written[] = {{"LI1", 0},  {"LI10", 9},  {"Lo1", 10}, {"Lo9", 18}, {"sm31", 20},
                                                 {"sm4", 47}, {"Sm3", 48},  {"Sm0", 51}, {"ss7", 52}, {"ss1", 58}};
  for (const auto& [name, j] : written)
    EXPECT_NE(std::find(places.begin(), places.end(), std::pair<QString, int>{name, j}), places.end()) << name;

  for (const bool hyd : {false, true}) {
    const int base = hyd ? 59 : 0;
    for (int j = 0; j < 118; ++j) Lang.IoLabelTexts[static_cast<size_t>(j)] = "text " + std::to_string(j);
    // One-character texts hide their label: input 4, output 3, status bit 5 and state 2.
    const int hidden[] = {3, 12, 46, 57};
    for (int j : hidden) Lang.IoLabelTexts[static_cast<size_t>(base + j)] = "x";
    f.ApplyIoLabels(hyd);
    for (const auto& [name, j] : places) {
      auto* l = f.findChild<QLabel*>(name);
      ASSERT_NE(l, nullptr) << name.toStdString();
      const bool hide = std::count(std::begin(hidden), std::end(hidden), j) > 0;
      EXPECT_EQ(l->text().toStdString(), hide ? "x" : "text " + std::to_string(base + j)) << name.toStdString() << hyd;
      EXPECT_EQ(l->isHidden(), hide) << name.toStdString() << hyd;
    }
    // The LEDs of inputs and status bits go with their labels; outputs and states keep theirs.
    for (int k = 0; k < 10; ++k) EXPECT_EQ(f.InputLeds[k]->isHidden(), k == 3) << k << hyd;
    for (int b = 0; b < 32; ++b) EXPECT_EQ(f.StatusBitLeds[b]->isHidden(), b == 5) << b << hyd;
    EXPECT_FALSE(f.OutputLeds[2]->isHidden()) << hyd;
    EXPECT_FALSE(f.StateLeds[1]->isHidden()) << hyd;
  }
}

TEST_F(StatusPagesTest, FaultAndTypeListsShowEveryTextOverItsColumn) {
  TForm1& f = *Windows.Form1;
  auto* alarms = f.w<QTreeWidget>("LV_ERR1");
  auto* ring = f.w<QTreeWidget>("LV_Err2");
  auto* type = f.w<QTreeWidget>("LV1");
  for (QTreeWidget* lv : {alarms, ring}) EXPECT_FALSE(lv->isHeaderHidden()) << lv->objectName().toStdString();
  const auto header = [](QTreeWidget* lv, int col) { return lv->headerItem()->text(col).toStdString(); };
  // Alarm log: number, code, value, time; ring: number, code, time.
  EXPECT_EQ(header(alarms, 0), Texts(58));
  EXPECT_EQ(header(alarms, 1), Texts(59));
  EXPECT_EQ(header(alarms, 2), Texts(60));
  EXPECT_EQ(header(alarms, 3), Texts(61));
  EXPECT_EQ(header(ring, 0), Texts(58));
  EXPECT_EQ(header(ring, 1), Texts(59));
  EXPECT_EQ(header(ring, 2), Texts(61));
  // No caption of a column stands beside the lists as a label of its own.
  for (QLabel* l : f.w<QWidget>("GB_Fehler")->findChildren<QLabel*>())
    for (int n : {58, 59, 60, 61}) EXPECT_NE(l->text().toStdString(), Texts(n)) << l->objectName().toStdString();

  session->info.FaultLog[2] = {17, 4400, 65};
  session->info.FaultLog[10 + 5] = {23, 5500, 0};
  session->view.showFaultLogs();
  EXPECT_EQ(alarms->topLevelItem(2)->text(1), "17");
  EXPECT_EQ(alarms->topLevelItem(2)->text(2), "65");
  EXPECT_EQ(alarms->topLevelItem(2)->text(3), "4400");
  EXPECT_EQ(ring->topLevelItem(5)->text(1), "23");
  EXPECT_EQ(ring->topLevelItem(5)->text(2), "5500");

  // Long type texts are shown whole: every column is as wide as its widest text.
  sim->setText(1546, 0, "RX745-11 Sonderausfuehrung fuer Aufzugsanlagen mit langer Typbezeichnung");
  f.BB_TypClick();
  f.w<QTabWidget>("Aktuell")->setCurrentWidget(f.page("TS_Betrieb"));
  QCoreApplication::processEvents();
  ASSERT_EQ(type->topLevelItem(6)->text(2).left(8), "RX745-11");
  for (QTreeWidget* lv : {type, alarms, ring}) {
    for (int c = 0; c < lv->columnCount(); ++c) {
      EXPECT_GE(lv->columnWidth(c), static_cast<QAbstractItemView*>(lv)->sizeHintForColumn(c)) << lv->objectName().toStdString() << ' ' << c;
      EXPECT_GE(lv->columnWidth(c), lv->header()->sectionSizeHint(c)) << lv->objectName().toStdString() << ' ' << c;
    }
  }
}

TEST_F(StatusPagesTest, AReadFromAnotherDriveLeavesNoRowOfTheFirst) {
  TForm1& f = *Windows.Form1;
  auto* type = f.w<QTreeWidget>("LV1");
  const auto shownType = [&] {
    std::vector<std::string> v;
    for (int i = 0; i < type->topLevelItemCount(); ++i) v.push_back(type->topLevelItem(i)->text(2).toStdString());
    return v;
  };
  static const char* const kOper[6] = {"E_Betr", "E_Motor", "E_Energie", "E_Netz", "E_Temp", "E_Spann"};
  const auto shownOper = [&] {
    std::vector<std::string> v;
    for (const char* n : kOper) v.push_back(f.w<QLineEdit>(n)->text().toStdString());
    return v;
  };
  // Drive A: every row answered, with texts and values of its own.
  for (size_t k = 0; k + 1 < TypePnus.size(); ++k) sim->setText(static_cast<uint16_t>(TypePnus[k]), 0, "A-" + std::to_string(k));
  for (size_t i = 0; i < OperPnus.size(); ++i) sim->setValue(static_cast<uint16_t>(OperPnus[i]), 0, 7000 + int(i));
  f.BB_TypClick();
  f.B_BetriebClick();
  const std::vector<std::string> typeA = shownType(), operA = shownOper();
  ASSERT_EQ(typeA[3], "A-3");
  ASSERT_EQ(operA[4], "7004");

  // Drive B behind the same line: other texts, and one parameter of each read fails.
  link.reset();
  sim = std::make_unique<sim::DriveSim>(sim::DriveModel::Standard, work.file("RX745_Standard.RXV"));
  link = std::make_unique<test::SimLink>(*sim, *session, clock);
  for (size_t k = 0; k + 1 < TypePnus.size(); ++k) sim->setText(static_cast<uint16_t>(TypePnus[k]), 0, "B-" + std::to_string(k));
  for (size_t i = 0; i < OperPnus.size(); ++i) sim->setValue(static_cast<uint16_t>(OperPnus[i]), 0, 100 + int(i));
  sim->addFault({.kind = sim::FaultKind::ErrorAnswer, .param = TypePnus[5], .times = 1000});
  sim->addFault({.kind = sim::FaultKind::ErrorAnswer, .param = OperPnus[2], .times = 1000});
  f.BB_TypClick();
  f.B_BetriebClick();
  const std::vector<std::string> typeB = shownType(), operB = shownOper();
  for (size_t k = 0; k < typeB.size(); ++k) {
    EXPECT_EQ(typeB[k].find("A-"), std::string::npos) << "row " << k << ": " << typeB[k];
    if (k < 5) EXPECT_EQ(typeB[k], "B-" + std::to_string(k));
    else EXPECT_EQ(typeB[k], Texts(kNotReadText)) << "row " << k;
  }
  for (size_t i = 0; i < operB.size(); ++i)
    EXPECT_EQ(operB[i], i < 2 ? std::to_string(100 + i) : Texts(kNotReadText)) << kOper[i];
  // The printout's header names drive B's rows or says they were not read.
  const PrintHeaderTexts h = BuildPrintHeader(session->info, 1, "1.1.2027", ".");
  for (const auto& line : h.typeData)
    for (const std::string& t : line) EXPECT_EQ(t.find(" : A-"), std::string::npos) << t;
}

TEST_F(StatusPagesTest, ReadAllThatEndsEarlyGreysTheValuesNotRead) {
  TForm1& f = *Windows.Form1;
  sim->addFault({.kind = sim::FaultKind::NoAnswer, .param = 302, .times = 2});
  f.BB_ReadallClick();
  ASSERT_FALSE(prompts->messages.empty());
  const std::string& said = prompts->messages.back().text;
  EXPECT_EQ(said.rfind(Texts(480) + " ", 0), 0u) << said;
  EXPECT_NE(said.find("\r" + Texts(481)), std::string::npos) << said;
  // The rows from 302 on that read all would have read are grey; the ones before are not.
  auto* lv = f.w<QTreeWidget>("LV");
  bool reached = false;
  int grey = 0, plain = 0;
  for (int i = 0; i < lv->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lv->topLevelItem(i);
    const int n = item->text(0).toInt();
    reached = reached || n == 302;
    FindDescription(n, 0, false);
    const bool toRead = (Descriptions.current()->Flags & 7) == 7 && n != 1989;
    const bool marked = item->foreground(2).color() == QColor(Qt::gray);
    EXPECT_EQ(marked, reached && toRead) << n;
    EXPECT_EQ(item->toolTip(2).toStdString(), marked ? Texts(486) : std::string()) << n;
    (marked ? grey : plain) += 1;
  }
  EXPECT_GT(grey, 10);
  EXPECT_GT(plain, 10);
}

// --- Motor data dialog, through the window system's keys and mouse ---

class MotorDialogTest : public StatusPagesTest {
 protected:
  // Opens the motor data dialog from the list's row 131; SCRIPT acts on the shown dialog.
  void openMotorDialog(std::function<void(TF_motDat&)> script) {
    TForm1& f = *Windows.Form1;
    prompts->modals["F_motDat"].push_back([script](QDialog& d) {
      d.show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
      script(static_cast<TF_motDat&>(d));
      return d.result();
    });
    auto* lv = f.w<QTreeWidget>("LV");
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
      if (lv->topLevelItem(i)->text(0) == "131") lv->setCurrentItem(lv->topLevelItem(i));
    f.LVDblClick();
  }
  static void type(TF_motDat& m, QLineEdit* field, const char* text) {
    field->setFocus();
    QWindow* w = m.windowHandle();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    for (const char* p = text; *p; ++p) QTest::keyClick(w, *p);
    QCoreApplication::processEvents();
  }
  static void clickOk(TF_motDat& m) {
    QPushButton* ok = m.okButton();
    QTest::mouseClick(m.windowHandle(), Qt::LeftButton, Qt::NoModifier, ok->mapTo(&m, ok->rect().center()));
    QCoreApplication::processEvents();
  }
  std::map<int, int32_t> motorValues() const {
    std::map<int, int32_t> v;
    for (const TParamDesc& d : Descriptions.items())
      if (d.Number >= 130 && d.Number <= 136) v[d.Number] = d.Value1;
    return v;
  }
};

TEST_F(MotorDialogTest, OkKeepsWhatNobodyTouched) {
  // A divisor that is no power of ten shows the raw value, which does not read back as it.
  for (TParamDesc& d : Descriptions.items())
    if (d.Number == 134) d.Divisor = 3, d.Value1 = 7;
  const auto before = motorValues();
  ASSERT_EQ(before.at(131), 4750);  // 0.475 with divisor 10000
  ASSERT_EQ(before.at(133), 6969);
  openMotorDialog([](TF_motDat& m) {
    EXPECT_EQ(m.EW[1]->text(), "0.475");
    EXPECT_EQ(m.EW[2]->text(), "0.6969");
    EXPECT_EQ(m.EW[3]->text(), "7");
    clickOk(m);
  });
  EXPECT_EQ(motorValues(), before);
  EXPECT_FALSE(ParamSet.ParamSetModified);
  EXPECT_FALSE(Windows.Form1->windowTitle().endsWith('*'));
}

TEST_F(MotorDialogTest, TypedValuesRoundToTheDivisor) {
  auto expected = motorValues();
  openMotorDialog([](TF_motDat& m) {
    type(m, m.EW[5], "4,8");      // 136, divisor 100
    type(m, m.EW[1], "0.47506");  // 131, divisor 10000: 4750.6
    EXPECT_EQ(m.EW[5]->text(), "4,8");
    clickOk(m);
  });
  expected[136] = 480;
  expected[131] = 4751;
  EXPECT_EQ(motorValues(), expected);
  EXPECT_TRUE(ParamSet.ParamSetModified);
}

}  // namespace
}  // namespace vesk
