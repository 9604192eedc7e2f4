// Choosing and opening the device behind a COM number or the USB adapter: the numbering of
// the serial devices, the exclusive open of a tty as a normal user, the adapter's report
// layout and udev rule, the settings line's number fields, and the trace against the wire.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fnmatch.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "model/text_file.h"
#include "drive/reset.h"
#include "drive_sim.h"
#include "fixtures/normal_user.h"
#include "fixtures/temp_dir.h"
#include "link/clock.h"
#include "link/com_manager.h"
#include "link/exchange.h"
#include "link/serial.h"
#include "link/serial_settings.h"
#include "link/telegram.h"
#include "base/conv.h"
#include "model/global.h"
#include "model/ini_file.h"
#include "model/language.h"
#include "model/settings.h"
#include "platform/hid_report.h"
#include "link/port_registry.h"
#include "platform/port_probe.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::runAsNormalUser;

// A machine's /sys and /dev in a folder: ttys with or without a device behind them, their
// device files (plain files here) and the udev links.
struct FakeMachine {
  TempDir dir;
  PortRoots roots{dir.path() + "/sys", dir.path() + "/dev", true};
  FakeMachine() {
    fs::create_directories(roots.sys + "/class/tty");
    fs::create_directories(roots.dev + "/serial/by-id");
  }
  // A tty: HARDWARE gives it a device folder, UARTTYPE >= 0 a "type" attribute.
  void tty(const std::string& name, bool hardware, int uartType = -1) {
    const std::string folder = roots.sys + "/class/tty/" + name;
    fs::create_directories(folder);
    if (hardware) fs::create_directories(folder + "/device");
    if (uartType >= 0) std::ofstream(folder + "/type") << uartType << "\n";
    std::ofstream(roots.dev + "/" + name) << "";
  }
  void remove(const std::string& name) {
    fs::remove_all(roots.sys + "/class/tty/" + name);
    fs::remove(roots.dev + "/" + name);
  }
  void byId(const std::string& link, const std::string& name) {
    fs::remove(roots.dev + "/serial/by-id/" + link);
    fs::create_symlink("../../" + name, roots.dev + "/serial/by-id/" + link);
  }
  std::string dev(const std::string& rel) const { return roots.dev + "/" + rel; }
};

// COM1..12 as the numbering resolves them, relative to the fake /dev ("-" when absent).
std::vector<std::string> resolved(const PortNumbering& p, const FakeMachine& m) {
  std::vector<std::string> out;
  const std::string real = fs::canonical(m.roots.dev).string() + "/";
  for (int n = 1; n <= 12; ++n) {
    const std::string d = p.Probe(n);
    out.push_back(d.empty() ? "-" : d.rfind(real, 0) == 0 ? d.substr(real.size()) : d);
  }
  return out;
}

TEST(PortNumbering, DevicesKeepTheirNumbersAcrossPlugsAndRestarts) {
  FakeMachine m;
  TempDir config;
  const std::string folder = config.path() + "/";
  m.tty("ttyS0", true, 4);    // a 16550A: COM1
  m.tty("ttyS1", true, 0);    // no UART behind it
  m.tty("ttyS2", true, 0);
  m.tty("ttyS3", true, 0);
  m.tty("ttyS4", true, 4);    // a PCI card's UART: numbered from 5 like the others
  m.tty("ttyS5", true, 0);
  m.tty("ttyAMA0", true, 32);
  m.tty("ttyACM0", true);     // no by-id link: known by its node
  m.tty("rfcomm0", false);    // a Bluetooth link, not connected
  m.tty("tty1", false);       // a console: not a port
  m.tty("ttyUSB0", true);
  m.byId("usb-Zeta_Adapter-if00-port0", "ttyUSB0");
  m.tty("pts-sim", false);    // stands for a pseudo-terminal that [PORTS] names
  const std::string zeta = m.dev("serial/by-id/usb-Zeta_Adapter-if00-port0");

  // First start, before the licence: numbers are given, but no settings file is written.
  PortNumbering first(m.roots);
  first.Scan(folder);
  EXPECT_FALSE(fs::exists(SettingsFilePath(folder)));
  const std::vector<std::string> firstSeen = {"ttyS0", "-", "-", "-", "rfcomm0", "ttyUSB0", "ttyACM0",
                                              "ttyAMA0", "ttyS4", "-", "-", "-"};
  EXPECT_EQ(resolved(first, m), firstSeen);
  // The settings file appears (the licence was accepted): the numbers are written then.
  TempDir::writeFile(SettingsFilePath(folder), "[GLOBAL]\r\nSprache=1\r\n[PORTS]\r\nCOM10=" + m.dev("pts-sim") + "\r\n");
  first.Record(folder);
  const IniFile ini(SettingsFilePath(folder));
  EXPECT_EQ(ini.readString("PORTS", "COM6", ""), zeta);  // by its by-id link, not ttyUSB0
  EXPECT_EQ(ini.readString("PORTS", "COM7", ""), m.dev("ttyACM0"));
  EXPECT_EQ(ini.readString("GLOBAL", "Sprache", ""), "1");

  struct Step {
    const char* what;
    std::function<void()> change;
    bool restart;
    std::vector<std::string> ports;  // COM1..COM12
  };
  const Step steps[] = {
      {"the recorded numbers, the [PORTS] entry as it stands", [] {}, true,
       {"ttyS0", "-", "-", "-", "rfcomm0", "ttyUSB0", "ttyACM0", "ttyAMA0", "ttyS4", "pts-sim", "-", "-"}},
      {"an adapter whose name sorts earlier is plugged in and takes ttyUSB0; ours comes back as ttyUSB1",
       [&] {
         m.remove("ttyUSB0");
         fs::remove(zeta);
         m.tty("ttyUSB0", true);
         m.byId("usb-Alpha_Adapter-if00-port0", "ttyUSB0");
         m.tty("ttyUSB1", true);
         m.byId("usb-Zeta_Adapter-if00-port0", "ttyUSB1");
       },
       false, {"ttyS0", "-", "-", "-", "rfcomm0", "ttyUSB1", "ttyACM0", "ttyAMA0", "ttyS4", "pts-sim", "ttyUSB0", "-"}},
      {"a restart", [] {}, true,
       {"ttyS0", "-", "-", "-", "rfcomm0", "ttyUSB1", "ttyACM0", "ttyAMA0", "ttyS4", "pts-sim", "ttyUSB0", "-"}},
      {"ours is pulled out: its number stays reserved, nobody else gets COM6",
       [&] {
         m.remove("ttyUSB1");
         fs::remove(zeta);
         m.tty("ttyUSB2", true);
         m.byId("usb-Beta_Adapter-if00-port0", "ttyUSB2");
       },
       false, {"ttyS0", "-", "-", "-", "rfcomm0", "-", "ttyACM0", "ttyAMA0", "ttyS4", "pts-sim", "ttyUSB0", "ttyUSB2"}},
      {"[PORTS] entries win: COM1 and COM6 edited by hand",
       [&] {
         IniFile f(SettingsFilePath(folder));
         f.writeString("PORTS", "COM1", m.dev("pts-sim"));
         f.writeString("PORTS", "COM6", m.dev("ttyAMA0"));
         ASSERT_TRUE(f.save());
       },
       true, {"pts-sim", "-", "-", "-", "rfcomm0", "ttyAMA0", "ttyACM0", "ttyAMA0", "ttyS4", "pts-sim", "ttyUSB0", "ttyUSB2"}},
  };
  std::unique_ptr<PortNumbering> p;
  for (const Step& s : steps) {
    s.change();
    if (s.restart || !p) p = std::make_unique<PortNumbering>(m.roots);
    p->Scan(folder);
    EXPECT_EQ(resolved(*p, m), s.ports) << s.what;
  }
}

// The machine's registry starts each walk from one scan, and only the numbers it was given.
TEST(PortNumbering, RegistryWalksTheNumbersOnce) {
  int scans = 0;
  TCOMManager m([](int n) { return n == 6 ? std::string("/dev/fake6") : std::string(); }, [&] { ++scans; });
  EXPECT_EQ(scans, 1);
  m.EnumerateComPorts(20);
  EXPECT_EQ(scans, 2);
  m.EnumerateComPorts(4);  // nothing new to probe
  EXPECT_EQ(scans, 2);
  m.RescanComPorts();
  EXPECT_EQ(scans, 3);
  EXPECT_EQ(m.DevicePath(6), "/dev/fake6");
}

// A tty that another process also holds (here the test itself, on both ends) opens, is shared
// with nobody while open, and opens again after a close, all as a normal user.
TEST(SerialPortAccess, ATtyHeldElsewhereOpensClosesAndReopensAsANormalUser) {
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  const std::string path = name;
  ::chmod(path.c_str(), 0666);  // the normal user may open it, as a dialout member could
  TCOMManager ports([&](int n) { return n == 3 ? path : std::string(); });

  std::string why;
  const std::optional<int> code = runAsNormalUser(
      [&] {
        TSerial s(ports);
        s.SetCOMPort(3);
        s.SetActive(true);
        if (!s.Active()) return 1;
        const int other = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        if (other >= 0 || errno != EBUSY) return 2;  // no sharing while we hold it
        s.SetActive(false);
        s.SetActive(true);  // the next operation
        if (!s.Active()) return 3;
        const uint8_t hello[3] = {'a', 'b', 'c'};
        if (s.WriteBuf(hello, 3) != 3) return 4;
        s.SetActive(false);
        return 0;
      },
      why);
  if (!code) {
    ::close(master);
    ::close(slave);
    GTEST_SKIP() << "no unprivileged user for this test: " << why;
  }
  EXPECT_EQ(*code, 0) << "1: first open failed, 2: shared while open, 3: reopen failed, 4: write failed";
  char buf[8] = {};
  pollfd p{master, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 2000), 1);
  EXPECT_EQ(::read(master, buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "abc");
  ::close(master);
  ::close(slave);
}

// COM numbers the program gives stay among those it offers, and every recorded device present
// is offered, however high its number: 17 adapters, with and without a hand-written COM25.
TEST(PortNumbering, NumbersStayWithinTheOfferedPortsAndEveryRecordedDeviceIsListed) {
  const struct {
    const char* what;
    bool handWritten;      // [PORTS] COM25 = ttyACM0, written by hand
    int last;              // the highest number probed
    std::vector<int> extra;  // numbers listed beyond COM5..COM20
    bool seventeenthLeft;  // the 17th adapter found no number
  } cases[] = {
      {"COM5..COM20 are taken: the 17th adapter gets no number, and is named once", false, 20, {}, true},
      {"a recorded COM25 is offered, and so are the numbers up to it", true, 25, {21, 25}, false},
  };
  for (const auto& c : cases) {
    FakeMachine m;
    TempDir config;
    ResetGlobals();
    Frame.SettingsFolder = config.path() + "/";
    std::string ports;
    if (c.handWritten) {
      m.tty("ttyACM0", true);
      ports = "[PORTS]\r\nCOM25=" + m.dev("ttyACM0") + "\r\n";
    }
    TempDir::writeFile(SettingsFilePath(Frame.SettingsFolder), "[GLOBAL]\r\nSprache=1\r\n" + ports);
    for (int k = 0; k < 17; ++k) {
      const std::string name = "ttyUSB" + std::to_string(k);
      m.tty(name, true);
      m.byId("usb-Adapter_" + std::string(k < 10 ? "0" : "") + std::to_string(k) + "-if00-port0", name);
    }
    TCOMManager registry = MachineCOMManager(m.roots);
    registry.EnumerateComPorts(kOfferedPorts);
    EXPECT_EQ(registry.LastScannedPort, c.last) << c.what;
    std::vector<int> listed, expected;
    for (const auto& [name, entry] : registry.Ports) listed.push_back(entry.PortNumber);
    for (int n = 5; n <= 20; ++n) expected.push_back(n);
    expected.insert(expected.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(listed, expected) << c.what;
    // Every number in [PORTS] is one the registry probes.
    const IniFile ini(SettingsFilePath(Frame.SettingsFolder));
    for (const auto& [key, device] : ini.entries("PORTS")) {
      int64_t n = 0;
      ASSERT_TRUE(StrToIntStrict(key.substr(3), n)) << key;
      EXPECT_LE(n, registry.LastScannedPort) << c.what << ": " << key;
    }
    const std::string seventeenth = m.dev("serial/by-id/usb-Adapter_16-if00-port0");
    EXPECT_EQ(registry.TakeUnnumberedPorts(), c.seventeenthLeft ? std::vector<std::string>{seventeenth} : std::vector<std::string>{})
        << c.what;
    registry.RescanComPorts();
    EXPECT_TRUE(registry.TakeUnnumberedPorts().empty()) << c.what << ": said once";
    if (c.handWritten) {
      // The device behind COM25 is there: the port is taken, never called missing.
      TSerial s(registry);
      s.SetCOMPort(25);
      EXPECT_EQ(s.COMPort(), 25);
      CfgRec.Port = 25;
      DriveView view;
      DriveLink S(SystemClock(), view, registry);
      S.OpenSerialPort();
      EXPECT_EQ(S.SerCom.LastError().find(std::strerror(ENODEV)), std::string::npos) << S.SerCom.LastError();
      S.SerCom.SetActive(false);
    }
  }
  ResetGlobals();
}

// A device plugged in after the start is taken at once by its new number; one that went away
// is named as missing.
TEST(PortNumbering, ADeviceThatComesAfterTheStartIsTakenAndOneThatWentIsMissing) {
  FakeMachine m;
  TempDir config;
  ResetGlobals();
  Frame.SettingsFolder = config.path() + "/";
  TempDir::writeFile(SettingsFilePath(Frame.SettingsFolder), "[GLOBAL]\r\nSprache=1\r\n");
  m.tty("ttyUSB0", true);
  TCOMManager ports = MachineCOMManager(m.roots);
  ports.EnumerateComPorts(kOfferedPorts);
  ASSERT_TRUE(ports.PortExists(5));
  ASSERT_FALSE(ports.PortExists(6));

  m.tty("ttyACM0", true);  // plugged in; no device-change message reached the program
  TSerial s(ports);
  s.SetCOMPort(6);
  EXPECT_EQ(s.COMPort(), 6);
  EXPECT_EQ(ports.DevicePath(6), fs::canonical(m.dev("ttyACM0")).string());
  EXPECT_EQ(IniFile(SettingsFilePath(Frame.SettingsFolder)).readString("PORTS", "COM6", ""), m.dev("ttyACM0"));

  m.remove("ttyACM0");  // and out again
  s.SetActive(true);
  EXPECT_FALSE(s.Active());
  EXPECT_EQ(s.LastError(), "COM6: " + SystemReasonText(ENODEV));  // in the window's language
  ResetGlobals();
}

// A port another program holds under the serial tools' lock, or that a second instance of the
// program wants while the first has it, is reported as in use with its device, for root too;
// a refused open leaves the holder's claim as it was.
TEST(SerialPortAccess, APortHeldElsewhereIsReportedInUse) {
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  const std::string path = name;
  ::chmod(path.c_str(), 0666);
  ResetGlobals();
  Lang.Texts[562] = "in use by another program";
  TCOMManager ports([&](int n) { return n == 3 ? path : std::string(); });
  const std::string inUse = "COM3 (" + path + "): in use by another program";

  const int other = ::open(path.c_str(), O_RDWR | O_NOCTTY);  // a terminal program
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  TSerial first(ports);
  first.SetCOMPort(3);
  first.SetActive(true);
  EXPECT_FALSE(first.Active());
  EXPECT_EQ(first.LastError(), inUse);
  ::close(other);

  first.SetActive(true);
  ASSERT_TRUE(first.Active()) << first.LastError();
  TSerial second(ports);  // another instance of the program
  second.SetCOMPort(3);
  second.SetActive(true);
  EXPECT_FALSE(second.Active());
  EXPECT_EQ(second.LastError(), inUse);
  EXPECT_TRUE(first.Active());

  // A normal user still finds the port taken, and free once the first has closed it.
  std::string why;
  const auto opens = [&] {
    return runAsNormalUser(
        [&] {
          const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
          if (fd >= 0) return 0;
          return errno == EBUSY ? 1 : 2;
        },
        why);
  };
  const std::optional<int> whileHeld = opens();
  first.SetActive(false);
  const std::optional<int> afterwards = opens();
  if (whileHeld) {
    EXPECT_EQ(*whileHeld, 1) << "0: opened while held, 2: failed otherwise";
    EXPECT_EQ(*afterwards, 0) << "1: still exclusive, 2: failed otherwise";
  } else {
    std::printf("[ SKIPPED PART ] the normal user's open: %s\n", why.c_str());
  }
  ::close(master);
  ::close(slave);
  ResetGlobals();
}

// Report descriptors: Report Size 8 (75 08), Report Count n (95 n), Report ID (85 id),
// Output (91 02), Push (A4), Pop (B4).
TEST(HidReports, DescriptorLengthsAndTheReportIdByte) {
  using Bytes = std::vector<uint8_t>;
  const struct {
    const char* what;
    Bytes descriptor;
    bool numbered;
    int length;
  } cases[] = {
      {"numbered, 64 bytes", {0x75, 0x08, 0x95, 0x40, 0x85, 0x04, 0x91, 0x02}, true, 65},
      {"unnumbered, 64 bytes: the id byte counts all the same", {0x75, 0x08, 0x95, 0x40, 0x91, 0x02}, false, 65},
      {"id 4, Push, id 5 with 8 bytes, Pop: the 16 bytes after Pop are id 4's",
       {0x75, 0x08, 0x95, 0x10, 0x85, 0x04, 0xA4, 0x85, 0x05, 0x95, 0x08, 0x91, 0x02, 0xB4, 0x91, 0x02}, true, 17},
      {"Pop brings back size and count too",
       {0x75, 0x08, 0x95, 0x10, 0x85, 0x04, 0xA4, 0x75, 0x10, 0x95, 0x20, 0xB4, 0x91, 0x02}, true, 17},
      {"two output items of one report add up", {0x75, 0x08, 0x95, 0x08, 0x85, 0x04, 0x91, 0x02, 0x91, 0x02}, true, 17},
      {"a long item is skipped", {0xFE, 0x02, 0x10, 0x91, 0x02, 0x75, 0x08, 0x95, 0x02, 0x91, 0x02}, false, 3},
      {"no descriptor", {}, true, 65},
      {"cut in the middle of an item", {0x75, 0x08, 0x96, 0x40}, true, 65},
  };
  // The exchange's report: id 4, telegram length, the telegram.
  const Bytes report = {0x04, 0x10, 0x02, 0x0E, 0x01, 0x17, 0x82};
  for (const auto& c : cases) {
    const HidReportLayout l = ParseReportDescriptor(c.descriptor);
    EXPECT_EQ(l.numbered, c.numbered) << c.what;
    EXPECT_EQ(l.outputReportLength, c.length) << c.what;
    // Out: a numbered device gets id 4 first, another 0, which the kernel drops; the rest as built.
    const Bytes out = OutputReportBytes(l, report.data(), static_cast<int>(report.size()));
    ASSERT_EQ(out.size(), report.size()) << c.what;
    EXPECT_EQ(out[0], c.numbered ? 0x04 : 0x00) << c.what;
    EXPECT_TRUE(std::equal(out.begin() + 1, out.end(), report.begin() + 1)) << c.what;
    // In: what follows the id; a device without ids starts with the data.
    const Bytes read = {0x01, 0x20, 0x02, 0x0E};
    const Bytes data = InputReportData(l, read.data(), static_cast<int>(read.size()));
    EXPECT_EQ(data, c.numbered ? Bytes(read.begin() + 1, read.end()) : read) << c.what;
    EXPECT_TRUE(InputReportData(l, read.data(), c.numbered ? 1 : 0).empty()) << c.what;
  }
}

// The udev rule grants access to exactly the adapters the program takes as its own.
TEST(HidReports, TheUdevRuleMatchesTheManufacturerAsTheProgramDoes) {
  std::ifstream f(test::DataFolder() + "/../udev/70-orvanta-kembarune.rules");
  std::string line, pattern;
  while (std::getline(f, line)) {
    const std::string key = "ATTRS{manufacturer}==\"";
    if (line.empty() || line[0] == '#') continue;
    const size_t at = line.find(key);
    ASSERT_NE(at, std::string::npos) << line;
    const size_t from = at + key.size();
    pattern = line.substr(from, line.find('"', from) - from);
  }
  ASSERT_FALSE(pattern.empty());
  for (const char* manufacturer : {"ORVANTA DRIVES", "Orvanta Drives", "orvanta drives", "oRvAnTa dRiVeS",
                                   "ORVANTA", "ORVANTA DRIVES GMBH", "XORVANTA DRIVES", "ORVANTA  DRIVES"}) {
    const bool program = UpperCase(manufacturer) == "ORVANTA DRIVES";
    // udev matches attribute values with shell globs.
    const bool rule = ::fnmatch(pattern.c_str(), manufacturer, 0) == 0;
    EXPECT_EQ(rule, program) << manufacturer;
  }
}

// The settings line's number fields convert as the class library does: 32 bits, no wrap.
TEST(SerialSettingsLine, FieldsBeyond32BitsAreRefused) {
  TSerialSettings s;
  s.Valid = true;
  s.COMPort = 3;
  const std::string good = SettingsToString(s);
  // Puts TEXT into the line at COL and mends the check digits.
  auto with = [&](int col, const std::string& text) {
    std::string l = good;
    l.replace(static_cast<size_t>(col), text.size(), text);
    uint8_t x = 0;
    for (int i = 0; i < 92; ++i) x ^= static_cast<uint8_t>(l[static_cast<size_t>(i)]);
    char check[4];
    std::snprintf(check, sizeof check, "%03u", x);
    l.replace(92, 3, check);
    return l;
  };
  const struct { int col; const char* field; bool valid; int32_t TSerialSettings::*member; int32_t value; } cases[] = {
      {72, "2147483647", true, &TSerialSettings::RecTimeOut, 2147483647},
      {72, "2147483648", false, nullptr, 0},
      {72, "4294967297", false, nullptr, 0},
      {72, "9999999999", false, nullptr, 0},
      {82, "-999999999", true, &TSerialSettings::TrmTimeOut, -999999999},
      {82, "3000000000", false, nullptr, 0},
      {16, "99999999", true, &TSerialSettings::BufSizeTrm, 99999999},
      {16, "-9999999", true, &TSerialSettings::BufSizeTrm, -9999999},
  };
  for (const auto& c : cases) {
    const TSerialSettings r = StringToSettings(with(c.col, c.field), TSerialSettings{});
    EXPECT_EQ(r.Valid, c.valid) << c.field;
    if (c.member) {
      EXPECT_EQ(r.*c.member, c.value) << c.field;
    }
  }
}

// A drive on the far end of a pseudo-terminal that records every byte both ways.
struct WireDrive {
  sim::DriveSim sim;
  int master = -1, slave = -1;
  std::string path;
  std::vector<std::vector<uint8_t>> requests, answers;
  std::atomic<bool> stop{false};
  std::thread thread;
  WireDrive() {
    char name[128];
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
    path = name;
    termios t;
    ::tcgetattr(master, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(master, TCSANOW, &t);
    thread = std::thread([this] { serve(); });
  }
  ~WireDrive() {
    stop = true;
    if (thread.joinable()) thread.join();
    ::close(master);
    ::close(slave);
  }
  void serve() {
    std::vector<uint8_t> pending;
    while (!stop) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) continue;
      uint8_t buf[64];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) continue;
      pending.insert(pending.end(), buf, buf + n);
      while (pending.size() >= 16) {
        std::vector<uint8_t> req(pending.begin(), pending.begin() + 16);
        pending.erase(pending.begin(), pending.begin() + 16);
        const std::vector<uint8_t> answer = sim.handle(req.data(), req.size());
        requests.push_back(req);
        answers.push_back(answer);
        if (!answer.empty()) (void)!::write(master, answer.data(), answer.size());
      }
    }
  }
};

std::vector<uint8_t> hexBytes(const std::string& text) {
  std::vector<uint8_t> out;
  static const std::regex byte(" ([0-9A-F]{2});");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), byte); it != std::sregex_iterator(); ++it)
    out.push_back(static_cast<uint8_t>(std::stoi((*it)[1].str(), nullptr, 16)));
  return out;
}

// The trace holds, byte for byte, what went over the line: every request of every try and
// every answer the exchange took.
TEST(TraceFile, HoldsWhatWentOverTheWire) {
  WireDrive drive;
  ASSERT_FALSE(drive.path.empty());
  drive.sim.setText(1990, 6, "RX745 wire");
  ResetGlobals();
  TCOMManager ports([&](int n) { return n == 9 ? drive.path : std::string(); });
  ports.EnumerateComPorts(20);
  CfgRec.Port = 9;
  CfgRec.Baudrate = 8;
  CfgRec.Timeout = 1000;
  DriveView view;
  DriveLink S(SystemClock(), view, ports);
  TempDir dir;
  S.DumpOn = true;
  S.OpenTrace(dir.file("Dump.txt"));
  S.OpenSerialPort();
  ASSERT_TRUE(S.SerCom.Active()) << S.SerCom.LastError();
  const struct { uint8_t command; uint16_t number; int32_t value; bool ok; } exchanges[] = {
      {kCmdWritePara, 1922, 750, true},
      {kCmdReadPara, 1922, 0, true},
      {kCmdReadDescription, 1990, 0, true},
      {kCmdReadPara, 4000, 0, false},  // an error answer: both tries on the wire, no answer traced
      {kCmdReadPara, 1922, -5, true},
  };
  for (const auto& e : exchanges) {
    S.Link.BuildSendTelegram(e.command, 1, e.number, e.command == kCmdReadDescription ? 6 : 0, e.value);
    S.Transfer();
    EXPECT_EQ(S.Link.BusyFlag, !e.ok) << e.number;
  }
  S.SerCom.SetActive(false);
  std::fflush(S.DumpFile);
  const std::string trace = dir.read("Dump.txt");

  // The wire as the trace should show it: each request; each answer the exchange took.
  std::vector<std::pair<char, std::vector<uint8_t>>> wire, traced;
  size_t k = 0;
  for (const auto& e : exchanges) {
    for (int tries = e.ok ? 1 : 2; tries > 0; --tries, ++k) {
      ASSERT_LT(k, drive.requests.size());
      wire.push_back({'>', drive.requests[k]});
      if (e.ok) wire.push_back({'<', drive.answers[k]});
    }
  }
  EXPECT_EQ(k, drive.requests.size());
  static const std::regex line("(\r\nPC  -> [ 0-9]{5,}:((?: [0-9A-F]{2};)+) P\\d+ \\w+\r\n)|(<- QZV [ 0-9]{5,}:((?: [0-9A-F]{2};)+)\r\n)");
  size_t covered = 0;
  for (auto it = std::sregex_iterator(trace.begin(), trace.end(), line); it != std::sregex_iterator(); ++it) {
    covered += static_cast<size_t>(it->length());
    traced.push_back({(*it)[1].matched ? '>' : '<', hexBytes((*it)[(*it)[1].matched ? 2 : 4].str())});
  }
  EXPECT_EQ(covered, trace.size()) << trace;  // nothing in the trace but these lines
  EXPECT_EQ(traced, wire) << trace;
  ResetGlobals();
}

// A trace file that cannot be written is said once, with the language's words and the
// system's reason, and the exchange goes on without it.
TEST(TraceFile, ATraceThatCannotBeWrittenIsReportedOnce) {
  ResetGlobals();
  DriveView view;
  TCOMManager ports;  // no port is present
  DriveLink S(SystemClock(), view, ports);
  Lang.Texts[462] = "Die Datei kann nicht geschrieben werden.";
  Lang.Texts[269] = "Datei: ";
  std::vector<std::string> shown;
  S.view.showError = [&](const std::string& m) { shown.push_back(m); };
  TempDir dir;
  const std::string path = dir.file("no such folder/Dump.txt");
  S.DumpOn = true;
  S.OpenTrace(path);
  EXPECT_EQ(S.DumpFile, nullptr);
  S.WriteTrace("\r\nPC  -> line\r\n");
  S.WriteTrace("<- QZV line\r\n");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Die Datei kann nicht geschrieben werden.\rDatei: " + path + "\r" + SystemReasonText(ENOENT));  // all German
  EXPECT_FALSE(S.DumpOn);

  // A full disk: the first line that does not fit says so.
  shown.clear();
  S.DumpOn = true;
  S.OpenTrace("/dev/full");
  ASSERT_NE(S.DumpFile, nullptr);
  S.WriteTrace("\r\nPC  -> line\r\n");
  S.WriteTrace("\r\nPC  -> line\r\n");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Die Datei kann nicht geschrieben werden.\rDatei: /dev/full\r" + SystemReasonText(ENOSPC));
  S.view = {};
  ResetGlobals();
}

}  // namespace
}  // namespace vesk
