// Write all, read all and the drive-information readers against the drive simulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>

#include "fixtures/sim_link.h"
#include "fixtures/temp_dir.h"
#include "model/descriptions.h"
#include "model/language.h"
#include "model/text_file.h"
#include "param/param_files.h"
#include "param/param_set.h"
#include "drive/transfer.h"

namespace vesk {
namespace {

using sim::DriveModel;
using sim::DriveSim;
using sim::FaultKind;

class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override {}
  // Loads the shipped master of MODEL into the program and the simulator.
  // DRIVE, when given, is the model of the connected drive (else the master's).
  void start(DriveModel model = DriveModel::Standard, std::optional<DriveModel> drive = {}) {
    const std::string master = model == DriveModel::Standard ? "RX745_Standard.RXV" : "PNV745_Hydraulik.RXV";
    startWith(test::DataFolder(), master, drive.value_or(model));
  }
  // The same with the master MASTER of FOLDER.
  void startWith(const std::string& folder, const std::string& master, DriveModel drive = DriveModel::Standard) {
    link_.reset();  // the old link gives back the clock and the line before the new one takes them
    messages.clear();
    sim_ = std::make_unique<DriveSim>(drive, folder + "/" + master);
    link_ = std::make_unique<test::SimLink>(*sim_);
    for (int n = 0; n < 1000; ++n) Lang.Texts[n] = "T" + std::to_string(n);
    ASSERT_TRUE(LoadMasterDescription(folder, master).ok());
    MakeSetFromFactory();
    ParamSet.ParamSetValid = true;
    BuildParamLists();  // motor type from the set
    session().view.pump = [this] { sim_->advanceMs(10); };  // time passes while the window is served
    session().view.sleep = [this](int ms) { sim_->advanceMs(ms); };
    session().view.showError = [this](const std::string& t) { errors.push_back(t); };
    session().view.message = [this](const std::string& t, TMsgDlgType, unsigned) {
      messages.push_back(t);
      if (answers.empty()) return mrOk;
      const int a = answers.front();
      answers.pop_front();
      return a;
    };
    session().view.plainMessage = [this](const std::string& t) { messages.push_back(t); };
  }
  void TearDown() override {
    if (link_) session().view = {};
    link_.reset();
  }
  DriveSession& session() { return link_->session(); }
  TParamDesc& desc(uint16_t n, uint16_t index = 0) {
    for (TParamDesc& d : Descriptions.items())
      if (d.Number == n && d.Index == index) return d;
    throw std::runtime_error("no description " + std::to_string(n));
  }
  std::vector<int> requested(int code) const {
    std::vector<int> r;
    for (const auto& q : sim_->requests())
      if (q.code == code) r.push_back(q.number);
    return r;
  }

  std::unique_ptr<DriveSim> sim_;
  std::unique_ptr<test::SimLink> link_;
  std::vector<std::string> messages, errors;
  std::deque<int> answers;
};

TEST_F(TransferTest, WriteAllStoresTheSetAndFramesIt) {
  start();
  desc(302).Value1 = desc(302).FactoryValue + 1;  // a writable parameter of the sample master
  desc(1978, 2).Value1 = 4321;
  sim_->setValue(1401, 0, 77);
  session().WriteAll(ParamSet, Descriptions);
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(sim_->storedValue(302), desc(302).Value1);
  EXPECT_EQ(sim_->value(1978, 2), 4321);
  EXPECT_EQ(sim_->value(1989), 0);         // closed with the set's 1989 shifted, here 0
  // The drive's own 1401 comes back unless the set carries a writable one.
  const bool setHas1401 = (desc(1401).Flags & 7) == 7;
  EXPECT_EQ(sim_->storedValue(1401), setHas1401 ? desc(1401).Value1 : 77);
  EXPECT_FALSE(sim_->transferActive());
  const auto writes = requested(2);
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.front(), 1989);
  EXPECT_EQ(writes.back(), 1989);
  EXPECT_FALSE(session().SerCom.Active());
}

TEST_F(TransferTest, AValueListWritesNoNumberATelegramCannotCarry) {
  start();
  ParamSet.ValueListMode = true;
  ParamSet.ValueList.fill({});
  ParamSet.ValueList[0] = {4398, 7};   // 4398 in 12 bits is 302
  ParamSet.ValueList[1] = {-3794, 8};  // and so is this one
  ParamSet.ValueList[2] = {303, 5};
  const int32_t stored302 = sim_->storedValue(302);
  session().WriteAll(ParamSet, Descriptions);
  EXPECT_EQ(sim_->storedValue(302), stored302);
  EXPECT_EQ(sim_->storedValue(303), 5);
  for (int code : {2, 14})
    for (int n : requested(code)) EXPECT_NE(n, 302) << code;
}

TEST_F(TransferTest, WriteAllRefusals) {
  struct Case { const char* name; std::function<void(DriveSim&)> setup; std::string message; bool anyValueWritten; };
  const Case cases[] = {
      {"transfer refused", [](DriveSim& s) { s.setTransferRefused(true); }, "T73\rT74", false},
      {"enable on", [](DriveSim& s) { s.setEnable(true); }, "T43\rT44", false},
      {"never confirms", [](DriveSim& s) { s.setReactionReads(100000); }, "T39\rT40", false},
  };
  for (const Case& c : cases) {
    start();
    c.setup(*sim_);
    session().WriteAll(ParamSet, Descriptions);
    ASSERT_FALSE(messages.empty()) << c.name;
    EXPECT_EQ(messages.front(), c.message) << c.name;
    EXPECT_TRUE(requested(14).empty() || requested(14) == std::vector<int>{1401}) << c.name;
    TearDown();
    messages.clear();
  }
  start(DriveModel::Standard, DriveModel::Hydraulic);  // a hydraulic drive on a standard set
  session().WriteAll(ParamSet, Descriptions);
  EXPECT_EQ(messages.back(), "T449");
}

TEST_F(TransferTest, ReadAllFetchesTheDrivesSet) {
  start();
  sim_->setValue(302, 0, desc(302).FactoryValue + 3);
  sim_->setValue(1978, 2, 55);
  session().ReadAll(ParamSet, Descriptions);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(desc(302).Value1, desc(302).FactoryValue + 3);
  EXPECT_EQ(desc(1978, 2).Value1, 55);
  EXPECT_TRUE(ParamSet.ParamSetModified);
  EXPECT_TRUE(ParamSet.ParamSetValid);
  EXPECT_EQ(ParamSet.CurrentFile.substr(ParamSet.CurrentFile.size() - 10), "Noname.RXP");
  EXPECT_FALSE(session().info.TypeData[25].Value.empty());  // the drive information came along
  EXPECT_EQ(session().info.TypeData[25].Value.rfind("RX745", 0), 0u);
  EXPECT_EQ(sim_->value(1989), 0);
}

// The bound of the wait for the enable input belongs to that wait only: a read all that takes
// longer than it on a slow line (a second's pause before every send) still reads every element of
// the indexed parameter.
TEST_F(TransferTest, ReadAllOutlastsItsReadyWaitsBound) {
  start();
  CfgRec.Min_Delay = 1000;
  sim_->setValue(1978, 2, 55);
  session().ReadAll(ParamSet, Descriptions);
  EXPECT_GT(sim_->nowMs(), kReadyWaitMs);
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(desc(1978, 2).Value1, 55);
  EXPECT_TRUE(ParamSet.NotFromDrive.empty());
}

TEST_F(TransferTest, ReadAllOutOfRangeAndRawFallBack) {
  start();
  sim_->setValue(302, 0, desc(302).Max + 5);  // beyond the master's limit
  answers = {mrIgnore, mrYes};              // ignore it, then take the raw list
  session().ReadAll(ParamSet, Descriptions);
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[0], "T334\rParameter: 302");
  EXPECT_EQ(messages[1], "T313\rT314");
  EXPECT_TRUE(ParamSet.ValueListMode);
  EXPECT_FALSE(ParamSet.ParamSetValid);
  bool has1920 = false;
  for (const TValueEntry& e : ParamSet.ValueList) has1920 |= e.Number == 1920;
  EXPECT_TRUE(has1920);  // the raw reads of 1900 to 1988
}

TEST_F(TransferTest, ReadAllTakesUnsignedValuesWithinUnsignedLimits) {
  test::TempDir dir;
  dir.writeLines("Wide.RXV", {"**Weiter Satz", "#100", "Zaehler", "0,0,0,0,1", "0", "4294967295", "1", "15"});
  startWith(dir.path(), "Wide.RXV");
  sim_->setValue(100, 0, 4000000000LL);
  session().ReadAll(ParamSet, Descriptions);
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(static_cast<uint32_t>(desc(100).Value1), 4000000000u);
  EXPECT_TRUE(ParamSet.ParamSetValid);
}

TEST_F(TransferTest, ReadAllWaitsForTheEnableWithABound) {
  start();
  sim_->setEnable(true, 3);  // goes off after three reads
  session().ReadAll(ParamSet, Descriptions);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(ParamSet.ParamSetValid);
  start();
  sim_->setEnable(true);  // stays on
  session().ReadAll(ParamSet, Descriptions);
  EXPECT_EQ(messages.back(), "T43\rT44");
  EXPECT_GE(sim_->nowMs(), kReadyWaitMs);
}

TEST_F(TransferTest, FaultLogsWalkTheRing) {
  start();
  std::array<sim::RingEntry, 10> ring{};
  for (int k = 0; k < 10; ++k) ring[static_cast<size_t>(k)] = {100 + k, 1000 + k};
  sim_->setFaultRing(4, ring);
  session().ReadFaultLogs();
  EXPECT_TRUE(errors.empty()) << errors.front();
  for (int p = 1; p <= 10; ++p) EXPECT_EQ(session().info.FaultLog[static_cast<size_t>(p + 9)].Code, 100 + p - 1) << p;
  EXPECT_EQ(sim_->ringPosition(), 3);  // read 4..10, 1..3
  session().ReadOperatingData();
  EXPECT_EQ(session().info.OperatingData[0], sim_->value(1500));
}

TEST_F(TransferTest, AFieldTheRingDidNotSendIsMarkedAndTheCountMatchesTheRowsShown) {
  start();
  std::array<sim::RingEntry, 10> ring{};
  for (int k = 0; k < 10; ++k) ring[static_cast<size_t>(k)] = {100 + k, 1000 + k};
  sim_->setFaultRing(4, ring);
  sim_->addFault({.kind = sim::FaultKind::ErrorAnswer, .param = 1982, .times = 1000});
  session().ReadFaultLogs();
  // Position 4's code came, its time did not: one entry shows data, and the count says one.
  const TFaultEntry& first = session().info.FaultLog[4 + 9];
  EXPECT_EQ(first.Code, 103);
  EXPECT_EQ(first.NotRead, kTimeNotRead);
  for (int p = 1; p <= 10; ++p) {
    if (p == 4) continue;
    EXPECT_EQ(session().info.FaultLog[static_cast<size_t>(p + 9)].NotRead & kCodeNotRead, kCodeNotRead) << p;
  }
  for (int i = 0; i < 10; ++i) EXPECT_EQ(session().info.FaultLog[static_cast<size_t>(i)].NotRead, 0) << i;
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "T484 1 / 10");
}

TEST_F(TransferTest, RingPositionsOutsideTheRingAreNotRead) {
  for (const int position : {0, 11, 12, -3, 1000}) {
    start();
    sim_->reportRingPosition(position);
    session().info.FaultLog[9] = {7, 7, 7};  // the last alarm-log entry: a position 0 must not land here
    sim_->setValue(1530, 9, 7);
    sim_->setValue(1531, 9, 7);
    sim_->setValue(1532, 9, 7);
    session().ReadFaultLogs();
    // Ended at once with a word, not by the watchdog.
    EXPECT_EQ(messages, std::vector<std::string>{"T483 " + std::to_string(position)}) << position;
    for (size_t r = 10; r < session().info.FaultLog.size(); ++r) EXPECT_EQ(session().info.FaultLog[r].Code, 0) << position << " record " << r;
    EXPECT_EQ(session().info.FaultLog[9].Code, 7) << position;
    EXPECT_TRUE(requested(2).empty()) << position;  // no position was selected
  }
}

TEST_F(TransferTest, DriveTextsOfTheTypeDataReadAsWindows1252AndSurviveASave) {
  start();
  sim_->setText(1541, 0, "Gr\xFC\xDF" "e; Halle 3");  // a text of the drive's own letters
  sim_->setTypeText("RX745_\xD6l");
  session().ReadTypeData();
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(session().info.TypeData[1].Value, "Grüße; Halle 3");
  EXPECT_EQ(session().info.TypeData[25].Value.rfind("RX745_Öl - ", 0), 0u);
  const std::vector<std::string> values = {session().info.TypeData[1].Value, session().info.TypeData[25].Value};

  test::TempDir dir;
  ASSERT_TRUE(WriteTextLines(dir.file("set.RXP"), ParameterSetFileLines(session().info)));
  for (TTyp& t : session().info.TypeData) t.Value.clear();
  ASSERT_EQ(ReadParameterSetFile(dir.file("set.RXP"), session().info), kFileOk);
  EXPECT_EQ((std::vector<std::string>{session().info.TypeData[1].Value, session().info.TypeData[25].Value}), values);
}

TEST_F(TransferTest, ReadAllShowsTheEmptiedDriveDataWhenItStopsEarly) {
  start();
  session().info.TypeData[0].Value = "old";
  int shown = 0;
  session().view.showTypeData = [&] { shown += session().info.TypeData[0].Value.empty(); };
  sim_->addFault({.kind = FaultKind::NoAnswer, .param = 3440, .times = 2});
  session().ReadAll(ParamSet, Descriptions);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(sim_->value(1989), 0);  // and the framing ends
}

// --- What a transfer or a reader leaves behind, and what it says about it ---

// A master small enough to count by hand: four values to read (103 is read-only), the
// selector 1977, which no walk reads, and two elements of the indexed parameter.
const std::vector<std::string> kCountedMaster = {
    "**Gezaehlter Satz",
    "#100", "A", "0,0,0,0,1", "0", "1000", "1", "15",
    "#101", "B", "0,0,0,0,2", "0", "1000", "1", "15",
    "#102", "C", "0,0,0,0,3", "0", "1000", "1", "15",
    "#103", "D", "0,0,0,0,4", "0", "1000", "1", "11",
    "#104", "E", "0,0,0,0,5", "0", "1000", "1", "15",
    "#1977", "Auswahl", "0,0,0,0,0", "0", "9", "1", "7",
    "#1978;0", "T0", "0,0,0,0,6", "0", "100", "1", "15",
    "#1978;1", "T1", "0,0,0,0,7", "0", "100", "1", "15",
};

TEST_F(TransferTest, ReadAllThatEndsEarlySaysHowMuchCameFromTheDrive) {
  test::TempDir dir;
  dir.writeLines("Counted.RXV", kCountedMaster);
  // Positions in the list: 100 101 102 103 104 1977 1978.0 1978.1
  struct Case {
    const char* name;
    std::function<void(DriveSim&)> arrange;
    std::deque<int> answers;
    std::vector<std::string> messages;
    std::vector<uint8_t> notFromDrive;
    std::vector<int32_t> values;  // Value1 in list order afterwards
  };
  const Case cases[] = {
      {"link fails at 102", [](DriveSim& s) { s.addFault({.kind = FaultKind::NoAnswer, .param = 102, .times = 2}); },
       {}, {"T480 2 / 6\rT481"}, {0, 0, 1, 0, 1, 0, 1, 1}, {11, 12, 3, 4, 5, 0, 6, 7}},
      {"the first element is refused",
       [](DriveSim& s) { s.addFault({.kind = FaultKind::ErrorAnswer, .param = 1977, .times = 2}); },
       {}, {"T480 4 / 6\rT481"}, {0, 0, 0, 0, 0, 0, 1, 1}, {11, 12, 13, 4, 15, 0, 6, 7}},
      {"the second element is refused",  // both tries of its selection: the second and third write of 1977
       [](DriveSim& s) {
         s.addFault({.kind = FaultKind::ErrorAnswer, .param = 1977, .times = 1, .every = 2});
         s.addFault({.kind = FaultKind::ErrorAnswer, .param = 1977, .times = 1, .every = 3});
       },
       {}, {"T480 5 / 6\rT481"}, {0, 0, 0, 0, 0, 0, 0, 1}, {11, 12, 13, 4, 15, 0, 16, 7}},
      {"Cancel at the limit question of 101", [](DriveSim& s) { s.setValue(101, 0, 5000); },
       {mrCancel}, {"T334\rParameter: 101", "T480 2 / 6\rT481"}, {0, 0, 1, 0, 1, 0, 1, 1},
       {11, 5000, 3, 4, 5, 0, 6, 7}},
      {"complete", [](DriveSim&) {}, {}, {}, {}, {11, 12, 13, 4, 15, 0, 16, 17}},
  };
  for (const Case& c : cases) {
    startWith(dir.path(), "Counted.RXV");
    for (const auto& [n, v] : {std::pair{100, 11}, {101, 12}, {102, 13}, {103, 14}, {104, 15}}) sim_->setValue(n, 0, v);
    sim_->setValue(1978, 0, 16);
    sim_->setValue(1978, 1, 17);
    c.arrange(*sim_);
    answers = c.answers;
    session().ReadAll(ParamSet, Descriptions);
    EXPECT_EQ(messages, c.messages) << c.name;
    EXPECT_EQ(ParamSet.NotFromDrive, c.notFromDrive) << c.name;
    std::vector<int32_t> values;
    for (const TParamDesc& d : Descriptions.items()) values.push_back(d.Value1);
    EXPECT_EQ(values, c.values) << c.name;
    EXPECT_TRUE(ParamSet.ParamSetValid) << c.name;
    // The rows carry the mark: the main list's 102 and 104 after a failure at 102.
    const ParamLists lists = BuildParamLists();
    for (const ListRow& r : lists.main)
      EXPECT_EQ(r.notFromDrive, !c.notFromDrive.empty() && c.notFromDrive[r.desc] != 0) << c.name << ' ' << r.number;
    for (const ListRow& r : lists.indexed)
      EXPECT_EQ(r.notFromDrive, !c.notFromDrive.empty() && c.notFromDrive[r.desc] != 0) << c.name << ' ' << r.index;
    // A new set forgets the marks with the values they spoke of.
    ForgetSetData(session().info, false);
    EXPECT_TRUE(ParamSet.NotFromDrive.empty()) << c.name;
  }
}

TEST_F(TransferTest, RawFallBackSaysWhatDidNotFitTheList) {
  // An error answer at 1920 stores every description below 1900 before it, then the raw
  // reads of 1900 to 1988: more than the list's 201 slots.
  start();
  sim_->addFault({.kind = FaultKind::ErrorAnswer, .param = 1920, .times = 2});
  int wanted = 0;
  for (const TParamDesc& d : Descriptions.items()) {
    if (d.Number < 1900) ++wanted;
    if (d.Number == 1920) break;
  }
  for (uint16_t n = 1900; n <= 1988; ++n) wanted += sim_->has(n) ? 1 : 0;  // the reads the drive answers
  ASSERT_GT(wanted, 201);
  answers = {mrYes};
  session().ReadAll(ParamSet, Descriptions);
  ASSERT_TRUE(ParamSet.ValueListMode);
  EXPECT_NE(ParamSet.ValueList[200].Number, 0);  // full to the last slot
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "T313\rT314");
  EXPECT_EQ(messages[1], "T482 " + std::to_string(wanted - 201));

  start();  // a list that fits says nothing more
  sim_->setValue(302, 0, desc(302).Max + 5);
  answers = {mrIgnore, mrYes};
  session().ReadAll(ParamSet, Descriptions);
  for (const std::string& m : messages) EXPECT_EQ(m.rfind("T482", 0), std::string::npos) << m;
}

TEST_F(TransferTest, FaultLogShowsOneDriveOnlyAndSaysWhenTheRingIsIncomplete) {
  std::array<sim::RingEntry, 10> ring{};
  for (int k = 0; k < 10; ++k) ring[static_cast<size_t>(k)] = {100 + k, 1000 + k};
  struct Case {
    const char* name;
    bool batch;
    int afterEntries;  // ring entries read before the trouble starts (-1: from the start)
    std::function<void(DriveSim&)> trouble;
    std::vector<std::string> messages;
    std::vector<int> positionsRead;  // ring positions whose entry shows
  };
  const auto hangUp = [](DriveSim& s) { s.setHungUp(true); };
  const auto neverToggles = [](DriveSim& s) { s.setReactionReads(100000000); };
  const Case cases[] = {
      {"link fails after three entries", false, 3, hangUp, {"T484 3 / 10"}, {4, 5, 6}},
      // A drive that answers every poll but never moves its ring is not said to be silent, and
      // inside read all the bound's end is no time-out either.
      {"ring stops after two entries", false, 2, neverToggles, {"T551\rT484 2 / 10"}, {4, 5}},
      {"ring stops after two entries in a batch", true, 2, neverToggles, {"T551\rT484 2 / 10"}, {4, 5}},
      {"complete", false, 11, hangUp, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
  };
  for (const Case& c : cases) {
    start();
    sim_->setFaultRing(4, ring);
    session().info.FaultLog.fill({999, 999, 999});  // what an earlier drive or file left
    int entries = 0;
    session().view.telegramDone = [&] {
      if (sim_->requests().empty() || sim_->requests().back().number != 1982) return;
      if (++entries == c.afterEntries) c.trouble(*sim_);
    };
    if (c.batch) {
      session().OpenSerialPort();
      session().Link.BatchMode = true;
    }
    session().ReadFaultLogs();
    session().Link.BatchMode = false;
    EXPECT_EQ(messages, c.messages) << c.name;
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(session().info.FaultLog[static_cast<size_t>(i)].Code, sim_->value(1530, static_cast<uint8_t>(i))) << c.name << i;
      EXPECT_EQ(session().info.FaultLog[static_cast<size_t>(i)].Time, sim_->value(1532, static_cast<uint8_t>(i))) << c.name << i;
    }
    for (int p = 1; p <= 10; ++p) {
      const bool read = std::count(c.positionsRead.begin(), c.positionsRead.end(), p) > 0;
      const TFaultEntry& e = session().info.FaultLog[static_cast<size_t>(p + 9)];
      EXPECT_EQ(e.Code, read ? 100 + p - 1 : 0) << c.name << " position " << p;
      EXPECT_EQ(e.Time, read ? 1000 + p - 1 : 0) << c.name << " position " << p;
      EXPECT_EQ(e.Value, 0) << c.name << " position " << p;
    }
    EXPECT_EQ(session().info.FaultLog[20].Code, 0) << c.name;
    TearDown();
  }
}

TEST_F(TransferTest, FaultLogWithoutAnyAnswerKeepsTheTable) {
  start();
  session().info.FaultLog.fill({999, 998, 997});
  sim_->setHungUp(true);
  session().ReadFaultLogs();
  EXPECT_FALSE(errors.empty());
  EXPECT_TRUE(messages.empty());
  for (const TFaultEntry& e : session().info.FaultLog) EXPECT_EQ(e.Code, 999);
}

TEST_F(TransferTest, BadRingPositionEmptiesTheRingAndSaysSo) {
  start();
  session().info.FaultLog.fill({999, 999, 999});
  sim_->reportRingPosition(12);
  session().ReadFaultLogs();
  EXPECT_EQ(messages, std::vector<std::string>{"T483 12"});
  for (size_t r = 10; r < session().info.FaultLog.size(); ++r) EXPECT_EQ(session().info.FaultLog[r].Code, 0) << r;
  EXPECT_EQ(session().info.FaultLog[0].Code, sim_->value(1530, 0));
}

TEST_F(TransferTest, RingToggleWaitPausesBetweenReads) {
  // The window's pump takes no time here: only the reader's own pause moves the clock.
  start();
  session().view.pump = [] {};
  sim_->setReactionReads(3);
  session().ReadFaultLogs();
  EXPECT_TRUE(messages.empty()) << messages.front();
  const auto& q = sim_->requests();
  int waits = 0;
  for (size_t k = 1; k < q.size(); ++k) {
    const bool inWait = q[k].number == 1992 && (q[k - 1].number == 1992 || q[k - 1].number == 1980);
    if (!inWait || q[k - 1].number != 1992) continue;
    ++waits;
    EXPECT_GE(q[k].timeMs - q[k - 1].timeMs, kToggleReadGapMs) << k;
  }
  EXPECT_GE(waits, 9 * 2);  // three reads per move of the ring, nine moves

  // A drive that never moves its ring is read at that pace until the watchdog's bound: 8000 ms
  // and the reader's telegrams at the line's speed.
  start();
  session().view.pump = [] {};
  sim_->setReactionReads(100000000);
  session().view.telegramDone = [this] {
    if (sim_->requests().size() > 20000) sim_->setHungUp(true);  // a reader that never pauses ends here
  };
  session().ReadFaultLogs();
  const auto reads1992 = std::count_if(sim_->requests().begin(), sim_->requests().end(),
                                       [](const sim::Request& r) { return r.number == 1992; });
  EXPECT_LE(reads1992, LineScaledMs(8000, 2 * kFaultLogTelegrams) / kToggleReadGapMs + 2);
  EXPECT_EQ(messages, std::vector<std::string>{"T551\rT484 1 / 10"});
}

TEST_F(TransferTest, WriteAllTellsAnUnconfirmedEndFromAFailedTransfer) {
  // The drive starts storing again as soon as the end wait begins, and never ends it.
  const auto restartTransfer = [this](int text) {
    if (text != 45) return;
    uint8_t q[16];
    EncodeTelegram(q, kCmdWritePara, 1, 1989, 0, 256);
    sim_->setReactionReads(0);
    sim_->handle(q, 16);
    sim_->setReactionReads(100000000);
  };
  struct Case { const char* name; bool cancel; std::string message; };
  const Case cases[] = {
      {"every value written", false, "T39\rT485"},
      {"cancelled in the walk", true, "T39\rT40"},
  };
  for (const Case& c : cases) {
    start();
    desc(302).Value1 = desc(302).FactoryValue + 1;
    session().view.setStatusText = restartTransfer;
    if (c.cancel) {
      sim_->addFault({.kind = FaultKind::NoAnswer, .param = 302, .times = 5});
      session().view.askRetry = [](const std::string&) { return mrCancel; };
    }
    session().WriteAll(ParamSet, Descriptions);
    ASSERT_FALSE(messages.empty()) << c.name;
    EXPECT_EQ(messages.back(), c.message) << c.name;
    EXPECT_EQ(sim_->storedValue(302) == desc(302).Value1, !c.cancel) << c.name;
    EXPECT_GE(sim_->nowMs(), kStoreWaitMs) << c.name;
    TearDown();
  }
}

}  // namespace
}  // namespace vesk
