#include <gtest/gtest.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "drive/reset.h"
#include "fixtures/sim_link.h"
#include "fixtures/temp_dir.h"
#include "link/com_manager.h"
#include "model/language.h"
#include "sim_process.h"

namespace vesk {
namespace {

using sim::DriveSim;
using sim::FaultKind;
using test::SimLink;
using test::TempDir;

// Collects the trace of LINK in a temporary file (the link closes it at its end).
struct Trace {
  TempDir dir;
  DriveLink& link;
  explicit Trace(DriveLink& l) : link(l) {
    link.DumpOn = true;
    link.DumpFile = std::fopen(dir.file("Dump.txt").c_str(), "wb");
  }
  std::string text() {
    std::fflush(link.DumpFile);
    return dir.read("Dump.txt");
  }
};

// A link of its own on the system's clock and its own serial component, whose registry lists
// the ports PROBE gives (none by default).
struct OwnLink {
  explicit OwnLink(TCOMManager::Probe probe = {}) : ports(std::move(probe)) {}
  DriveView view;
  TCOMManager ports;
  DriveLink link{SystemClock(), view, ports};
};

int count(const std::string& s, const std::string& part) {
  int n = 0;
  for (size_t p = s.find(part); p != std::string::npos; p = s.find(part, p + 1)) ++n;
  return n;
}

// A link leaves nothing of its run for another: its kept state, the window's view, the chosen
// line, the main-thread dispatcher of its serial component and its trace switch are its own, and
// a link made while another holds them starts with none of them.
TEST(Exchange, ALinksStateIsItsOwn) {
  OwnLink first;
  DriveLink& A = first.link;
  TSerial other(first.ports);
  A.state.tracePath = "elsewhere.txt";
  A.state.traceOpenError = 13;
  A.state.owed.live = true;
  A.operation.noteLineUse();
  A.operation.cancel();
  A.view.telegramDone = [] {};
  A.serial = &other;
  A.SerCom.MainThreadDispatcher = [](std::function<void()> f) { f(); };
  A.DumpOn = true;

  OwnLink second;
  DriveLink& B = second.link;
  EXPECT_EQ(B.state.tracePath, "Dump.txt");
  EXPECT_EQ(B.state.traceOpenError, 0);
  EXPECT_FALSE(B.state.owed.live);
  EXPECT_FALSE(B.operation.lineUsedByNested());
  EXPECT_FALSE(B.operation.cancelled());
  EXPECT_FALSE(B.view.telegramDone);
  EXPECT_EQ(B.serial, &B.SerCom);
  EXPECT_FALSE(B.SerCom.MainThreadDispatcher);
  EXPECT_FALSE(B.DumpOn);
  // And the first keeps what it was given.
  EXPECT_EQ(A.state.tracePath, "elsewhere.txt");
  EXPECT_EQ(A.serial, &other);
  EXPECT_TRUE(A.SerCom.MainThreadDispatcher);
  EXPECT_TRUE(A.DumpOn);
  A.serial = &A.SerCom;
}

TEST(Exchange, TracedTriesAndAnswers) {
  DriveSim s;
  SimLink link(s);
  DriveLink& S = link.session();
  Trace trace(S);
  s.addFault({.kind = FaultKind::BadBcc});
  S.Link.StartTime = s.nowMs();
  S.Link.BuildSendTelegram(kCmdReadDescription, 1, 1990, 6, 0);
  S.Transfer();
  EXPECT_FALSE(S.Link.BusyFlag);
  EXPECT_EQ(S.Link.TelegramCounter, 1);
  const std::string t = trace.text();
  EXPECT_EQ(count(t, "\r\nPC  -> "), 2);  // one request line per try, each after an empty line
  EXPECT_EQ(count(t, "<- QZV "), 1);
  EXPECT_NE(t.find("PC  ->     0: 02; 0E; 01; 47; C6; 00; 06; 00; 00; 00; 00; 00; 00; 00; 00; 8A; P1990 Read_description\r\n"),
            std::string::npos) << t;
  EXPECT_EQ(S.Link.AnswerText().rfind("RX745", 0), 0u);
}

// A line that is gone fails both tries at once, saying the line was lost: no answer can come.
TEST(Exchange, NoLinkFailsBothTriesAtOnce) {
  DriveSim s;
  SimLink link(s);
  DriveLink& S = link.session();
  Trace trace(S);
  link.line().close();
  S.Link.BuildSendTelegram(kCmdReadPara, 1, 1920, 0, 0);
  S.Transfer();
  EXPECT_EQ(S.Link.CommStatus, kCommLineLost);
  EXPECT_TRUE(S.Link.BusyFlag);
  EXPECT_EQ(s.nowMs(), 0);
  EXPECT_EQ(count(trace.text(), "PC  -> "), 2);
  EXPECT_EQ(count(trace.text(), "<- QZV "), 0);
}

TEST(Exchange, RetriedExchangeOutcomes) {
  DriveSim s;
  SimLink link(s);
  DriveLink& S = link.session();
  int asked = 0, choice = 0;
  S.view.askRetry = [&](const std::string&) { ++asked; return choice; };
  s.addFault({.kind = FaultKind::NoAnswer, .times = 2});
  S.Link.BuildSendTelegram(kCmdReadPara, 1, 1920, 0, 0);
  S.TransferRetry();  // third try answers: no question
  EXPECT_EQ(S.Link.CommStatus, kCommRetriedDone);
  EXPECT_FALSE(S.Link.BusyFlag);
  EXPECT_EQ(asked, 0);
  const struct { int choice; int32_t status; bool busy; } cases[] = {{4, 255, false}, {5, 254, false}, {2, 253, true}};
  for (const auto& c : cases) {
    s.addFault({.kind = FaultKind::NoAnswer, .times = 5});
    choice = c.choice;
    S.TransferRetry();
    EXPECT_EQ(S.Link.CommStatus, c.status) << c.choice;
    EXPECT_EQ(S.Link.BusyFlag, c.busy) << c.choice;
  }
  EXPECT_EQ(asked, 3);
  S.view = {};
}

// An answer that comes after its try gave up is owed. It is never taken for the answer to
// another request that echoes the same parameter and index (written 256, then 0: the second
// exchange waits for the late answer and drops it). A repeat of the very same request takes
// whichever of the two answers comes first, and waits for nothing.
TEST(Exchange, AnOwedAnswerIsNotTakenForAnotherRequest) {
  DriveSim s;
  SimLink link(s);
  DriveLink& S = link.session();
  s.addFault({.kind = FaultKind::Late, .param = 1989, .times = 1, .delayMs = 1500});
  S.Link.BuildSendTelegram(kCmdWritePara, 1, 1989, 0, 256);
  S.SerialTransfer();
  EXPECT_EQ(S.Link.CommStatus, kCommTimeout);
  S.Link.BuildSendTelegram(kCmdWritePara, 1, 1989, 0, 0);
  S.SerialTransfer();
  EXPECT_EQ(S.Link.CommStatus, kCommOk);
  EXPECT_EQ(S.Link.AnswerPWE(), 0) << "the answer to the write of 256 was taken";
  EXPECT_EQ(link.line().pendingBytes(), 0u);
  EXPECT_EQ(s.requests().size(), 2u);

  // A read whose first answer is late: the repeat takes it, well before a second time-out.
  s.addFault({.kind = FaultKind::Late, .param = 1920, .times = 1, .delayMs = 1500});
  const int64_t t0 = s.nowMs();
  S.Link.BuildSendTelegram(kCmdReadPara, 1, 1920, 0, 0);
  S.Transfer();
  EXPECT_FALSE(S.Link.BusyFlag);
  EXPECT_LT(s.nowMs() - t0, 2 * CfgRec.Timeout);
  // The next request of another parameter passes over the second answer, which came late.
  EXPECT_EQ(link.tryRead(1401), kCommOk);
  EXPECT_EQ(TelegramParam(S.Link.RecvBuf.data()), 1401);
}

// The adapter: an output report reaches the simulator, whose answer comes back as an input
// report while the exchange waits.
struct FakeAdapter : UsbReportPort {
  DriveSim* sim = nullptr;
  bool failWrite = false;
  int lastLength = 0;
  std::vector<uint8_t> pending;
  int outputReportLength() const override { return 65; }
  bool writeReport(const uint8_t* report, int length) override {
    lastLength = length;
    if (failWrite) return false;
    const auto a = sim->handle(report + 2, report[1]);
    pending = sim::UsbInputReport(a, 0, 65);
    return true;
  }
};

TEST(Exchange, UsbTries) {
  DriveSim s;
  SimLink link(s);
  DriveLink& S = link.session();
  FakeAdapter adapter;
  adapter.sim = &s;
  S.usb = &adapter;
  S.view.sleep = [&](int ms) { s.advanceMs(ms); };
  S.Link.UsbMode = true;
  S.view.pump = [&] {
    s.advanceMs(1);  // time passes while the window is served
    if (adapter.pending.empty()) return;
    const auto r = std::move(adapter.pending);
    adapter.pending.clear();
    S.HidDataReceived(r.data() + 1, static_cast<int>(r.size()) - 1);  // the bytes after the report id
  };
  S.Link.BuildSendTelegram(kCmdReadPara, 1, 1920, 0, 0);
  S.Transfer();
  EXPECT_FALSE(S.Link.BusyFlag);
  EXPECT_EQ(adapter.lastLength, 65);
  EXPECT_EQ(S.Link.AnswerPWE(), s.value(1920));

  // An input report left from an earlier request comes first: it is passed over.
  uint8_t other[16];
  EncodeTelegram(other, kCmdReadPara, 1, 1401, 0, 0);
  const auto stale = sim::UsbInputReport(s.handle(other, 16), 0, 65);
  const auto read1920 = [&] {
    S.Link.BuildSendTelegram(kCmdReadPara, 1, 1920, 0, 0);
    S.Transfer();
  };
  S.view.pump = [&, answer = std::vector<uint8_t>{}]() mutable {
    s.advanceMs(1);
    if (!adapter.pending.empty()) {
      answer = std::move(adapter.pending);
      adapter.pending.clear();
      S.HidDataReceived(stale.data() + 1, static_cast<int>(stale.size()) - 1);  // before the answer
      return;
    }
    if (answer.empty()) return;
    S.HidDataReceived(answer.data() + 1, static_cast<int>(answer.size()) - 1);
    answer.clear();
  };
  read1920();
  EXPECT_FALSE(S.Link.BusyFlag) << S.Link.CommStatus;
  EXPECT_EQ(TelegramParam(S.Link.RecvBuf.data()), 1920);
  S.view.pump = [&] {
    s.advanceMs(1);
    if (adapter.pending.empty()) return;
    adapter.pending.clear();
    S.HidDataReceived(stale.data() + 1, static_cast<int>(stale.size()) - 1);  // the only report
  };
  read1920();
  EXPECT_EQ(S.Link.CommStatus, kCommEcho);  // the drive did answer, only never this request

  adapter.failWrite = true;
  S.Transfer();
  EXPECT_EQ(S.Link.CommStatus, kCommUsbWrite);

  // A report that announces more than it carries is refused as a broken answer.
  const uint8_t shortReport[4] = {0, 0x02, 14, 0x01};
  S.HidDataReceived(shortReport, 4);
  S.Link.CheckAnswer(false);
  EXPECT_EQ(S.Link.CommStatus, kCommBcc);
  S.usb = nullptr;
  S.view = {};
}

// The outermost operation takes the line in use when it opens the link, and keeps it: the
// adapter only when USB is switched on and an adapter is known, else the COM port.
TEST(Exchange, AnOperationTakesTheLineInUseWhenItOpens) {
  FakeAdapter adapter;
  const struct { const char* name; bool usbMode; bool adapterKnown; bool overUsb; } cases[] = {
      {"adapter in use", true, true, true},
      {"USB switched on, no adapter known", true, false, false},
      {"adapter known, USB switched off", false, true, false},
      {"neither", false, false, false},
  };
  for (const auto& c : cases) {
    OwnLink own;
    DriveLink& S = own.link;
    S.SetAdapter(&adapter, "Adapter A");
    if (!c.adapterKnown) S.usb = nullptr;
    S.Link.UsbMode = c.usbMode;
    {
      DriveOperation op(S);
      S.OpenSerialPort();
      EXPECT_TRUE(S.operation.line.bound) << c.name;
      EXPECT_EQ(S.operation.line.usb, c.overUsb) << c.name;
      EXPECT_EQ(S.operation.line.name, c.overUsb ? "Adapter A" : "") << c.name;
      EXPECT_EQ(S.LineOfTry(), c.overUsb ? TryLine::Usb : TryLine::Com) << c.name;
      // What comes or goes meanwhile does not move it.
      S.Link.UsbMode = !c.usbMode;
      S.OpenSerialPort();
      EXPECT_EQ(S.operation.line.usb, c.overUsb) << c.name;
    }
  }
}

// The pause before a send (up to a second) serves the window like every other wait: a window
// that closes in it ends the try before anything goes out, and an operation started in it (the
// status monitor inside a DCP query) has the line first, the paused request following once.
TEST(Exchange, ThePauseBeforeASendServesTheWindow) {
  struct Case {
    const char* name;
    bool close;  // else a nested read of 1401
    std::vector<uint16_t> received;
  };
  for (const Case& c : {Case{"close", true, {}}, Case{"nested", false, {1401, 1920}}}) {
    SCOPED_TRACE(c.name);
    DriveSim s;
    SimLink link(s);
    DriveLink& S = link.session();
    CfgRec.Min_Delay = 1000;
    S.view.sleep = [&](int ms) { s.advanceMs(ms); };
    int served = 0;
    S.view.pump = [&] {
      if (++served != 3) return;
      if (c.close) {
        S.operation.cancel();
        return;
      }
      CfgRec.Min_Delay = 0;
      DriveOperation nested(S);
      S.Link.BuildSendTelegram(kCmdReadPara, 1, 1401, 0, 0);
      S.Transfer();
      CfgRec.Min_Delay = 1000;
    };
    const int64_t start = s.nowMs();
    S.Link.BuildSendTelegram(kCmdReadPara, 1, 1920, 0, 0);
    S.Transfer();
    std::vector<uint16_t> received;
    for (const auto& r : s.requests()) received.push_back(r.number);
    EXPECT_EQ(received, c.received);
    if (c.close) {
      EXPECT_EQ(S.Link.CommStatus, kCommCancelled);
      EXPECT_LT(s.nowMs() - start, 1000);
    } else {
      EXPECT_FALSE(S.Link.BusyFlag);
      EXPECT_EQ(S.Link.AnswerPWE(), s.value(1920));
    }
  }
}

// A line that never stops sending noise (no STX) and never drains: each byte takes a millisecond.
TEST(Exchange, EndlessNoiseEndsInTime) {
  struct NoiseLine : ByteTransport, Clock {
    int64_t ms = 0;
    int64_t nowMs() override { return ms; }
    bool isOpen() const override { return true; }
    int inQueCount() override { return 64; }
    int outQueCount() override { return 0; }
    int readBuf(uint8_t* buf, int count) override {
      std::fill(buf, buf + count, 0x55);
      ms += count;
      return count;
    }
    int writeBuf(const uint8_t*, int count) override { return count; }
    bool waitReadable(int) override { return true; }
  } line;
  ResetGlobals();
  CfgRec.Timeout = 500;
  CfgRec.Min_Delay = 0;
  DriveView view;
  DriveLink S(line, line, view);  // the line is its clock too
  S.Link.BuildSendTelegram(kCmdReadPara, 1, 1920, 0, 0);
  S.Transfer();
  EXPECT_EQ(S.Link.CommStatus, kCommTimeout);
  EXPECT_LE(line.ms, 4 * (CfgRec.Timeout + 64));  // drain and answer wait, two tries
  ResetGlobals();
}

// The real serial component against the simulator program on a pseudo-terminal.
TEST(Exchange, EndToEndOverAPseudoTerminal) {
  sim::SimProcess drive;
  ASSERT_TRUE(drive.start(DRIVE_SIM_PATH, {"--model", "hyd"}));
  const std::string path = drive.path();

  ResetGlobals();
  OwnLink own([&](int n) { return n == 9 ? path : std::string(); });
  own.ports.EnumerateComPorts(20);
  CfgRec.Port = 9;
  CfgRec.Baudrate = 8;
  CfgRec.Timeout = 2000;
  DriveLink& S = own.link;
  S.OpenSerialPort();
  ASSERT_TRUE(S.SerCom.Active()) << S.SerCom.LastError();
  S.Link.BuildSendTelegram(kCmdReadDescription, 1, 1990, 6, 0);
  S.Transfer();
  EXPECT_FALSE(S.Link.BusyFlag) << S.Link.CommStatus;
  EXPECT_EQ(S.Link.AnswerText().rfind("PNV_", 0), 0u);
  S.Link.BuildSendTelegram(kCmdReadPara, 1, 4000, 0, 0);  // a parameter the drive does not know
  S.Transfer();
  EXPECT_EQ(S.Link.CommStatus, kCommErrorAnswer);
  S.SerCom.SetActive(false);

  drive.stop();
  ResetGlobals();
}


// A wait on the line sleeps in poll(): on a line that stays silent the try takes its time-out
// with next to no CPU time, and on a line that hung up (the other end closed) or a component
// closed under the wait it ends at once, saying which, instead of spinning to the time-out.
TEST(Exchange, WaitsOnAPseudoTerminalSleepAndEndAtOnceWhenTheLineIsGone) {
  struct Case {
    const char* name;
    bool hangUp;      // the other end closes before the exchange
    bool closeInWait; // the component is closed while the window is served
    bool atOnce;
    int32_t status;
    int text;  // the message's own line
  };
  const Case cases[] = {
      {"silent line", false, false, false, kCommTimeout, 253},
      {"hung-up line", true, false, true, kCommLineLost, 550},
      {"component closed during the wait", false, true, true, kCommPortClosed, 460},
  };
  const auto cpuMs = [] {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
  };
  for (const Case& c : cases) {
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);  // the component opens the slave by its path
    const std::string path = name;
    ResetGlobals();
    for (int n = 0; n < 1000; ++n) Lang.Texts[n] = "T" + std::to_string(n);
    OwnLink own([&](int n) { return n == 9 ? path : std::string(); });
    own.ports.EnumerateComPorts(20);
    CfgRec.Port = 9;
    CfgRec.Baudrate = 8;
    CfgRec.Timeout = 600;
    CfgRec.Min_Delay = 0;
    DriveLink& S = own.link;
    S.OpenSerialPort();
    ASSERT_TRUE(S.SerCom.Active()) << S.SerCom.LastError();
    if (c.hangUp) ::close(master);
    int served = 0;
    S.view.pump = [&] {
      if (++served == 3 && c.closeInWait) S.SerCom.SetActive(false);
    };
    S.Link.BuildSendTelegram(kCmdReadPara, 1, 1920, 0, 0);
    const auto wall0 = std::chrono::steady_clock::now();
    const double cpu0 = cpuMs();
    S.SerialTransfer();
    const double cpu = cpuMs() - cpu0;
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
    EXPECT_EQ(S.Link.CommStatus, c.status) << c.name;
    EXPECT_TRUE(S.Link.BusyFlag) << c.name;
    const std::string message = S.CommErrorMessage();
    EXPECT_EQ(message.rfind("T268\rT" + std::to_string(c.text), 0), 0u) << c.name << ": " << message;
    EXPECT_EQ(count(message, "T268"), 1) << c.name;
    EXPECT_EQ(count(message, "T253"), c.status == kCommTimeout ? 1 : 0) << c.name << ": the drive is blamed";
    if (c.atOnce) {
      EXPECT_LT(wall, CfgRec.Timeout / 4) << c.name;  // not waited out
    } else {
      EXPECT_GE(wall, CfgRec.Timeout) << c.name;
      EXPECT_LT(cpu, wall / 10) << c.name << ": the wait spins";
    }
    EXPECT_LT(served, c.atOnce ? 10 : CfgRec.Timeout) << c.name << ": the window was served in a loop";
    S.SerCom.SetActive(false);
    if (!c.hangUp) ::close(master);
  }
  ResetGlobals();
}

}  // namespace
}  // namespace vesk
