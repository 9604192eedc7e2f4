// Write all, read all and the drive-information readers against the drive simulator.
#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "fixtures/sim_link.h"
#include "fixtures/temp_dir.h"
#include "model/descriptions.h"
#include "model/language.h"
#include "param/param_set.h"
#include "param/transfer.h"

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
    link_.reset();  // the old link gives back the clock and the line before the new one takes them
    messages.clear();
    sim_ = std::make_unique<DriveSim>(drive.value_or(model), test::DataFolder() + "/" + master);
    link_ = std::make_unique<test::SimLink>(*sim_);
    for (int n = 0; n < 1000; ++n) Lang.Texts[n] = "T" + std::to_string(n);
    ASSERT_TRUE(LoadMasterDescription(test::DataFolder(), master).ok());
    MakeSetFromFactory();
    ParamSet.ParamSetValid = true;
    BuildParamLists();  // motor type from the set
    Drive().hooks.pump = [this] { sim_->advanceMs(10); };  // time passes while the window is served
    Drive().hooks.sleep = [this](int ms) { sim_->advanceMs(ms); };
    Drive().hooks.showError = [this](const std::string& t) { errors.push_back(t); };
    Ops().message = [this](const std::string& t, TMsgDlgType, unsigned) {
      messages.push_back(t);
      if (answers.empty()) return mrOk;
      const int a = answers.front();
      answers.pop_front();
      return a;
    };
    Ops().plainMessage = [this](const std::string& t) { messages.push_back(t); };
  }
  void TearDown() override {
    Ops() = {};
    Drive().hooks = {};
    link_.reset();
  }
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
  WriteAll();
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
  EXPECT_FALSE(Drive().SerCom.Active());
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
    WriteAll();
    ASSERT_FALSE(messages.empty()) << c.name;
    EXPECT_EQ(messages.front(), c.message) << c.name;
    EXPECT_TRUE(requested(14).empty() || requested(14) == std::vector<int>{1401}) << c.name;
    TearDown();
    messages.clear();
  }
  start(DriveModel::Standard, DriveModel::Hydraulic);  // a hydraulic drive on a standard set
  WriteAll();
  EXPECT_EQ(messages.back(), "T449");
}

TEST_F(TransferTest, ReadAllFetchesTheDrivesSet) {
  start();
  sim_->setValue(302, 0, desc(302).FactoryValue + 3);
  sim_->setValue(1978, 2, 55);
  ReadAll();
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(desc(302).Value1, desc(302).FactoryValue + 3);
  EXPECT_EQ(desc(1978, 2).Value1, 55);
  EXPECT_TRUE(ParamSet.ParamSetModified);
  EXPECT_TRUE(ParamSet.ParamSetValid);
  EXPECT_EQ(ParamSet.CurrentFile.substr(ParamSet.CurrentFile.size() - 10), "Noname.RXP");
  EXPECT_FALSE(TypeData[25].Value.empty());  // the drive information came along
  EXPECT_EQ(TypeData[25].Value.rfind("RX745", 0), 0u);
  EXPECT_EQ(sim_->value(1989), 0);
}

TEST_F(TransferTest, ReadAllOutOfRangeAndRawFallBack) {
  start();
  sim_->setValue(302, 0, desc(302).Max + 5);  // beyond the master's limit
  answers = {mrIgnore, mrYes};              // ignore it, then take the raw list
  ReadAll();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[0], "T334\rParameter: 302");
  EXPECT_EQ(messages[1], "T313\rT314");
  EXPECT_TRUE(ParamSet.ValueListMode);
  EXPECT_FALSE(ParamSet.ParamSetValid);
  bool has1920 = false;
  for (const TValueEntry& e : ParamSet.ValueList) has1920 |= e.Number == 1920;
  EXPECT_TRUE(has1920);  // the raw reads of 1900 to 1988
}

TEST_F(TransferTest, ReadAllWaitsForTheEnableWithABound) {
  start();
  sim_->setEnable(true, 3);  // goes off after three reads
  ReadAll();
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(ParamSet.ParamSetValid);
  start();
  sim_->setEnable(true);  // stays on
  ReadAll();
  EXPECT_EQ(messages.back(), "T43\rT44");
  EXPECT_GE(sim_->nowMs(), kReadyWaitMs);
}

TEST_F(TransferTest, FaultLogsWalkTheRing) {
  start();
  std::array<sim::RingEntry, 10> ring{};
  for (int k = 0; k < 10; ++k) ring[static_cast<size_t>(k)] = {100 + k, 1000 + k};
  sim_->setFaultRing(4, ring);
  ReadFaultLogs();
  EXPECT_TRUE(errors.empty()) << errors.front();
  for (int p = 1; p <= 10; ++p) EXPECT_EQ(FaultLog[static_cast<size_t>(p + 9)].Code, 100 + p - 1) << p;
  EXPECT_EQ(sim_->ringPosition(), 3);  // read 4..10, 1..3
  ReadOperatingData();
  EXPECT_EQ(OperatingData[0], sim_->value(1500));
}

TEST_F(TransferTest, RingPositionsOutsideTheRingAreNotRead) {
  for (const int position : {0, 11, 12, -3, 1000}) {
    start();
    sim_->reportRingPosition(position);
    FaultLog[9] = {7, 7, 7};  // the last alarm-log entry: a position 0 must not land here
    sim_->setValue(1530, 9, 7);
    sim_->setValue(1531, 9, 7);
    sim_->setValue(1532, 9, 7);
    ReadFaultLogs();
    // Ended at once with a word, not by the watchdog.
    EXPECT_EQ(messages, std::vector<std::string>{"T483 " + std::to_string(position)}) << position;
    for (size_t r = 10; r < FaultLog.size(); ++r) EXPECT_EQ(FaultLog[r].Code, 0) << position << " record " << r;
    EXPECT_EQ(FaultLog[9].Code, 7) << position;
    EXPECT_TRUE(requested(2).empty()) << position;  // no position was selected
  }
}

TEST_F(TransferTest, ReadAllShowsTheEmptiedDriveDataWhenItStopsEarly) {
  start();
  TypeData[0].Value = "old";
  int shown = 0;
  Ops().showTypeData = [&] { shown += TypeData[0].Value.empty(); };
  sim_->addFault({.kind = FaultKind::NoAnswer, .param = 3440, .times = 2});
  ReadAll();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(sim_->value(1989), 0);  // and the framing ends
}

}  // namespace
}  // namespace vesk
