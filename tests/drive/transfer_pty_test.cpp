// Write all, read all and the drive-information readers through the real serial component,
// against the drive simulator serving a pseudo-terminal from a thread of this process.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "drive/drive_session.h"
#include "drive/reset.h"
#include "drive_sim.h"
#include "fixtures/temp_dir.h"
#include "link/clock.h"
#include "link/com_manager.h"
#include "link/exchange.h"
#include "link/telegram.h"
#include "base/conv.h"
#include "model/descriptions.h"
#include "model/global.h"
#include "model/language.h"
#include "model/settings.h"
#include "param/param_set.h"
#include "drive/transfer.h"
#include "pty_server.h"

namespace vesk {
namespace {

using sim::DriveModel;
using sim::DriveSim;
using sim::FaultKind;
using sim::FaultRule;
using sim::Request;

// The wall clock, moved on by the test: pauses move it instead of waiting, and every telegram
// moves it by `step` ms, so a watchdog expires after a few telegrams and never by waiting.
struct MovableClock : Clock {
  std::atomic<int64_t> offset{0};
  int64_t step = 0;
  int64_t nowMs() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() + offset.load();
  }
};

class TransferPtyTest : public ::testing::Test {
 protected:
  void start(DriveModel model = DriveModel::Standard) {
    ResetGlobals();
    session_.reset();
    view_ = {};
    clock_.step = 0;
    messages.clear();
    errors.clear();
    answers.clear();
    retryAnswers.clear();
    uiEnabled = true;
    const std::string master = model == DriveModel::Standard ? "RX745_Standard.RXV" : "PNV745_Hydraulik.RXV";
    sim_ = std::make_unique<DriveSim>(model, test::DataFolder() + "/" + master);  // its own clock stands still
    pty_ = std::make_unique<sim::PtyDriveThread>(*sim_);
    std::string error;
    ASSERT_TRUE(pty_->start(error)) << error;
    const std::string path = pty_->path();
    ports_ = std::make_unique<TCOMManager>([path](int n) { return n == 9 ? path : std::string(); });
    ports_->EnumerateComPorts(20);
    session_ = std::make_unique<DriveSession>(clock_, view_, *ports_);
    CfgRec.Port = 9;
    CfgRec.Baudrate = 8;
    CfgRec.Timeout = 150;  // a lost answer costs little; the simulator answers within a millisecond
    CfgRec.Min_Delay = 0;

    for (int n = 0; n < 1000; ++n) Lang.Texts[n] = "T" + std::to_string(n);
    ASSERT_TRUE(LoadMasterDescription(test::DataFolder(), master).ok());
    MakeSetFromFactory();
    ParamSet.ParamSetValid = true;
    BuildParamLists();

    session().view.sleep = [this](int ms) { clock_.offset += ms; };
    session().view.telegramDone = [this] { clock_.offset += clock_.step; };
    session().view.showError = [this](const std::string& t) { errors.push_back(t); };
    session().view.askRetry = [this](const std::string&) { return next(retryAnswers, mrCancel); };
    session().view.message = [this](const std::string& t, TMsgDlgType, unsigned) {
      messages.push_back(t);
      return next(answers, mrOk);
    };
    session().view.plainMessage = [this](const std::string& t) { messages.push_back(t); };
    session().view.setUiEnabled = [this](bool on) { uiEnabled = on; };
  }
  void TearDown() override {
    if (session_) {
      session().view = {};
      session().SerCom.SetActive(false);
    }
    session_.reset();
    ports_.reset();
    pty_.reset();
    sim_.reset();
    ResetGlobals();
  }
  // The program's kind of session: its own serial component, on the test's clock.
  DriveSession& session() { return *session_; }
  static int next(std::deque<int>& q, int otherwise) {
    if (q.empty()) return otherwise;
    const int a = q.front();
    q.pop_front();
    return a;
  }

  template <class F>
  auto drive(F f) { return pty_->with(f); }
  std::vector<Request> requests() {
    return drive([](DriveSim& s) { return s.requests(); });
  }
  TParamDesc& desc(uint16_t n, uint16_t index = 0) {
    for (TParamDesc& d : Descriptions.items())
      if (d.Number == n && d.Index == index) return d;
    throw std::runtime_error("no description " + std::to_string(n));
  }
  // A described parameter that read all reads and write all writes, with room above its factory value.
  TParamDesc& someWritable() {
    for (TParamDesc& d : Descriptions.items())
      if ((d.Flags & 7) == 7 && d.Number < 1900 && d.FactoryValue < d.Max &&
          IsParameterUsable(d.Number, ParamSet.MotorTypeFlag, ParamSet.HydMaster))
        return d;
    throw std::runtime_error("no writable description");
  }
  static bool sent(const std::vector<Request>& log, int code, int number) {
    for (const Request& r : log)
      if (r.code == code && r.number == number) return true;
    return false;
  }
  // The last request for NUMBER; none when it never reached the drive.
  static std::optional<Request> last(const std::vector<Request>& log, int number) {
    for (auto it = log.rbegin(); it != log.rend(); ++it)
      if (it->number == number) return *it;
    return std::nullopt;
  }
  // What a write all must leave in the drive and the program, whatever ended it.
  void expectCleanEnd(const std::string& name, std::optional<int32_t> drive1401) {
    EXPECT_TRUE(uiEnabled) << name;
    EXPECT_FALSE(session().SerCom.Active()) << name;
    EXPECT_FALSE(session().operation.transferRunning()) << name;
    const auto log = requests();
    const auto framing = last(log, 1989);
    ASSERT_TRUE(framing) << name;
    EXPECT_EQ(framing->code, 2) << name;
    EXPECT_NE(framing->value, 256) << name << ": the drive is left in its transfer state";
    EXPECT_NE(drive([](DriveSim& s) { return s.value(1989); }), 256) << name;
    if (drive1401) {
      const auto r = last(log, 1401);
      ASSERT_TRUE(r) << name;
      EXPECT_EQ(r->code, 14) << name;
      EXPECT_EQ(r->value, *drive1401) << name << ": 1401 not given back";
      EXPECT_EQ(drive([](DriveSim& s) { return s.storedValue(1401); }), *drive1401) << name;
    }
  }

  MovableClock clock_;
  DriveView view_;
  std::unique_ptr<TCOMManager> ports_;  // the registry listing the simulator's COM9
  std::unique_ptr<DriveSession> session_;
  std::unique_ptr<DriveSim> sim_;
  std::unique_ptr<sim::PtyDriveThread> pty_;
  std::vector<std::string> messages, errors;
  std::deque<int> answers, retryAnswers;
  bool uiEnabled = true;
};

// --- Read all ---

TEST_F(TransferPtyTest, ReadAllFillsTheSetAndTheDriveInformation) {
  for (const DriveModel model : {DriveModel::Standard, DriveModel::Hydraulic}) {
    const std::string name = model == DriveModel::Standard ? "standard" : "hydraulic";
    start(model);
    const uint16_t indexed = model == DriveModel::Standard ? 1978 : 1987;
    // Drive values that differ from the master's factory values, an element below zero among them.
    TParamDesc& changed = someWritable();
    drive([&](DriveSim& s) {
      s.setValue(changed.Number, 0, changed.FactoryValue + 1);
      s.setValue(indexed, 1, 444);
      std::array<sim::RingEntry, 10> ring{};
      for (int k = 0; k < 10; ++k) ring[static_cast<size_t>(k)] = {200 + k, 5000 + k};
      s.setFaultRing(7, ring);
      return 0;
    });
    const bool negativeElement = model == DriveModel::Standard;
    if (negativeElement) drive([](DriveSim& s) { s.setValue(1978, 11, -7); return 0; });
    session().ReadAll(ParamSet, Descriptions);
    EXPECT_TRUE(errors.empty()) << name << ": " << errors.front();
    EXPECT_TRUE(messages.empty()) << name << ": " << messages.front();

    // Every readable description holds the drive's value.
    DriveSim& s = *sim_;
    int compared = 0;
    drive([&](DriveSim&) {
      for (const TParamDesc& d : Descriptions.items()) {
        if (d.Number == indexed) {
          EXPECT_EQ(d.Value1, s.value(indexed, static_cast<uint8_t>(d.Index))) << name << " element " << d.Index;
        } else if ((d.Flags & 7) == 7 && d.Number != 1989 && s.has(d.Number) &&
                   IsParameterUsable(d.Number, ParamSet.MotorTypeFlag, ParamSet.HydMaster)) {
          EXPECT_EQ(d.Value1, s.value(d.Number)) << name << " " << d.Number;
          ++compared;
        }
      }
      return 0;
    });
    EXPECT_GT(compared, 100) << name;
    EXPECT_EQ(changed.Value1, changed.FactoryValue + 1) << name;
    EXPECT_EQ(desc(indexed, 1).Value1, 444) << name;
    if (negativeElement) {
      EXPECT_EQ(desc(1978, 11).Value1, -7);
    }

    // Type data, fault logs and operating data from the same drive.
    EXPECT_EQ(session().info.TypeData[0].Value, "ORVANTA DRIVES") << name;
    EXPECT_EQ(session().info.TypeData[5].Value, std::to_string(drive([](DriveSim& d) { return d.value(1545); })))
        << name;  // answered as a value
    EXPECT_EQ(session().info.TypeData[25].Value, s.typeText() + " - " + std::to_string(drive([](DriveSim& d) { return d.value(1990); })))
        << name;
    drive([&](DriveSim& d) {
      for (uint8_t i = 0; i < 10; ++i) {
        EXPECT_EQ(session().info.FaultLog[i].Code, d.value(1530, i)) << name << " alarm " << int(i);
        EXPECT_EQ(session().info.FaultLog[i].Value, d.value(1531, i)) << name << " alarm " << int(i);
        EXPECT_EQ(session().info.FaultLog[i].Time, d.value(1532, i)) << name << " alarm " << int(i);
      }
      return 0;
    });
    for (int p = 1; p <= 10; ++p) {
      EXPECT_EQ(session().info.FaultLog[static_cast<size_t>(p + 9)].Code, 200 + p - 1) << name << " ring " << p;
      EXPECT_EQ(session().info.FaultLog[static_cast<size_t>(p + 9)].Time, 5000 + p - 1) << name << " ring " << p;
    }
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(session().info.OperatingData[static_cast<size_t>(i)], drive([i](DriveSim& d) { return d.value(uint16_t(1500 + i)); }))
          << name << " " << 1500 + i;

    // The framing around the walk, and the readers after it.
    const auto log = requests();
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[0].number, 1990);
    EXPECT_EQ(log[0].code, 4);
    EXPECT_EQ(log[1].number, 1992);
    EXPECT_EQ(log[2].number, 1989);
    EXPECT_EQ(log[2].value, 256);
    EXPECT_EQ(log[3].number, 3440);
    size_t end = 0, typeRead = 0;
    for (size_t i = 3; i < log.size(); ++i) {
      if (log[i].number == 1989 && !end) end = i;
      if (log[i].number == 1540 && !typeRead) typeRead = i;
    }
    EXPECT_EQ(log[end].value, 0) << name;
    EXPECT_LT(end, typeRead) << name << ": the drive information follows the end of the framing";
    EXPECT_TRUE(ParamSet.ParamSetValid && ParamSet.ParamSetModified) << name;
    EXPECT_FALSE(session().SerCom.Active()) << name;
    TearDown();
  }
}

// On a line at 1200 baud every telegram takes a third of a second: the fault-log reader inside
// read all still reads the whole ring, and says nothing of a time-out. The program's clock moves
// on by the line time of each request and answer at that speed, as the real line would take it.
TEST_F(TransferPtyTest, ReadAllOnASlowLineReadsTheWholeRingWithoutATimeOut) {
  start();
  CfgRec.Baudrate = 2;
  ASSERT_EQ(BaudTable[2], 1200);
  clock_.step = 2 * 16 * 11 * 1000 / 1200 + 1;
  drive([](DriveSim& s) {
    std::array<sim::RingEntry, 10> ring{};
    for (int k = 0; k < 10; ++k) ring[static_cast<size_t>(k)] = {300 + k, 7000 + k};
    s.setFaultRing(3, ring);
    return 0;
  });
  session().ReadAll(ParamSet, Descriptions);
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_TRUE(errors.empty()) << errors.front();
  for (int p = 1; p <= 10; ++p) {
    EXPECT_EQ(session().info.FaultLog[static_cast<size_t>(p + 9)].Code, 300 + p - 1) << "ring " << p;
    EXPECT_EQ(session().info.FaultLog[static_cast<size_t>(p + 9)].Time, 7000 + p - 1) << "ring " << p;
  }
}

TEST_F(TransferPtyTest, ReadAllEndsTheFramingOnEveryWayOut) {
  struct Case {
    const char* name;
    std::function<void(DriveSim&)> setup;
    std::deque<int> answers;
    bool rawList;
  };
  const Case cases[] = {
      {"completed", [](DriveSim&) {}, {}, false},
      {"link failure in the walk", [](DriveSim& s) { s.addFault({.kind = FaultKind::BadBcc, .param = 302, .times = 2}); }, {}, false},
      {"error answer, then no raw list",
       [](DriveSim& s) { s.addFault({.kind = FaultKind::ErrorAnswer, .param = 302, .times = 2}); }, {mrNo}, false},
      {"error answer, then the raw list",
       [](DriveSim& s) { s.addFault({.kind = FaultKind::ErrorAnswer, .param = 302, .times = 2}); }, {mrYes}, true},
      {"Cancel at the limit question", [](DriveSim& s) { s.setValue(302, 0, 1000000); }, {mrCancel}, false},
      {"Ignore at the limit question, then no raw list", [](DriveSim& s) { s.setValue(302, 0, 1000000); },
       {mrIgnore, mrNo}, false},
      {"element never confirmed", [](DriveSim& s) { s.addFault({.kind = FaultKind::WrongEcho, .param = 1978, .times = 0}); },
       {}, false},
      {"3440 not read", [](DriveSim& s) { s.addFault({.kind = FaultKind::BadBcc, .param = 3440, .times = 2}); }, {}, false},
      {"hang-up in the walk", [](DriveSim& s) { s.addFault({.kind = FaultKind::HangUp, .param = 302}); }, {}, false},
  };
  for (const Case& c : cases) {
    start();
    drive([&](DriveSim& s) { c.setup(s); return 0; });
    answers = c.answers;
    session().ReadAll(ParamSet, Descriptions);
    EXPECT_TRUE(uiEnabled || c.rawList) << c.name;  // the raw list's view switches the tool bar on
    EXPECT_FALSE(session().operation.transferRunning()) << c.name;
    EXPECT_EQ(ParamSet.ValueListMode, c.rawList) << c.name;
    if (!drive([](DriveSim& s) { return s.hungUp(); })) {
      EXPECT_EQ(last(requests(), 1989)->value, 0) << c.name << ": the drive is left in its transfer state";
      EXPECT_EQ(drive([](DriveSim& s) { return s.value(1989); }), 0) << c.name;
    }
    if (std::string(c.name).find("limit") != std::string::npos) {
      // The limit question says what happened; no made-up drive error follows it.
      EXPECT_TRUE(errors.empty()) << c.name << ": " << errors.front();
    }
    TearDown();
  }
}

TEST_F(TransferPtyTest, ReadAllRawListStopsAtTheFailedParameter) {
  start();
  drive([](DriveSim& s) { s.addFault({.kind = FaultKind::ErrorAnswer, .param = 302, .times = 2}); return 0; });
  answers = {mrYes};
  session().ReadAll(ParamSet, Descriptions);
  ASSERT_TRUE(ParamSet.ValueListMode);
  int lastBelow1900 = 0;
  for (const TValueEntry& e : ParamSet.ValueList)
    if (e.Number != 0 && e.Number < 1900) lastBelow1900 = e.Number;
  EXPECT_EQ(lastBelow1900, 302);
}

// --- Write all ---

TEST_F(TransferPtyTest, WriteAllSendsEveryValueWithItsCommandAndTheHandshakesInOrder) {
  start();
  desc(302).Value1 = desc(302).FactoryValue + 1;
  desc(1978, 2).Value1 = 4321;
  desc(1978, 11).Value1 = -9;  // an element below zero, where the drive holds one as well
  drive([](DriveSim& s) { s.setValue(1978, 11, -5); return 0; });
  session().WriteAll(ParamSet, Descriptions);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_TRUE(messages.empty()) << messages.front();

  // What the drive must have received, in order.
  struct Want { int code, number; int32_t value; };
  std::vector<Want> values, elements;
  for (const TParamDesc& d : Descriptions.items()) {
    const bool writable = (d.Flags & 7) == 7 && IsParameterUsable(d.Number, ParamSet.MotorTypeFlag, ParamSet.HydMaster);
    if (d.Number == 1978) {
      elements.push_back({2, 1977, d.Index});
      elements.push_back({2, 1978, d.Value1});
    } else if (writable && d.Number != 1989 && !(d.Number == 1950 && d.Value1 < 0)) {
      values.push_back({d.Number >= 1900 && d.Number <= 1999 ? 2 : 14, d.Number, d.Value1});
    }
  }
  const auto log = requests();
  ASSERT_GE(log.size(), 6u);
  const int head[][2] = {{4, 1990}, {1, 1992}, {1, 1401}, {1, 3440}, {2, 1989}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(log[i].code, head[i][0]) << i;
    EXPECT_EQ(log[i].number, head[i][1]) << i;
  }
  EXPECT_EQ(log[4].value, 256);
  size_t i = 5;
  while (i < log.size() && log[i].code == 1 && log[i].number == 1992) ++i;  // the start handshake
  EXPECT_GT(i, 5u);
  for (const Want& w : values) {
    ASSERT_LT(i, log.size());
    EXPECT_EQ(log[i].code, w.code) << w.number;
    EXPECT_EQ(log[i].number, w.number);
    EXPECT_EQ(log[i].value, w.value) << w.number;
    ++i;
  }
  // Each element: select it, see it selected, write it, see it written.
  for (const Want& w : elements) {
    while (i < log.size() && log[i].code == 1 && log[i].number == 1978) ++i;
    ASSERT_LT(i, log.size());
    EXPECT_EQ(log[i].code, w.code);
    EXPECT_EQ(log[i].number, w.number);
    EXPECT_EQ(log[i].value, w.value) << w.number;
    ++i;
  }
  while (i < log.size() && log[i].code == 1 && log[i].number == 1978) ++i;
  ASSERT_LT(i, log.size());
  EXPECT_EQ(log[i].number, 1989);
  const TParamDesc& framing = desc(1989);
  EXPECT_EQ(log[i].value, (framing.Flags & 7) == 7 ? framing.Value1 << 16 : 0);
  for (++i; i < log.size(); ++i) EXPECT_EQ(log[i].number, 1992);  // the end handshake
  EXPECT_FALSE(sent(log, 14, 1989));
  // The set's writable 1401 stands: it is sent with the values and not restored after them.
  EXPECT_EQ(drive([](DriveSim& s) { return s.storedValue(1401); }), desc(1401).Value1);
  EXPECT_EQ(drive([](DriveSim& s) { return s.value(1978, 11); }), -9);
  EXPECT_EQ(drive([](DriveSim& s) { return s.storedValue(302); }), desc(302).Value1);
  expectCleanEnd("completed", std::nullopt);
}

TEST_F(TransferPtyTest, WriteAllFromAValueList) {
  start();
  ParamSet.ValueListMode = true;
  ParamSet.ParamSetValid = false;
  ParamSet.ValueList = {};
  const TValueEntry list[] = {{302, 201}, {1401, 3}, {120, 1200}, {1920, 1500}, {1989, 2}, {1950, -1}};
  for (size_t k = 0; k < std::size(list); ++k) ParamSet.ValueList[k * 2] = list[k];  // free slots between
  drive([](DriveSim& s) { s.setValue(1401, 0, 1); return 0; });
  retryAnswers = {mrIgnore};  // the drive refuses 1950 = -1
  session().WriteAll(ParamSet, Descriptions);
  const auto log = requests();
  std::vector<std::pair<int, int>> writes;  // code, number of the list's writes
  for (const Request& r : log)
    if ((r.code == 14 || r.code == 2) && r.number != 1989 && r.number != 1977 && r.number != 1978 &&
        (writes.empty() || writes.back() != std::pair<int, int>{r.code, r.number}))
      writes.emplace_back(r.code, r.number);
  const std::vector<std::pair<int, int>> want = {{14, 302}, {14, 1401}, {14, 120}, {2, 1920}, {2, 1950}, {14, 1401}};
  EXPECT_EQ(writes, want);
  EXPECT_EQ(last(log, 1989)->value, 2 << 16);  // the list's 1989, shifted
  expectCleanEnd("value list", 1);            // the list's 1401 is overwritten by the drive's own
}

TEST_F(TransferPtyTest, WriteAllGivesBack1401AndEndsTheFramingOnEveryWayOut) {
  struct Case {
    const char* name;
    FaultRule fault;
    std::deque<int> retry;
    bool quiet;  // nothing reported beyond the retry question
    bool hangsUp = false;
  };
  const Case cases[] = {
      {"completed", {.kind = FaultKind::Garbage, .param = sim::kAnyParam, .times = 0}, {}, true},
      {"Cancel in the retry question", {.kind = FaultKind::BadBcc, .param = 302, .times = 5}, {mrCancel}, true},
      {"Ignore in the retry question", {.kind = FaultKind::ErrorAnswer, .param = 302, .times = 5}, {mrIgnore}, true},
      {"Retry in the retry question", {.kind = FaultKind::WrongEcho, .param = 302, .times = 5}, {mrRetry}, true},
      {"answer too long", {.kind = FaultKind::LongLge, .param = 302, .times = 5}, {mrCancel}, true},
      {"1989 := 256 not answered", {.kind = FaultKind::NoAnswer, .param = 1989, .times = 2}, {}, false},
      {"start handshake read fails", {.kind = FaultKind::BadBcc, .param = 1992, .times = 4}, {}, false},
      {"element not confirmed", {.kind = FaultKind::WrongEcho, .param = 1978, .times = 0}, {}, false},
      {"partial answer", {.kind = FaultKind::Partial, .param = 302, .times = 5}, {mrCancel}, true},
      {"hang-up in the walk", {.kind = FaultKind::HangUp, .param = 302}, {mrCancel}, false, true},
  };
  for (const Case& c : cases) {
    start();
    desc(1401).Flags &= ~4;  // the set leaves 1401 to the drive: it must come back
    drive([&](DriveSim& s) {
      s.setValue(1401, 0, 2);
      s.addFault(c.fault);
      return 0;
    });
    retryAnswers = c.retry;
    session().WriteAll(ParamSet, Descriptions);
    if (c.hangsUp) {
      EXPECT_TRUE(uiEnabled) << c.name;
      EXPECT_FALSE(session().SerCom.Active()) << c.name;
    } else {
      expectCleanEnd(c.name, 2);
    }
    // After Cancel the user has seen why in the retry question; no made-up drive error follows.
    if (c.quiet) {
      EXPECT_TRUE(errors.empty()) << c.name << ": " << errors.front();
    }
    TearDown();
  }
}

// The line lost in the walk: no Cancel / Retry / Ignore question on a line that is gone, one
// message that says why and what the drive is left with, and no value sent after it.
TEST_F(TransferPtyTest, ALineLostInTheWalkEndsWriteAllWithOneMessage) {
  start();
  drive([](DriveSim& s) {
    s.addFault({.kind = FaultKind::HangUp, .param = 302});
    return 0;
  });
  int questions = 0;
  session().view.askRetry = [&questions](const std::string&) { return ++questions, mrIgnore; };
  session().WriteAll(ParamSet, Descriptions);
  EXPECT_EQ(questions, 0);
  ASSERT_EQ(errors.size(), 1u) << errors.back();
  EXPECT_TRUE(messages.empty()) << messages.front();
  const std::string& m = errors[0];
  for (int text : {268, 550, 651, 652}) EXPECT_NE(m.find("T" + std::to_string(text)), std::string::npos) << text << ": " << m;
  EXPECT_TRUE(uiEnabled);
  EXPECT_FALSE(session().SerCom.Active());
  EXPECT_FALSE(session().operation.transferRunning());
  const auto log = requests();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().number, 302);  // the hang-up came with it: nothing after
}

// Cancel in the retry question ends the walk: the user is told what the drive holds now.
TEST_F(TransferPtyTest, ACancelledWriteAllSaysTheDriveMayHoldAPartlyWrittenSet) {
  start();
  drive([](DriveSim& s) {
    s.addFault({.kind = FaultKind::BadBcc, .param = 302, .times = 5});
    return 0;
  });
  retryAnswers = {mrCancel};
  session().WriteAll(ParamSet, Descriptions);
  EXPECT_TRUE(errors.empty()) << errors.front();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "T651");  // the release went through: the drive left its transfer state
  EXPECT_EQ(drive([](DriveSim& s) { return s.value(1989); }), 0);
}

TEST_F(TransferPtyTest, NeitherRunsWithoutASet) {
  start();
  FreeDescriptions();
  ParamSet.ParamSetValid = false;
  session().WriteAll(ParamSet, Descriptions);
  session().ReadAll(ParamSet, Descriptions);
  EXPECT_TRUE(requests().empty());
  EXPECT_TRUE(messages.empty());
}

// --- Watchdogs and bounded waits, on the moved clock ---

TEST_F(TransferPtyTest, WatchdogsEndTheWaits) {
  // A request that makes the drive start storing again and never end it.
  const auto restartTransfer = [](DriveSim& s) {
    uint8_t q[16];
    EncodeTelegram(q, kCmdWritePara, 1, 1989, 0, 256);
    s.setReactionReads(0);
    s.handle(q, 16);
    s.setReactionReads(1000000);
  };
  const auto writeAll = [](DriveSession& s) { s.WriteAll(ParamSet, Descriptions); };
  const auto readAll = [](DriveSession& s) { s.ReadAll(ParamSet, Descriptions); };
  struct Case {
    const char* name;
    std::function<void(sim::PtyDriveThread&, DriveSession&)> arrange;
    std::function<void(DriveSession&)> run;
    std::string firstMessage, firstError;
    bool framingEnded = true;  // 1989 is no longer 256 afterwards
    bool portOpen = false;     // left to the caller, or to the next operation
  };
  const Case cases[] = {
      {"write all: start never confirmed",
       [](sim::PtyDriveThread& t, DriveSession&) { t.with([](DriveSim& s) { s.setReactionReads(1000000); return 0; }); },
       writeAll, "T39\rT40", ""},
      {"write all: element never selected",
       [](sim::PtyDriveThread& t, DriveSession& session) {
         session.view.setProgressMax = [&t](int) { t.with([](DriveSim& s) { s.setReactionReads(1000000); return 0; }); };
       },
       writeAll, "", "T268\rT256\r\rT651"},  // and what that leaves in the drive
      {"write all: drive never ends storing",
       [restartTransfer](sim::PtyDriveThread& t, DriveSession& session) {
         session.view.setStatusText = [&t, restartTransfer](int n) {
           if (n == 45) t.with([&](DriveSim& s) { restartTransfer(s); return 0; });
         };
       },
       writeAll, "T39\rT485", "", false},  // every value is in: only the end is unconfirmed
      {"read all: element never selected",
       [](sim::PtyDriveThread& t, DriveSession& session) {
         session.view.setProgressMax = [&t](int) { t.with([](DriveSim& s) { s.setReactionReads(1000000); return 0; }); };
       },
       readAll, "T480 242 / 253\rT481", "T268\rT256"},  // how much of the set is the drive's
      {"read all: enable never off",
       [](sim::PtyDriveThread& t, DriveSession&) { t.with([](DriveSim& s) { s.setEnable(true); return 0; }); },
       readAll, "T43\rT44", "", true, true},
      {"fault logs: ring never moves",
       [](sim::PtyDriveThread& t, DriveSession&) { t.with([](DriveSim& s) { s.setReactionReads(1000000); return 0; }); },
       &DriveSession::ReadFaultLogs, "T551\rT484 1 / 10", ""},
      {"fault logs in a batch: ring never moves, the same word",
       [](sim::PtyDriveThread& t, DriveSession& session) {
         t.with([](DriveSim& s) { s.setReactionReads(1000000); return 0; });
         session.OpenSerialPort();
         session.Link.BatchMode = true;
       },
       &DriveSession::ReadFaultLogs, "T551\rT484 1 / 10", "", false, true},
  };
  for (const Case& c : cases) {
    start();
    clock_.step = 100;
    c.arrange(*pty_, session());
    c.run(session());
    EXPECT_EQ(messages.empty() ? "" : messages.front(), c.firstMessage) << c.name;
    EXPECT_EQ(errors.empty() ? "" : errors.front(), c.firstError) << c.name;
    EXPECT_FALSE(session().operation.transferRunning()) << c.name;
    EXPECT_EQ(session().SerCom.Active(), c.portOpen) << c.name;
    if (c.framingEnded) {
      EXPECT_EQ(drive([](DriveSim& s) { return s.value(1989); }), 0) << c.name;
    }
    session().Link.BatchMode = false;
    TearDown();
  }
}

}  // namespace
}  // namespace vesk
