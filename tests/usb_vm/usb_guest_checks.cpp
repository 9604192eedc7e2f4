// The USB adapter end to end, inside the test machine that run_vm.sh boots: the adapter is a
// USB HID gadget on the kernel's dummy host controller with the drive simulator on its side
// (/dev/hidg0), so the program meets it as a real device: its hidraw node, hidapi's listing,
// udev's plug and unplug and the access the adapter's rule gives. The main window runs on the
// xcb platform of its own Xvfb, with a second simulator on a pseudo-terminal as its COM port;
// the two drives hold different values, so each answer tells which way it came.
//
// Started as root by the machine's second stage; it keeps a helper that binds and unbinds the
// gadget (plugging and pulling the adapter) and the adapter's simulator as root, then goes on
// as USER:
//
//   usb-guest-checks --user USER --gadget UDC_FILE --udc UDC --hidg NODE --drive-sim PROGRAM
//                    [--gadget2 UDC_FILE --udc2 UDC --hidg2 NODE] [gtest options]
//
// The second gadget, when given, is a second adapter (serial B42) with a drive of its own.
//
// Every step has a time limit: a step that hangs ends the program with a line that names it.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <libudev.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "app/measure_chart.h"
#include "app/windows.h"
#include "fixtures/app_fixture.h"
#include "link/com_manager.h"
#include "link/exchange.h"
#include "link/telegram.h"
#include "model/language.h"
#include "platform/hid_adapter.h"
#include "platform/widgets.h"
#include "sim_process.h"
#include "xvfb.h"

namespace vesk {
namespace {

constexpr const char* kAdapterSerial = "A17";
constexpr const char* kSecondSerial = "B42";
constexpr int kUsbValue = 1234;  // 1920 on the drive behind the adapter
constexpr int kComValue = 555;   // 1920 on the drive at the COM port
constexpr int kSecondValue = 2345;  // 1920 on the drive behind the second adapter
constexpr int kUsbValue302 = 222;
// 1612, the DC link voltage the recording samples, on each drive.
constexpr int kUsbVoltage = 6000;
constexpr int kComVoltage = 3000;

struct Options {
  std::string user, gadget, udc, hidg, driveSim, gadget2, udc2, hidg2;
} opt;

// ---- time limits: a step that does not end in time ends the program.
std::atomic<int64_t> stepDeadline{0};
std::atomic<const char*> stepName{""};

int64_t MonoMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Step(const char* name, int seconds) {
  stepName = name;
  stepDeadline = MonoMs() + seconds * 1000LL;
  std::printf("[ step     ] %s\n", name);
  std::fflush(stdout);
}

void Watchdog() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const int64_t d = stepDeadline;
    if (d > 0 && MonoMs() > d) {
      std::printf("HUNG: the step \"%s\" did not end in time\n", stepName.load());
      std::fflush(stdout);
      ::_exit(3);
    }
  }
}

// ---- the gadgets, bound and unbound by a helper that stays root: 'u'/'d' the first, 'U'/'D'
// the second.
class Gadget {
 public:
  bool start() {
    if (::pipe2(cmd_, O_CLOEXEC) != 0 || ::pipe2(ack_, O_CLOEXEC) != 0) return false;
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::close(cmd_[1]);
      ::close(ack_[0]);
      char c;
      while (::read(cmd_[0], &c, 1) == 1) {
        const bool second = c == 'U' || c == 'D';
        const char ok = bind(second ? opt.gadget2 : opt.gadget, second ? opt.udc2 : opt.udc, c == 'u' || c == 'U') ? '1' : '0';
        if (::write(ack_[1], &ok, 1) != 1) break;
      }
      ::_exit(0);
    }
    ::close(cmd_[0]);
    ::close(ack_[1]);
    return true;
  }
  bool plug() { return ask('u'); }
  bool unplug() { return ask('d'); }
  bool plugSecond() { return ask('U'); }
  bool unplugSecond() { return opt.gadget2.empty() || ask('D'); }

 private:
  static bool bind(const std::string& file, const std::string& udc, bool up) {
    if (file.empty()) return false;
    std::string now;
    std::getline(std::ifstream(file), now);
    if ((now == udc) == up) return true;
    std::ofstream f(file);
    f << (up ? udc : std::string()) << "\n";
    f.flush();
    return static_cast<bool>(f);
  }
  bool ask(char c) {
    char ok = 0;
    return ::write(cmd_[1], &c, 1) == 1 && ::read(ack_[0], &ok, 1) == 1 && ok == '1';
  }
  int cmd_[2] = {-1, -1}, ack_[2] = {-1, -1};
  pid_t pid_ = -1;
} gadget;

sim::SimProcess usbDrive;     // serves the gadget's node as root
sim::SimProcess secondDrive;  // the second gadget's

// ---- the machine as the program sees it.
std::optional<HidDeviceInfo> AdapterListed(const char* serial = kAdapterSerial) {
  for (const HidDeviceInfo& d : EnumerateHidDevices())
    if (d.serial == serial) return d;
  return std::nullopt;
}

// Whether udev gave the hidraw node at PATH the tag TAG.
bool NodeTagged(const std::string& path, const char* tag) {
  udev* u = udev_new();
  udev_device* d = u ? udev_device_new_from_subsystem_sysname(u, "hidraw", path.substr(path.rfind('/') + 1).c_str()) : nullptr;
  const bool tagged = d && udev_device_has_tag(d, tag) > 0;
  if (d) udev_device_unref(d);
  if (u) udev_unref(u);
  return tagged;
}

double CpuSeconds() {
  std::ifstream f("/proc/self/stat");
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::istringstream rest(s.substr(s.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i)
    if (i == 14 || i == 15) ticks += std::stol(field);
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Serves the window until PRED holds or MS have passed; PRED's last answer.
bool PumpUntil(const std::function<bool()>& pred, int ms) {
  const int64_t end = MonoMs() + ms;
  while (!pred() && MonoMs() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pred();
}

class GuestAdapterTest : public test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    machineHid = true;  // the machine's own devices, through hidapi and udev
    master = work.file("RX745_Standard.RXV");
    work.copyIn(test::DataFolder() + "/RX745_Standard.RXV");
    ASSERT_TRUE(comDrive.start(opt.driveSim, {"--master", master, "--set", "1920=" + std::to_string(kComValue), "--set",
                                              "1612=" + std::to_string(kComVoltage)}));
    ASSERT_TRUE(gadget.unplugSecond());  // a second adapter only where a check plugs it
    writeSettings("[GLOBAL]\r\nSprache=1\r\nEinzel=1\r\nMaster=RX745_Standard.RXV\r\n[COM]\r\nPort=7\r\nBaudrate=8\r\n"
                  "Timeout=2000\r\n[PORTS]\r\nCOM7=" + comDrive.path() + "\r\n");
    ports = MachineCOMManager();  // a fresh registry that reads the map of this settings folder
  }
  void TearDown() override {
    AppFixture::TearDown();
    comDrive.stop();
  }

  // The messages that say the adapter cannot be used.
  std::vector<std::string> lockedMessages() const {
    std::vector<std::string> out;
    for (const auto& m : prompts->messages)
      if (m.text.rfind(Texts(463) + "\r", 0) == 0 && m.type == mtWarning) out.push_back(m.text);
    return out;
  }
  bool usbShown() const { return Windows.Form1->w<QWidget>("FX_USB")->isEnabled(); }
  bool adapterSeen(const char* serial = kAdapterSerial) const {
    const auto& list = Windows.Form1->DevListBox;
    return std::find(list.begin(), list.end(), std::string("USB Adapter (Serial=") + serial + ")") != list.end();
  }
  // The messages that hold TEXT.
  std::vector<std::string> saying(const std::string& text) const {
    std::vector<std::string> out;
    for (const auto& m : prompts->messages)
      if (m.text.find(text) != std::string::npos) out.push_back(m.text);
    return out;
  }
  // Starts the program with the (first) adapter plugged in and in use.
  TForm1& startWithTheAdapterIn() {
    EXPECT_TRUE(gadget.plug());
    EXPECT_TRUE(PumpUntil([] { return AdapterListed().has_value(); }, 45000));
    TForm1& f = start();
    EXPECT_TRUE(PumpUntil([this] { return usbShown(); }, 45000)) << "the USB label did not light";
    return f;
  }
  // Read all, with the first adapter pulled out after its fifth telegram; whether it was.
  bool readAllPullingTheAdapter(TForm1& f) {
    prompts->messages.clear();
    int telegrams = 0;
    bool pulled = false;
    const auto bars = session->view.telegramDone;
    session->view.telegramDone = [&] {
      if (bars) bars();
      if (++telegrams == 5) pulled = gadget.unplug();
    };
    f.BB_ReadallClick();
    session->view.telegramDone = bars;
    std::printf("the messages:%s\n", messages().c_str());
    return pulled;
  }
  // Starts the program in the order it starts itself: the window shown, its first activation
  // (which loads the language) queued behind the device check that its creation queued.
  TForm1& startAsTheProgramDoes() {
    if (!session) session = std::make_unique<DriveSession>(clock, view, ports);  // as the program makes its own
    CreateWindows(*session, {"prog"});
    Windows.Form1->show();
    QTimer::singleShot(0, Windows.Form1, [] { Windows.Form1->FormActivate(); });
    PumpUntil([] { return Windows.Form1->w<QWidget>("Aktuell")->isVisible(); }, 30000);  // the last step
    return *Windows.Form1;
  }
  // One telegram from the single-telegram page reading 1920: the value shown.
  double read1920() {
    TForm1& f = *Windows.Form1;
    f.w<QComboBox>("CB_PKW")->setCurrentIndex(0);
    f.w<TNumIO>("NIO_Para")->setValue(1920);
    f.w<TNumIO>("NIO_Index")->setValue(0);
    f.w<TNumIO>("NIO_WE")->setValue(0);
    f.BB_SendClick();
    return f.w<TNumIO>("NIO_WE")->value();
  }
  std::string messages() const {
    std::string all;
    for (const auto& m : prompts->messages) all += "\n  \"" + m.text + "\"";
    return all;
  }
  void plugAndWait() {
    Step("plugging the adapter in", 60);
    ASSERT_TRUE(gadget.plug());
    ASSERT_TRUE(PumpUntil([this] { return usbShown(); }, 45000)) << "the USB label did not light";
  }
  void unplugAndWait() {
    Step("pulling the adapter out", 60);
    ASSERT_TRUE(gadget.unplug());
    ASSERT_TRUE(PumpUntil([this] { return !adapterSeen(); }, 45000)) << "the adapter is still listed";
  }

  std::string master;
  sim::SimProcess comDrive;
};

using AdapterInUse = GuestAdapterTest;
using AdapterLocked = GuestAdapterTest;

// Plugged in while the program runs: the label lights, and a single telegram and a read all
// go to the drive behind the adapter.
TEST_F(AdapterInUse, TheLabelLightsAndTelegramsGoThroughTheAdapter) {
  Step("starting with the adapter out", 60);
  ASSERT_TRUE(gadget.unplug());
  ASSERT_TRUE(PumpUntil([] { return !AdapterListed(); }, 45000));
  TForm1& f = start();
  PumpUntil([] { return false; }, 500);
  EXPECT_FALSE(usbShown());
  EXPECT_FALSE(session->Link.UsbMode);

  ASSERT_NO_FATAL_FAILURE(plugAndWait());
  EXPECT_TRUE(session->Link.UsbMode);
  const auto adapter = AdapterListed();
  ASSERT_TRUE(adapter);
  EXPECT_EQ(adapter->manufacturer, "ORVANTA DRIVES");
  struct stat node {};
  ASSERT_EQ(::stat(adapter->path.c_str(), &node), 0) << adapter->path;
  const group* plugdev = ::getgrnam("plugdev");
  ASSERT_TRUE(plugdev);
  EXPECT_EQ(node.st_gid, plugdev->gr_gid) << adapter->path;
  EXPECT_EQ(node.st_mode & 0777, 0660u) << adapter->path;
  EXPECT_TRUE(NodeTagged(adapter->path, "uaccess")) << adapter->path;  // for the user at the seat

  Step("a single telegram through the adapter", 60);
  prompts->messages.clear();  // what the start-up said is not looked at here
  EXPECT_EQ(read1920(), kUsbValue);
  EXPECT_EQ(session->Link.CommStatus, kCommOk);

  Step("read all through the adapter", 240);
  f.BB_ReadallClick();
  EXPECT_TRUE(prompts->messages.empty()) << messages();
  auto* lv = f.w<QTreeWidget>("LV");
  QString shown;
  for (int i = 0; i < lv->topLevelItemCount(); ++i)
    if (lv->topLevelItem(i)->text(0) == "302") shown = lv->topLevelItem(i)->text(2);
  EXPECT_EQ(shown, "* " + QString::number(kUsbValue302));
  EXPECT_TRUE(session->Link.UsbMode);
}

// Pulled out while read all runs: a clear message, no hang, no spin; the COM port takes over at
// the next operation, and the adapter plugged in again takes the one after.
TEST_F(AdapterInUse, PulledOutDuringAnOperationAndPluggedInAgain) {
  Step("starting with the adapter in", 60);
  TForm1& f = startWithTheAdapterIn();

  Step("read all, the adapter pulled out after five telegrams", 120);
  EXPECT_TRUE(readAllPullingTheAdapter(f));
  // The failed telegram is reported once, naming the adapter that was removed (never the COM
  // port, which the operation does not move to), or the write it refused as it went; then how
  // far read all came. Nothing is said per parameter left unread.
  ASSERT_EQ(prompts->messages.size(), 2u) << messages();
  const std::string& first = prompts->messages.front().text;
  EXPECT_EQ(first.rfind(Texts(268), 0), 0u) << messages();
  EXPECT_TRUE((first.find(Texts(650)) != std::string::npos && first.find(std::string("Serial=") + kAdapterSerial) != std::string::npos) ||
              first.find(Texts(461)) != std::string::npos)
      << messages();
  EXPECT_EQ(first.find(Texts(460)), std::string::npos) << messages();
  EXPECT_EQ(prompts->messages.back().text.rfind(Texts(480), 0), 0u) << messages();

  Step("the program at rest after the failed operation", 60);
  const double cpu0 = CpuSeconds();
  const int64_t t0 = MonoMs();
  PumpUntil([] { return false; }, 2000);
  const double busy = (CpuSeconds() - cpu0) / (static_cast<double>(MonoMs() - t0) / 1000.0);
  EXPECT_LT(busy, 0.5) << "the program keeps a processor busy while it waits for nothing";
  EXPECT_FALSE(session->Link.UsbMode);
  EXPECT_FALSE(usbShown());
  EXPECT_EQ(session->usb, nullptr);
  EXPECT_FALSE(adapterSeen());
  EXPECT_FALSE(session->SerCom.Active());  // the operation let go of the COM port

  Step("a single telegram with the adapter out", 60);
  prompts->messages.clear();
  EXPECT_EQ(read1920(), kComValue);  // the COM port serves the next operation
  EXPECT_TRUE(prompts->messages.empty()) << messages();

  ASSERT_NO_FATAL_FAILURE(plugAndWait());
  Step("a single telegram with the adapter back", 60);
  EXPECT_EQ(read1920(), kUsbValue);
  EXPECT_TRUE(prompts->messages.empty()) << messages();
}

// A COM operation, then a recording over the adapter, which is pulled out while it runs: the
// recording ends with the adapter's message, keeps what it has, and holds no sample of the drive
// at the COM port (the recording's start opened that port too). The chart is drawn.
TEST_F(AdapterInUse, ARecordingOverTheAdapterEndsWithItsPull) {
  Step("starting with the adapter out", 60);
  ASSERT_TRUE(gadget.unplug());
  ASSERT_TRUE(PumpUntil([] { return !AdapterListed(); }, 45000));
  work.copyIn(test::DataFolder() + "/_Messdata.csv");
  TForm1& f = start();
  Step("a single telegram on the COM port", 60);
  EXPECT_EQ(read1920(), kComValue);
  ASSERT_NO_FATAL_FAILURE(plugAndWait());
  prompts->messages.clear();

  Step("recording over the adapter, pulled out after ten samples", 120);
  f.w<QTabWidget>("Aktuell")->setCurrentWidget(f.page("TS_Graf"));
  f.w<QComboBox>("CB_A1")->setCurrentIndex(7);  // 1612 DC link voltage
  f.w<QCheckBox>("CBA1")->click();
  bool pulled = false;
  QTimer tick;
  tick.setInterval(20);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (!pulled && Samples.size() >= 10) pulled = gadget.unplug();
  });
  tick.start();
  f.w<QPushButton>("BB_Mess")->click();
  tick.stop();
  ASSERT_TRUE(pulled);
  std::printf("the messages:%s\n", messages().c_str());
  EXPECT_FALSE(session->Link.MessungAktiv);
  ASSERT_GE(Samples.size(), 10u);
  const double usb = Samples.items().front().Value;
  EXPECT_NE(usb, 0);
  for (const TMessPunkt& p : Samples.items()) EXPECT_EQ(p.Value, usb) << "a sample from the drive at the COM port";
  ASSERT_EQ(prompts->messages.size(), 1u) << messages();
  const std::string& m = prompts->messages[0].text;
  EXPECT_NE(m.find(Texts(650)), std::string::npos) << m;
  EXPECT_NE(m.find(std::string("Serial=") + kAdapterSerial), std::string::npos) << m;
  EXPECT_EQ(m.find(Texts(460)), std::string::npos) << m;
  Step("the chart drawn", 60);
  EXPECT_TRUE(f.chart()->notice().contains(kAdapterSerial)) << f.chart()->notice().toStdString();
  const QPixmap shot = f.grab();  // every widget painted, the chart among them
  EXPECT_FALSE(shot.isNull());
  EXPECT_FALSE(session->Link.UsbMode);
  EXPECT_EQ(read1920(), kComValue);  // the next operation: the COM port, as the label shows
}

// Two adapters: the one in use is named on the USB label, the second named once and not used;
// pulled out during read all, the first ends it with its message, and the change to the second
// is said once before the next operation goes through it.
TEST_F(AdapterInUse, TwoAdaptersTheOneInUseNamedAndNoSilentMove) {
  if (opt.gadget2.empty()) GTEST_SKIP() << "no second adapter in this machine";
  Step("starting with the first adapter in", 60);
  TForm1& f = startWithTheAdapterIn();
  Step("plugging the second adapter in", 60);
  ASSERT_TRUE(gadget.plugSecond());
  ASSERT_TRUE(PumpUntil([this] { return adapterSeen(kSecondSerial); }, 45000)) << "the second adapter is not listed";
  PumpUntil([] { return false; }, 500);
  const std::string tip = f.w<QWidget>("FX_USB")->toolTip().toStdString();
  EXPECT_NE(tip.find(std::string("Serial=") + kAdapterSerial), std::string::npos) << tip;
  ASSERT_EQ(saying(Texts(654)).size(), 1u) << messages();
  EXPECT_NE(saying(Texts(654))[0].find(std::string("Serial=") + kSecondSerial), std::string::npos) << messages();
  prompts->messages.clear();
  Step("a single telegram with both plugged in", 60);
  EXPECT_EQ(read1920(), kUsbValue);

  Step("read all, the first adapter pulled out after five telegrams", 120);
  EXPECT_TRUE(readAllPullingTheAdapter(f));
  ASSERT_GE(prompts->messages.size(), 2u) << messages();
  // The pull may come while a try waits or between two; either way the adapter is named.
  const std::string& first = prompts->messages.front().text;
  EXPECT_TRUE(first.find(Texts(650)) != std::string::npos || first.find(Texts(461)) != std::string::npos) << messages();
  EXPECT_EQ(saying(Texts(655)).size(), 1u) << messages();
  EXPECT_NE(prompts->messages.back().text.find(std::string("Serial=") + kSecondSerial), std::string::npos) << messages();
  Step("the next operation through the second adapter", 60);
  prompts->messages.clear();
  EXPECT_EQ(read1920(), kSecondValue);
  EXPECT_TRUE(prompts->messages.empty()) << messages();
  ASSERT_TRUE(gadget.unplugSecond());
}

// A user whom the rule does not let at the adapter, starting with it plugged in: told once, in
// the window's language, that the group the rule gives it to is missing; the COM port stays in use.
TEST_F(AdapterLocked, SaidOnceAndTheComPortStaysInUse) {
  Step("starting with the adapter in", 60);
  ASSERT_TRUE(gadget.plug());
  ASSERT_TRUE(PumpUntil([] { return AdapterListed().has_value(); }, 45000));
  writeSettings("[GLOBAL]\r\nSprache=0\r\nEinzel=1\r\nMaster=RX745_Standard.RXV\r\n[COM]\r\nPort=7\r\nBaudrate=8\r\n"
                "Timeout=2000\r\n[PORTS]\r\nCOM7=" + comDrive.path() + "\r\n");
  startAsTheProgramDoes();
  ASSERT_TRUE(PumpUntil([this] { return adapterSeen(); }, 30000));
  PumpUntil([this] { return !lockedMessages().empty(); }, 5000);
  ASSERT_EQ(lockedMessages().size(), 1u) << messages();
  const std::string m = lockedMessages()[0];
  ASSERT_NE(Texts(463).find("Zugriffsrechte"), std::string::npos) << Texts(463);  // German, as set
  EXPECT_NE(m.find(AdapterListed()->path), std::string::npos) << m;
  EXPECT_NE(m.find(std::strerror(EACCES)), std::string::npos) << m;
  EXPECT_NE(m.find(Texts(657) + " plugdev"), std::string::npos) << m;
  EXPECT_NE(m.find("sudo adduser " + opt.user + " plugdev"), std::string::npos) << m;
  EXPECT_FALSE(usbShown());
  EXPECT_FALSE(session->Link.UsbMode);

  Step("a single telegram while the adapter is locked", 60);
  EXPECT_EQ(read1920(), kComValue);
  EXPECT_EQ(session->Link.CommStatus, kCommOk);

  ASSERT_NO_FATAL_FAILURE(unplugAndWait());
  Step("plugging the adapter in again", 60);
  ASSERT_TRUE(gadget.plug());
  ASSERT_TRUE(PumpUntil([this] { return adapterSeen(); }, 45000));
  PumpUntil([] { return false; }, 1000);
  EXPECT_EQ(lockedMessages().size(), 1u) << messages();
  EXPECT_FALSE(usbShown());
  Step("a single telegram after the adapter came back", 60);
  EXPECT_EQ(read1920(), kComValue);
  EXPECT_EQ(session->Link.CommStatus, kCommOk);
}

}  // namespace
}  // namespace vesk

int main(int argc, char** argv) {
  using vesk::opt;
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--user") opt.user = v;
    else if (a == "--gadget") opt.gadget = v;
    else if (a == "--udc") opt.udc = v;
    else if (a == "--hidg") opt.hidg = v;
    else if (a == "--drive-sim") opt.driveSim = v;
    else if (a == "--gadget2") opt.gadget2 = v;
    else if (a == "--udc2") opt.udc2 = v;
    else if (a == "--hidg2") opt.hidg2 = v;
    else return std::fprintf(stderr, "usb-guest-checks: unknown option %s\n", argv[i]), 2;
  }
  if (::geteuid() != 0 || opt.user.empty() || opt.gadget.empty() || opt.udc.empty() || opt.hidg.empty() ||
      opt.driveSim.empty()) {
    std::printf("SKIPPED: these checks run as root inside the test machine (tests/usb_vm/run_vm.sh)\n");
    return 77;
  }
  const passwd* pw = ::getpwnam(opt.user.c_str());
  if (!pw) return std::fprintf(stderr, "usb-guest-checks: no user %s\n", opt.user.c_str()), 2;
  const uid_t uid = pw->pw_uid;
  const gid_t gid = pw->pw_gid;

  std::thread(vesk::Watchdog).detach();
  // As root: the gadget's switch, then the adapter's simulator (the switch holds none of its
  // pipes, so it ends when this program lets go of it).
  if (!vesk::gadget.start()) return std::perror("usb-guest-checks: gadget helper"), 1;
  const std::string master = vesk::test::DataFolder() + "/RX745_Standard.RXV";
  if (!vesk::usbDrive.start(opt.driveSim, {"--hidg", opt.hidg, "--master", master, "--set",
                                           "1920=" + std::to_string(vesk::kUsbValue), "--set",
                                           "302=" + std::to_string(vesk::kUsbValue302), "--set",
                                           "1612=" + std::to_string(vesk::kUsbVoltage)}))
    return std::fprintf(stderr, "usb-guest-checks: the adapter's simulator did not start\n"), 1;
  if (!opt.hidg2.empty() &&
      !vesk::secondDrive.start(opt.driveSim, {"--hidg", opt.hidg2, "--master", master, "--set",
                                              "1920=" + std::to_string(vesk::kSecondValue)}))
    return std::fprintf(stderr, "usb-guest-checks: the second adapter's simulator did not start\n"), 1;

  // From here on as the user.
  const std::string home = "/tmp/home-" + opt.user;
  ::mkdir(home.c_str(), 0700);
  if (::chown(home.c_str(), uid, gid) != 0 || ::initgroups(opt.user.c_str(), gid) != 0 || ::setgid(gid) != 0 ||
      ::setuid(uid) != 0)
    return std::perror("usb-guest-checks: becoming the user"), 1;
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("USER", opt.user.c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
  std::printf("running as %s (uid %u), groups:", opt.user.c_str(), ::getuid());
  gid_t groups[64];
  const int n = ::getgroups(64, groups);
  for (int i = 0; i < n; ++i) std::printf(" %s", ::getgrgid(groups[i]) ? ::getgrgid(groups[i])->gr_name : "?");
  std::printf("\n");

  vesk::xvfb::Server server;
  std::string error;
  vesk::Step("starting Xvfb", 60);
  if (!server.start(&error)) return std::fprintf(stderr, "usb-guest-checks: %s\n", error.c_str()), 1;
  ::setenv("DISPLAY", server.display().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  QApplication app(argc, argv);
  if (QGuiApplication::platformName() != "xcb")
    return std::fprintf(stderr, "usb-guest-checks: on the %s platform, not xcb\n", qPrintable(QGuiApplication::platformName())), 1;
  const int status = RUN_ALL_TESTS();
  vesk::stepDeadline = 0;
  return status;
}
