#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <set>

#include "link/clock.h"
#include "link/com_manager.h"
#include "link/serial.h"

namespace vesk {
namespace {

// A pseudo-terminal pair: the component opens the slave, the test plays the drive on the master.
struct Pty {
  int master = -1, slave = -1;
  std::string path;
  Pty() {
    char name[128];
    if (::openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    termios t;
    ::tcgetattr(master, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(master, TCSANOW, &t);
  }
  ~Pty() {
    ::close(master);
    ::close(slave);
  }
  std::string readAll() const {
    std::string s;
    char buf[256];
    for (int i = 0; i < 200 && s.empty(); ++i) {
      ssize_t n;
      while ((n = ::read(master, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
      if (s.empty()) ::usleep(1000);
    }
    return s;
  }
};

TEST(SerialComponent, SetterRules) {
  ResetCOMManager([](int) { return std::string(); });
  TSerial s;
  const struct { int32_t in, out; } bauds[] = {{115200, 115200}, {250000, 256000}, {40, 50}, {2000000, 921600}, {9600, 9600}};
  for (const auto& b : bauds) {
    s.SetBaudrate(b.in);
    EXPECT_EQ(s.Baudrate(), b.out) << b.in;
  }
  s.SetBaudrate(0);  // outside 1..9216000: ignored
  EXPECT_EQ(s.Baudrate(), 9600);
  s.SetXOnLimit(2048);
  s.SetXOffLimit(512);
  EXPECT_EQ(s.XOnLimit(), 2048);
  EXPECT_EQ(s.XOffLimit(), 2049);
  TSerial t;
  t.SetBufSizeRec(1000);
  EXPECT_EQ(t.BufSizeRec(), 4096);
  EXPECT_EQ(t.XOffLimit(), 4096);
  t.SetParityBit(even);
  EXPECT_TRUE(t.ParityCheck());
  t.SetCOMPort(7);
  EXPECT_EQ(t.COMPort(), 0);  // the registry lists no COM7
  t.SetActive(true);
  EXPECT_FALSE(t.Active());
  EXPECT_EQ(t.InQueCount(), 0);
  uint8_t b = 0;
  EXPECT_EQ(t.WriteBuf(&b, 1), 0);
}

TEST(SerialComponent, OpensAPortMovesBytesAndFollowsTheRegistry) {
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  std::string present = pty.path;
  std::set<int> probed;
  ResetCOMManager([&](int n) {
    probed.insert(n);
    return n == 3 ? present : std::string();
  });
  EXPECT_EQ(probed, (std::set<int>{1, 2, 3, 4}));  // creation probes COM1 to COM4
  TSerial s;
  EXPECT_EQ(s.COMPort(), 3);  // the first listed port
  s.SetParityBit(even);
  s.SetBaudrate(115200);
  ASSERT_TRUE(s.Open()) << s.LastError();
  EXPECT_FALSE(s.Open());  // already open
  EXPECT_EQ(COMManager().Ports[0].second.Owner, &s);

  const uint8_t req[3] = {0x02, 0x0E, 0x01};
  EXPECT_EQ(s.WriteBuf(req, 3), 3);
  EXPECT_EQ(pty.readAll(), std::string("\x02\x0E\x01", 3));
  ASSERT_EQ(::write(pty.master, "ab", 2), 2);
  ASSERT_TRUE(s.waitReadable(1000));
  std::string got;
  s.ReadStr(got);
  EXPECT_EQ(got, "ab");

  bool removed = false;
  s.OnCOMRemoved = [&](TCustomSerial&) { removed = true; };
  present.clear();  // the device goes away
  COMManager().DeviceChange(false);
  EXPECT_TRUE(removed);
  EXPECT_FALSE(s.Active());
  EXPECT_TRUE(COMManager().Ports.empty());
  ResetCOMManager([](int) { return std::string(); });
}

// A write to a line that hung up ends at once: with the clock standing still, waiting for the
// write's own bound would never end.
TEST(SerialComponent, WriteToAHungUpLineEndsAtOnce) {
  struct Frozen : Clock {
    int64_t nowMs() override { return 1000; }
  } frozen;
  auto pty = std::make_unique<Pty>();
  const std::string path = pty->path;
  ResetCOMManager([&](int n) { return n == 1 ? path : std::string(); });
  TSerial s;
  ASSERT_TRUE(s.Open()) << s.LastError();
  pty.reset();  // both ends of the drive's side close: the line hangs up
  SetClock(&frozen);
  const uint8_t req[16] = {0x02, 0x0E};
  EXPECT_EQ(s.WriteBuf(req, 16), 0);
  SetClock(nullptr);
  s.Close();
  ResetCOMManager([](int) { return std::string(); });
}

TEST(ComRegistry, ProbesAndRescans) {
  std::set<int> present = {2, 12};
  int probes = 0, notes = 0;
  ResetCOMManager([&](int n) {
    ++probes;
    return present.count(n) ? "/dev/fake" + std::to_string(n) : std::string();
  });
  TCOMManager& m = COMManager();
  m.NotifyList.push_back([&] { ++notes; });
  m.EnumerateComPorts(20);
  EXPECT_EQ(m.Ports.size(), 2u);
  EXPECT_EQ(m.Ports[1].first, "COM12");
  const int before = probes;
  m.EnumerateComPorts(4);  // nothing above 20 to probe
  EXPECT_EQ(probes, before);
  EXPECT_EQ(notes, 1);
  int added = 0;
  m.OnPortsAdded = [&](TCOMManager&) { ++added; };
  m.DeviceChange(true);  // same ports: no change, no event
  EXPECT_EQ(added, 0);
  present.insert(5);
  m.DeviceChange(true);
  EXPECT_EQ(added, 1);
  EXPECT_TRUE(m.PortExists(5));
  m.EnumerateComPorts(120);
  EXPECT_EQ(m.LastScannedPort, 99);
  ResetCOMManager([](int) { return std::string(); });
}

}  // namespace
}  // namespace vesk
