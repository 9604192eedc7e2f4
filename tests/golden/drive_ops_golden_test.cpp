// Every drive operation of the main window, pinned: its trace, the telegrams the drive received
// and what the window shows afterwards stay as they are kept in tests/golden/data.
#include <QCheckBox>
#include <QComboBox>
#include <QMetaObject>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>


#include "base/drive_rules.h"
#include "golden/golden_fixture.h"
#include "model/descriptions.h"
#include "model/global.h"
#include "model/language.h"
#include "sim_hid.h"

namespace vesk {
namespace {

using sim::FaultKind;

class DriveOpsGolden : public test::GoldenTest {
 protected:
  void SetUp() override {
    GoldenTest::SetUp();
    // A drive with values of its own, so that what is read is told from what was there.
    sim->setValue(302, 0, 222);
    sim->setValue(IndexedParameter(model == sim::DriveModel::Hydraulic), 2, 55);
    std::array<sim::RingEntry, 10> ring{};
    for (int k = 0; k < 10; ++k) ring[static_cast<size_t>(k)] = {100 + 7 * k, 1000 + 13 * k};
    sim->setFaultRing(4, ring);
    for (size_t i = 0; i < OperPnus.size(); ++i) sim->setValue(static_cast<uint16_t>(OperPnus[i]), 0, 7000 + 11 * int(i));
    sim->setText(1546, 0, "RX745-11 Golden");
  }

  // The parameter list, the drive information and the tool bar as read all leaves them.
  void showSet() {
    show({"L30", "SB_Save", "SB_Load", "SB_New", "SB_Print", "GB_Liste", "P_Balken", "LV", "LV1", "LV_ERR1", "LV_Err2",
          "E_Betr", "E_Motor", "E_Energie", "E_Netz", "E_Temp", "E_Spann"});
    note("set valid", std::to_string(ParamSet.ParamSetValid));
    note("set modified", std::to_string(ParamSet.ParamSetModified));
    note("value list mode", std::to_string(ParamSet.ValueListMode));
  }

  // Stops a running poll or recording with its button: the click is queued behind the request
  // that makes COUNT, so the window takes it at its next turn, as it takes a user's.
  void clickAfter(const char* button, size_t count) {
    auto* b = Windows.Form1->w<QPushButton>(button);
    onRequest = [this, b, count](const sim::Request&) {
      if (sim->requests().size() == count) QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
    };
  }

// The operations, each run from its handler on a fresh window and drive.
 public:
  void writeAll() {
    for (TParamDesc& d : Descriptions.items())
      if (d.Number == 302 && d.Index == 0) d.Value1 = 333;  // one value that differs from the drive's
    Windows.Form1->BB_WriteallClick();
    show({"L30", "SB_Save", "SB_Load", "SB_New", "P_Balken"});
    note("drive 302 stored", std::to_string(sim->storedValue(302)));
    note("drive 1989", std::to_string(sim->value(1989)));
  }

  // The hydraulic set: its elements go through the selector 1986, and only those whose flags
  // make them writable (the sample master's last element, "Kennlinie gelernt", is not).
  void writeAllHydraulic() {
    for (TParamDesc& d : Descriptions.items()) {
      if (d.Number == 1987 && d.Index == 2) d.Value1 = 444;  // differs from the drive's 55
      if (d.Number == 1987 && d.Index == 11) d.Value1 = 1;   // would show if it were written
    }
    Windows.Form1->BB_WriteallClick();
    show({"L30", "SB_Save", "SB_Load", "SB_New", "P_Balken"});
    std::string elements;
    for (uint8_t k = 0; k < 12; ++k) elements += " " + std::to_string(sim->value(1987, k));
    note("drive 1987", elements);
    note("drive 1989", std::to_string(sim->value(1989)));
  }

  // A value list, loaded from its file: 1900 to 1999 written without storing, the others
  // stored, 120 after a pause of half a second, 1989 kept for the end, 1401 written and then
  // given back, a free slot skipped.
  void writeAllValueList() {
    work.writeLines("werte.olo", {"#302;333", "#1922;750", "#120;1500", "#1401;1", "#1989;2", "#0;7", "#110;0"});
    prompts->files = {work.file("werte.olo")};
    Windows.Form1->SB_LoadClick();
    ASSERT_TRUE(ParamSet.ValueListMode) << "the value list did not load";
    Windows.Form1->BB_WriteallClick();
    show({"L30", "SB_Save", "SB_Load", "SB_New", "P_Balken"});
    for (const int n : {302, 1922, 120, 1401, 110})
      note("drive " + std::to_string(n) + " value, stored",
           std::to_string(sim->value(static_cast<uint16_t>(n))) + ", " +
               std::to_string(sim->storedValue(static_cast<uint16_t>(n))));
    note("drive 1989", std::to_string(sim->value(1989)));
    const auto& q = sim->requests();
    for (size_t i = 1; i < q.size(); ++i)
      if (q[i].number == 120) note("pause before 120 ms", std::to_string(q[i].timeMs - q[i - 1].timeMs));
  }

  void readAll() {
    Windows.Form1->BB_ReadallClick();
    showSet();
  }
  // The hydraulic set: every element of 1987 whose flags make it present and visible, read
  // through the selector 1986 (the drive holds 55 in element 2).
  void readAllHydraulic() {
    readAll();
    std::string elements;
    for (const TParamDesc& d : Descriptions.items())
      if (d.Number == 1987) elements += " " + std::to_string(d.Value1);
    note("set 1987", elements);
  }
  // Cut short: the drive stays silent at 302.
  void readAllCutShort() {
    sim->addFault({.kind = FaultKind::NoAnswer, .param = 302, .times = 2});
    readAll();
  }
  // An error answer at 1920, then the raw list.
  void readAllRaw() {
    sim->addFault({.kind = FaultKind::ErrorAnswer, .param = 1920, .times = 2});
    prompts->answers = {mrOk, mrYes};
    readAll();
  }

  void typeData() {
    Windows.Form1->BB_TypClick();
    show({"LV1", "P_Balken", "SB_Load"});
  }
  void faultLogs() {
    Windows.Form1->B_FehlerClick();
    show({"LV_ERR1", "LV_Err2", "P_Balken", "SB_Load"});
  }
  void operatingData() {
    Windows.Form1->B_BetriebClick();
    show({"E_Betr", "E_Motor", "E_Energie", "E_Netz", "E_Temp", "E_Spann", "P_Balken", "SB_Load"});
  }

  // Two cycles and a half: the lights and meters after every exchange, and the page after the end.
  void statusMonitor(bool statusGroup) {
    TForm1& f = *Windows.Form1;
    CfgRec.Status = statusGroup;
    f.w<QWidget>("GB_Status")->setVisible(statusGroup);
    sim->setValue(451, 0, 2350);
    sim->setValue(124, 0, 1250);
    sim->setValue(416, 0, 1800);
    sim->setValue(1920, 0, 1600);
    sim->setValue(3440, 0, 0x2D);
    sim->setValue(3441, 0, 0x4B);
    sim->setValue(1660, 0, 0x5);
    sim->setValue(1614, 0, 1234);
    sim->setValue(3458, 0, -5678);
    sim->setValue(1992, 0, static_cast<int64_t>(0xA5C31469u) - (int64_t(1) << 32));
    snapshots = true;
    clickAfter("B_Abfrage", 5 + (statusGroup ? 6 : 5) * 2 + 3);
    f.B_AbfrageClick();
    show({"Meter_A", "Meter_2", "B_Abfrage", "PB_M", "GB_Status"});
  }
  void statusMonitorWithStatus() { statusMonitor(true); }
  void statusMonitorWithoutStatus() { statusMonitor(false); }
  // A hydraulic drive's type text puts the hydraulic labels on the page.
  void statusMonitorHydraulic() {
    statusMonitor(true);
    show({"LI1", "LI9", "LI10", "Lo1", "Lo9", "sm31", "Sm0", "ss7", "ss1"});
  }
  // A failed telegram ends the poll by itself: the page goes dark and the button says start.
  void statusMonitorFails() {
    TForm1& f = *Windows.Form1;
    sim->setValue(3440, 0, 0x2D);
    sim->setValue(1614, 0, 1234);
    sim->addFault({.kind = FaultKind::ErrorAnswer, .param = 3458, .times = 2});
    snapshots = true;
    f.B_AbfrageClick();
    show({"Meter_A", "Meter_2", "B_Abfrage", "PB_M", "GB_Status"});
    note("polling", std::to_string(session->Link.Polling));
    note("after the end", snapshotLine());
  }

  void dcpQuery() {
    TForm1& f = *Windows.Form1;
    sim->setValue(1973, 0, 0x81C80A05);
    sim->setValue(1974, 0, static_cast<int64_t>(0x8A3C01FF) - (int64_t(1) << 32));
    snapshots = true;
    clickAfter("B_DCP_Abfrage", 5);
    f.B_DCP_AbfrageClick();
    show({"DCP_DB1", "DCP_DB2", "RL_Weg", "DCP_Stat_B0", "B_DCP_Abfrage", "PB_DCP"});
  }
  // A failed telegram ends the query: dark lights, no distance, the last data bytes kept.
  void dcpQueryFails() {
    TForm1& f = *Windows.Form1;
    sim->setValue(1973, 0, 0x81C80A05);
    sim->setValue(1974, 0, static_cast<int64_t>(0x8A3C01FF) - (int64_t(1) << 32));
    sim->addFault({.kind = FaultKind::ErrorAnswer, .param = 1974, .times = 2});
    snapshots = true;
    f.B_DCP_AbfrageClick();
    show({"DCP_DB1", "DCP_DB2", "RL_Weg", "DCP_Stat_B0", "B_DCP_Abfrage", "PB_DCP"});
    note("dcp polling", std::to_string(session->Link.DcpPolling));
    note("after the end", snapshotLine());
  }

  // Two analog and two digital channels, stopped by the button after a number of telegrams.
  void recorder(bool usb) {
    TForm1& f = *Windows.Form1;
    if (usb) {
      hid.plug(*sim, "ORVANTA DRIVES", "G1");
      QCoreApplication::processEvents();
      ASSERT_TRUE(session->Link.UsbMode);
    }
    f.w<QTabWidget>("Aktuell")->setCurrentWidget(f.page("TS_Graf"));
    f.AnaSignalCombos[0]->setCurrentIndex(7);  // 1612 DC link voltage
    f.AnaChannelChecks[0]->click();
    f.AnaSignalCombos[1]->setCurrentIndex(2);  // 1614 motor current
    f.AnaChannelChecks[1]->click();
    f.DigSignalCombos[0]->setCurrentIndex(1);  // 3440 bit 2
    f.DigChannelChecks[0]->click();
    f.DigSignalCombos[1]->setCurrentIndex(5);
    f.DigChannelChecks[1]->click();
    sim->setValue(3440, 0, 0x22);
    clickAfter("BB_Mess", 17);
    f.w<QPushButton>("BB_Mess")->click();
    std::string samples;
    for (const TMessPunkt& p : Samples.items())
      samples += "\n  " + std::to_string(p.Kanal) + " " + test::Num(p.Time) + " " + test::Num(p.Value);
    note("samples", std::to_string(Samples.size()) + samples);
    note("node count", std::to_string(session->recording.NodeCount));
    note("recording", std::to_string(session->Link.MessungAktiv));
    for (size_t k = 1; k <= 8; ++k) note("value " + std::to_string(k), test::DescribeWidget(f.ValueLabels[k]));
    show({"BB_Mess", "BB_Save", "GB_Ana", "GB_Dig"});
  }
  void recorderSerial() { recorder(false); }
  void recorderUsb() { recorder(true); }

  // One send of the single-telegram page: the command's item, the number, index and value.
  struct SingleSend {
    int item, number, index, value;
  };
  void sendSingle(const SingleSend& s) {
    TForm1& f = *Windows.Form1;
    f.w<QComboBox>("CB_PKW")->setCurrentIndex(s.item);
    f.w<TNumIO>("NIO_Para")->setValue(s.number);
    f.w<TNumIO>("NIO_Index")->setValue(s.index);
    f.w<TNumIO>("NIO_Wert")->setValue(s.value);
    f.BB_SendClick();
  }

  // The single-telegram page: a read, a write, a text read and an error answer.
  void singleTelegram() {
    const SingleSend sends[] = {{0, 1920, 0, 0}, {1, 1922, 0, 750}, {0, 1922, 0, 0}, {3, 1546, 0, 0}, {0, 4000, 0, 0}};
    for (const auto& s : sends) {
      sendSingle(s);
      note("sent", std::to_string(s.item) + " " + std::to_string(s.number));
      show({"L42", "GB_Empfang", "NIO_WE", "Lab_text", "L3_1", "NIO_PE", "NIO_IE", "Lab_res"});
    }
  }

  // The other commands of the page: write and store (0xD0), a read that carries the value field
  // and an index, and an index of -1, which goes out as 0xFF. The value field and its caption
  // show for the two write commands only.
  void singleTelegramStore() {
    const SingleSend sends[] = {
        {2, 302, 0, 444}, {0, 302, 0, 444}, {1, 302, 0, 555}, {0, 1530, 3, 0}, {0, 1530, -1, 0}};
    for (const auto& s : sends) {
      sendSingle(s);
      note("sent", std::to_string(s.item) + " " + std::to_string(s.number) + " " + std::to_string(s.index));
      show({"NIO_Wert", "L3", "L42", "GB_Empfang", "NIO_WE", "L3_1", "NIO_PE", "NIO_IE", "Lab_res"});
      note("drive 302 value, stored", std::to_string(sim->value(302)) + ", " + std::to_string(sim->storedValue(302)));
    }
  }
};

struct Operation {
  const char* name;  // of its golden files
  void (DriveOpsGolden::*run)();
  sim::DriveModel model = sim::DriveModel::Standard;  // of the master and the drive
};

constexpr auto kHydraulic = sim::DriveModel::Hydraulic;

const Operation kOperations[] = {
    {"write_all", &DriveOpsGolden::writeAll},
    {"read_all", &DriveOpsGolden::readAll},
    {"read_all_cut_short", &DriveOpsGolden::readAllCutShort},
    {"read_all_raw", &DriveOpsGolden::readAllRaw},
    {"type_data", &DriveOpsGolden::typeData},
    {"fault_logs", &DriveOpsGolden::faultLogs},
    {"operating_data", &DriveOpsGolden::operatingData},
    {"status_monitor", &DriveOpsGolden::statusMonitorWithStatus},
    {"status_monitor_no_status", &DriveOpsGolden::statusMonitorWithoutStatus},
    {"dcp_query", &DriveOpsGolden::dcpQuery},
    {"recorder_serial", &DriveOpsGolden::recorderSerial},
    {"recorder_usb", &DriveOpsGolden::recorderUsb},
    {"single_telegram", &DriveOpsGolden::singleTelegram},
    {"write_all_hydraulic", &DriveOpsGolden::writeAllHydraulic, kHydraulic},
    {"write_all_value_list", &DriveOpsGolden::writeAllValueList},
    {"read_all_hydraulic", &DriveOpsGolden::readAllHydraulic, kHydraulic},
    {"status_monitor_hydraulic", &DriveOpsGolden::statusMonitorHydraulic, kHydraulic},
    {"status_monitor_fails", &DriveOpsGolden::statusMonitorFails},
    {"dcp_query_fails", &DriveOpsGolden::dcpQueryFails},
    {"single_telegram_store", &DriveOpsGolden::singleTelegramStore},
};

void PrintTo(const Operation& op, std::ostream* os) { *os << op.name; }

class OperationGolden : public DriveOpsGolden, public ::testing::WithParamInterface<Operation> {
 protected:
  OperationGolden() { model = GetParam().model; }
};

TEST_P(OperationGolden, TraceRequestsAndWindowStayAsKept) {
  (this->*GetParam().run)();
  if (HasFatalFailure()) return;
  checkGolden(GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Operations, OperationGolden, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<Operation>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesk
