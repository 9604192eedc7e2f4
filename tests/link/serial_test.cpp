#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "drive/reset.h"
#include "link/clock.h"
#include "link/com_manager.h"
#include "link/drive_view.h"
#include "link/serial.h"
#include "link/wait.h"
#include "platform/termios_port.h"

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
  TCOMManager ports;  // no port is present
  TSerial s(ports);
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
  TSerial t(ports);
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
  TCOMManager ports([&](int n) {
    probed.insert(n);
    return n == 3 ? present : std::string();
  });
  EXPECT_EQ(probed, (std::set<int>{1, 2, 3, 4}));  // creation probes COM1 to COM4
  TSerial s(ports);
  EXPECT_EQ(s.COMPort(), 3);  // the first listed port
  s.SetParityBit(even);
  s.SetBaudrate(115200);
  ASSERT_TRUE(s.Open()) << s.LastError();
  EXPECT_FALSE(s.Open());  // already open
  EXPECT_EQ(ports.Ports[0].second.Owner, &s);

  const uint8_t req[3] = {0x02, 0x0E, 0x01};
  EXPECT_EQ(s.WriteBuf(req, 3), 3);
  EXPECT_EQ(pty.readAll(), std::string("\x02\x0E\x01", 3));
  ASSERT_EQ(::write(pty.master, "ab", 2), 2);
  ASSERT_TRUE(s.waitReadable(1000));
  std::string got;
  s.ReadStr(got);
  EXPECT_EQ(got, "ab");
  // A read of more than comes ends at its bound with what came.
  ASSERT_EQ(::write(pty.master, "cd", 2), 2);
  s.SetRecTimeOut(50);
  uint8_t in[5] = {};
  EXPECT_EQ(s.ReadBuf(in, 5), 2);
  EXPECT_EQ(std::string(in, in + 2), "cd");

  bool removed = false;
  s.OnCOMRemoved = [&](TCustomSerial&) { removed = true; };
  present.clear();  // the device goes away
  ports.DeviceChange(false);
  EXPECT_TRUE(removed);
  EXPECT_FALSE(s.Active());
  EXPECT_TRUE(ports.Ports.empty());
}

// While its reader is busy elsewhere (the window drawing), the component notes when an answer
// came in: the moment all its bytes were there, not the moment they are read. Part of an answer
// is no arrival, and the watch's hold on the port ends with the port.
TEST(SerialComponent, NotesWhenAnAnswerCameWhileItsReaderWasBusy) {
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  TCOMManager ports([&](int n) { return n == 3 ? pty.path : std::string(); });
  TSerial s(ports);
  s.SetBaudrate(115200);
  ASSERT_TRUE(s.Open()) << s.LastError();
  const std::string answer(16, '\x55');
  const auto busy = [] { ::usleep(200 * 1000); };  // the reader draws meanwhile

  s.watchArrival(16);
  ASSERT_EQ(::write(pty.master, answer.data(), 10), 10);
  busy();
  EXPECT_EQ(s.arrivalMs(), -1) << "part of an answer";
  uint8_t in[32];
  EXPECT_EQ(s.readBuf(in, sizeof in), 10);

  s.watchArrival(16);
  // The component made without a host stamps on the system's steady clock.
  const int64_t before = SystemClock().nowMs();
  ASSERT_EQ(::write(pty.master, answer.data(), 16), 16);
  busy();
  const int64_t looked = SystemClock().nowMs();
  const int64_t came = s.arrivalMs();
  EXPECT_GE(came, before);
  EXPECT_LT(came, looked) << "the time it was looked at, not the time it came";
  EXPECT_EQ(s.readBuf(in, sizeof in), 16);  // the watch read nothing
  EXPECT_EQ(s.arrivalMs(), -1);              // asked once per watch

  s.Close();
  TSerial again(ports);
  EXPECT_TRUE(again.Open()) << again.LastError();  // nothing of the watch holds the port
  again.Close();
}

// The line each setting asks for. The component's settings become LineSettings; the bits are
// checked on the termios record, since a pseudo-terminal keeps no data size or parity.
TEST(SerialComponent, LineSettingsBecomeTermios) {
  const struct {
    LineSettings s;
    tcflag_t size, cflagSet, cflagClear, iflagSet, iflagClear;
  } cases[] = {
      // the drive's line: 8E1 with parity check, no handshake
      {{.baud = 115200, .dataBits = 8, .parity = 2, .stopBits = 0, .parityCheck = true}, CS8, PARENB,
       PARODD | CSTOPB | CRTSCTS | CMSPAR, INPCK, IXON | IXOFF},
      {{.baud = 9600, .dataBits = 7, .parity = 1, .stopBits = 2, .rtsCts = true}, CS7,
       PARENB | PARODD | CSTOPB | CRTSCTS, CMSPAR, 0, INPCK | IXON},
      {{.baud = 38400, .dataBits = 8, .parity = 4, .xonXoff = true}, CS8, PARENB | CMSPAR, PARODD, IXON | IXOFF, 0},
      {{.baud = 1200, .dataBits = 5, .parity = 3, .stopBits = 1}, CS5, PARENB | PARODD | CMSPAR | CSTOPB, 0, 0, 0},
  };
  for (const auto& c : cases) {
    termios t{};
    t.c_lflag = ICANON | ECHO | ISIG;
    t.c_iflag = ICRNL | IXANY;
    t.c_oflag = OPOST;
    const char* refused = nullptr;
    ASSERT_TRUE(BuildTermios(c.s, t, &refused)) << c.s.baud;
    EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.s.baud;
    EXPECT_EQ(t.c_cflag & c.cflagSet, c.cflagSet) << c.s.baud;
    EXPECT_EQ(t.c_cflag & c.cflagClear, 0u) << c.s.baud;
    EXPECT_EQ(t.c_iflag & c.iflagSet, c.iflagSet) << c.s.baud;
    EXPECT_EQ(t.c_iflag & c.iflagClear, 0u) << c.s.baud;
    // raw: no echo, no line editing, no translation, reads never wait
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u) << c.s.baud;
    EXPECT_EQ(t.c_iflag & (ICRNL | IXANY), 0u) << c.s.baud;
    EXPECT_EQ(t.c_oflag & OPOST, 0u) << c.s.baud;
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD)) << c.s.baud;
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
  }
  const struct { LineSettings s; const char* refused; } refusals[] = {
      {{.dataBits = 9}, "data bits"}, {{.parity = 5}, "parity"}, {{.dataBits = 8, .stopBits = 1}, "stop bits"}};
  for (const auto& r : refusals) {
    termios t{};
    const char* refused = nullptr;
    EXPECT_FALSE(BuildTermios(r.s, t, &refused));
    EXPECT_STREQ(refused, r.refused);
  }
}

// What the component applied, read back from the open device.
TEST(SerialComponent, OpenPortReadsBackItsLine) {
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  TCOMManager ports([&](int n) { return n == 2 ? pty.path : std::string(); });
  const struct { int32_t baud; speed_t speed; TStopBits stop; bool rtsCts; } cases[] = {
      {115200, B115200, sb_1, false}, {9600, B9600, sb_2, true}, {38400, B38400, sb_1, false}};
  for (const auto& c : cases) {
    TSerial s(ports);
    s.SetBaudrate(c.baud);
    s.SetParityBit(even);
    s.StopBits = c.stop;
    s.HandshakeRtsCts = c.rtsCts;
    ASSERT_TRUE(s.Open()) << s.LastError();
    termios t{};
    ASSERT_EQ(::tcgetattr(s.ComHandle(), &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), c.speed) << c.baud;
    EXPECT_EQ(::cfgetispeed(&t), c.speed) << c.baud;
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.stop == sb_2) << c.baud;
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtsCts) << c.baud;
    EXPECT_EQ(t.c_iflag & (INPCK | IXON | IXOFF), tcflag_t(INPCK)) << c.baud;  // parity checked, no XON/XOFF
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u) << c.baud;
    s.Close();
  }
}

// A port that takes nothing for a while (the line's buffer full, flow control held) is waited
// for with the window served. The write goes on as soon as the line takes bytes again; an
// operation started in the wait (the status monitor inside a DCP query) cannot put its bytes
// between the write's; a cancel that comes in the wait ends it at once.
TEST(SerialComponent, AWriteThePortHoldsUpServesTheWindow) {
  enum Event { Nothing, NestedWrite, Cancel };
  for (const Event event : {Nothing, NestedWrite, Cancel}) {
    SCOPED_TRACE(event);
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    TCOMManager ports([&](int n) { return n == 1 ? pty.path : std::string(); });
    // The component's waits join its host's: the window the host serves, the operation it asks.
    DriveView view;
    WaitHost host(SystemClock(), view);
    TSerial s(ports, &host);
    ASSERT_TRUE(s.Open()) << s.LastError();
    const uint8_t nested[3] = {0x02, 0x01, 0xAA};
    std::string drained;
    int served = 0, nestedWritten = -1;
    host.operation.beginTry();
    host.view.pump = [&] {
      if (++served == 1 && event == NestedWrite) nestedWritten = s.WriteBuf(nested, 3);
      if (served == 1 && event == Cancel) host.operation.cancel();
      drained += pty.readAll();  // the drive's side takes what the line holds
    };
    const std::vector<uint8_t> data(256 * 1024, 0x55);
    const int32_t written = s.WriteBuf(data.data(), static_cast<int32_t>(data.size()));
    host.view = {};
    EXPECT_GT(served, 0);
    drained += pty.readAll();
    if (event == Cancel) {
      EXPECT_EQ(served, 1);
      EXPECT_LT(written, static_cast<int32_t>(data.size()));
    } else {
      EXPECT_EQ(written, static_cast<int32_t>(data.size()));
    }
    EXPECT_EQ(drained, std::string(data.begin(), data.begin() + written));
    if (event == NestedWrite) {
      EXPECT_EQ(nestedWritten, 0);
      EXPECT_EQ(s.WriteBuf(nested, 3), 3);  // the write has ended: the port takes bytes again
      EXPECT_EQ(pty.readAll(), std::string(nested, nested + 3));
    }
    s.Close();
    ResetGlobals();
  }
}

// A write to a line that hung up ends at once: with the clock standing still, waiting for the
// write's own bound would never end.
TEST(SerialComponent, WriteToAHungUpLineEndsAtOnce) {
  struct Frozen : Clock {
    int64_t nowMs() override { return 1000; }
  } frozen;
  DriveView view;
  WaitHost host(frozen, view);
  auto pty = std::make_unique<Pty>();
  const std::string path = pty->path;
  TCOMManager ports([&](int n) { return n == 1 ? path : std::string(); });
  TSerial s(ports, &host);
  ASSERT_TRUE(s.Open()) << s.LastError();
  pty.reset();  // both ends of the drive's side close: the line hangs up
  const uint8_t req[16] = {0x02, 0x0E};
  EXPECT_EQ(s.WriteBuf(req, 16), 0);
  s.Close();
}

TEST(ComRegistry, ProbesAndRescans) {
  std::set<int> present = {2, 12};
  int probes = 0, notes = 0;
  TCOMManager m([&](int n) {
    ++probes;
    return present.count(n) ? "/dev/fake" + std::to_string(n) : std::string();
  });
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
}

}  // namespace
}  // namespace vesk
