// The simulator on the adapter's side of a USB HID gadget: a socket pair that keeps each
// report whole stands in for the gadget's node, and the program's own USB exchange writes the
// output reports and takes the input reports as its hidraw reader would.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "drive/reset.h"
#include "drive_sim.h"
#include "hidg_server.h"
#include "link/clock.h"
#include "link/exchange.h"
#include "link/telegram.h"
#include "model/global.h"
#include "platform/hid_report.h"

namespace vesk {
namespace {

using sim::DriveSim;
using sim::FaultKind;
using sim::FaultRule;
using sim::HidgServer;

// The host's end of the gadget: output reports out, input reports in.
class HostEnd : public UsbReportPort {
 public:
  int outputReportLength() const override { return 65; }
  bool writeReport(const uint8_t* report, int length) override {
    return ::write(fd, report, static_cast<size_t>(length)) == length;
  }
  // The next input report, waiting up to MS; empty when none comes.
  std::vector<uint8_t> read(int ms) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return {};
    std::vector<uint8_t> r(256);
    const ssize_t n = ::read(fd, r.data(), r.size());
    r.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return r;
  }

  int fd = -1;
};

class HidgServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair_), 0);
    ASSERT_EQ(::pipe(stop_), 0);
    host.fd = pair_[0];
    drive.setValue(1920, 0, 4321);
    ResetGlobals();
    CfgRec.Timeout = 1000;  // far beyond a late answer, so a busy machine still answers in time
    CfgRec.Min_Delay = 0;
    link.Link.UsbMode = true;
    link.usb = &host;
    // The reader of the hidraw node: each input report without its id, as the adapter numbers
    // its reports.
    link.view.pump = [this] {
      const std::vector<uint8_t> r = host.read(0);
      const std::vector<uint8_t> data = InputReportData({true, 65}, r.data(), static_cast<int>(r.size()));
      if (!data.empty()) link.HidDataReceived(data.data(), static_cast<int>(data.size()));
    };
  }
  void TearDown() override {
    stopServer();
    ResetGlobals();
    for (int fd : {pair_[0], pair_[1], stop_[0], stop_[1]})
      if (fd >= 0) ::close(fd);
  }
  void startServer(std::function<bool()> present = {}) {
    thread_ = std::thread([this, present] { end_ = server.serve(pair_[1], stop_[0], -1, present); });
  }
  HidgServer::End stopServer() {
    if (thread_.joinable()) {
      const char c = 1;
      EXPECT_EQ(::write(stop_[1], &c, 1), 1);
      thread_.join();
    }
    return end_;
  }
  void read1920() {
    link.Link.BuildSendTelegram(kCmdReadPara, 1, 1920, 0, 0);
    link.Transfer();
  }

  int pair_[2] = {-1, -1};
  int stop_[2] = {-1, -1};
  // The program's link on the system's time: the server answers from its own thread.
  DriveView view;
  TCOMManager ports;  // no port is present
  DriveLink link{SystemClock(), view, ports};
  HostEnd host;
  DriveSim drive;
  HidgServer server{drive};
  std::thread thread_;
  HidgServer::End end_ = HidgServer::End::Stopped;
};

TEST(HidgReports, TheTelegramIsTakenFromReportFourByItsLength) {
  const std::vector<uint8_t> t = {2, 14, 1, 0x17, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x9C};
  std::vector<uint8_t> report(65, 0);
  report[0] = 4;
  report[1] = 16;
  std::copy(t.begin(), t.end(), report.begin() + 2);
  EXPECT_EQ(sim::TelegramOfOutputReport(report.data(), report.size()), t);
  report[1] = 10;  // a length byte shorter than the telegram cuts it
  EXPECT_EQ(sim::TelegramOfOutputReport(report.data(), report.size()),
            std::vector<uint8_t>(t.begin(), t.begin() + 10));
  report[1] = 200;  // one longer than the report: what the report holds
  EXPECT_EQ(sim::TelegramOfOutputReport(report.data(), 10), std::vector<uint8_t>(t.begin(), t.begin() + 8));
  report[0] = 1;  // another report is not a telegram
  EXPECT_FALSE(sim::TelegramOfOutputReport(report.data(), report.size()));
  EXPECT_FALSE(sim::TelegramOfOutputReport(report.data(), 1));
}

TEST_F(HidgServerTest, AnswersEachOutputReportWithAnInputReport) {
  startServer();
  uint8_t report[65] = {4, 16};
  EncodeTelegram(report + 2, kCmdReadPara, 1, 1920, 0, 0);
  ASSERT_TRUE(host.writeReport(report, 65));
  std::vector<uint8_t> expected = sim::UsbInputReport(sim::EncodeValueAnswer(1, sim::kAnswerValueRead, 1920, 0, 4321), 1);
  EXPECT_EQ(host.read(2000), expected);
  report[0] = 3;  // not the telegram report: the adapter passes it over
  ASSERT_TRUE(host.writeReport(report, 65));
  EXPECT_TRUE(host.read(100).empty());
  EXPECT_EQ(drive.requests().size(), 1u);
}

// The exchange through the gadget's reports, with each fault the simulator can inject.
TEST_F(HidgServerTest, TheExchangeMeetsEachFaultOfTheDrive) {
  const struct {
    const char* what;
    std::optional<FaultRule> fault;
    int32_t status;
  } cases[] = {
      {"plain answer", std::nullopt, kCommOk},
      {"late, within the timeout", FaultRule{.kind = FaultKind::Late, .delayMs = 100}, kCommOk},
      {"no answer", FaultRule{.kind = FaultKind::NoAnswer, .times = 0}, kCommTimeout},
      {"bad BCC", FaultRule{.kind = FaultKind::BadBcc, .times = 0}, kCommBcc},
      {"wrong echo", FaultRule{.kind = FaultKind::WrongEcho, .times = 0}, kCommEcho},
      {"error answer", FaultRule{.kind = FaultKind::ErrorAnswer, .times = 0}, kCommErrorAnswer},
      {"LGE above 99", FaultRule{.kind = FaultKind::LongLge, .times = 0}, kCommBcc},
      {"partial answer", FaultRule{.kind = FaultKind::Partial, .times = 0}, kCommBcc},
  };
  startServer();
  for (const auto& c : cases) {
    {
      std::lock_guard<std::mutex> lock(server.mutex());
      drive.clearFaults();
      if (c.fault) drive.addFault(*c.fault);
    }
    read1920();
    EXPECT_EQ(link.Link.CommStatus, c.status) << c.what;
    EXPECT_EQ(link.Link.BusyFlag, c.status != kCommOk) << c.what;
    if (c.status == kCommOk) {
      EXPECT_EQ(link.Link.AnswerPWE(), 4321) << c.what;
    }
  }
  std::lock_guard<std::mutex> lock(server.mutex());
  EXPECT_EQ(drive.rejectedFrames(), 0);
}

TEST_F(HidgServerTest, ADriveThatHangsUpStaysSilentBehindTheAdapter) {
  drive.addFault({.kind = FaultKind::HangUp});
  startServer();
  read1920();
  EXPECT_EQ(link.Link.CommStatus, kCommTimeout);
  read1920();
  EXPECT_EQ(link.Link.CommStatus, kCommTimeout);
  EXPECT_EQ(stopServer(), HidgServer::End::Stopped);  // the node itself stays served
}

TEST_F(HidgServerTest, TheNodeIsLetGoWhenItEndsOrGoes) {
  std::atomic<bool> gone{false};
  startServer([&gone] { return !gone; });
  read1920();
  EXPECT_FALSE(link.Link.BusyFlag);
  gone = true;  // the gadget unbound: its node is removed
  thread_.join();
  EXPECT_EQ(end_, HidgServer::End::Lost);

  startServer();
  ::close(pair_[0]);  // the host's end closed
  pair_[0] = -1;
  thread_.join();
  EXPECT_EQ(end_, HidgServer::End::Lost);
}

}  // namespace
}  // namespace vesk
