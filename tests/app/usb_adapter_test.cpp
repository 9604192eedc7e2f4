// The drive maker's USB adapter from the window: plugging and pulling it, the single-telegram
// page through it with the simulator behind, and the answers it spoils.
#include <QComboBox>
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

#include "fixtures/app_fixture.h"
#include "fixtures/sim_link.h"
#include "app/windows.h"
#include "model/language.h"
#include "platform/widgets.h"

namespace vesk {
namespace {

using sim::DriveModel;
using sim::DriveSim;
using sim::FaultKind;
using sim::UsbFault;

constexpr uint8_t kUntouched = 0xA5;

class UsbAdapterTest : public test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    const std::string master = work.copyIn(test::DataFolder() + "/RX745_Standard.RXV");
    writeSettings("[GLOBAL]\r\nSprache=1\r\nMaster=RX745_Standard.RXV\r\n");
    start();
    QCoreApplication::processEvents();  // the first device change, once the loop runs
    prompts->messages.clear();
    comDrive = std::make_unique<DriveSim>(DriveModel::Standard, master);
    usbDrive = std::make_unique<DriveSim>(DriveModel::Standard, master);
    comDrive->setValue(1920, 0, 555);
    usbDrive->setValue(1920, 0, 1234);
    link = std::make_unique<test::SimLink>(*comDrive, *session, clock);
    view.sleep = [this](int ms) { comDrive->advanceMs(ms); };
  }
  void TearDown() override {
    link.reset();
    AppFixture::TearDown();
  }

  // One telegram from the single-telegram page: ITEM 0 reads, 1 writes without storing.
  // RecvBuf is marked first, to see what the answer leaves of it.
  void send(int item, int number, int value = 0) {
    TForm1& f = *Windows.Form1;
    f.w<QComboBox>("CB_PKW")->setCurrentIndex(item);
    f.w<TNumIO>("NIO_Para")->setValue(number);
    f.w<TNumIO>("NIO_Index")->setValue(0);
    f.w<TNumIO>("NIO_Wert")->setValue(value);
    session->Link.RecvBuf.fill(kUntouched);
    f.BB_SendClick();
  }
  double shownValue() const { return Windows.Form1->w<TNumIO>("NIO_WE")->value(); }
  bool answerShown() const { return !Windows.Form1->w<QWidget>("GB_Empfang")->isHidden(); }
  bool usbShown() const { return Windows.Form1->w<QWidget>("FX_USB")->isEnabled(); }
  bool untouchedFrom(size_t first) const {
    return std::all_of(session->Link.RecvBuf.begin() + static_cast<std::ptrdiff_t>(first), session->Link.RecvBuf.end(),
                       [](uint8_t b) { return b == kUntouched; });
  }

  std::unique_ptr<DriveSim> comDrive, usbDrive;
  std::unique_ptr<test::SimLink> link;
};

TEST_F(UsbAdapterTest, TheAdapterCarriesTheTelegramsWhilePluggedIn) {
  TForm1& f = *Windows.Form1;
  EXPECT_FALSE(usbShown());
  sim::SimUsbAdapter& adapter = hid.plug(*usbDrive, "ORVANTA DRIVES", "A17");
  EXPECT_TRUE(session->Link.UsbMode);
  EXPECT_TRUE(usbShown());
  EXPECT_EQ(f.DevListBox, std::vector<std::string>{"USB Adapter (Serial=A17)"});

  send(0, 1920);
  ASSERT_TRUE(answerShown()) << session->Link.CommStatus;
  EXPECT_EQ(shownValue(), 1234);
  EXPECT_EQ(adapter.lastLength, 65);
  EXPECT_TRUE(untouchedFrom(16));  // only the answer's 16 bytes, not the report's padding
  send(1, 302, 777);
  EXPECT_TRUE(answerShown());
  EXPECT_EQ(usbDrive->value(302), 777);
  EXPECT_EQ(adapter.writes, 2);
  EXPECT_TRUE(comDrive->requests().empty());

  hid.unplug(adapter);
  EXPECT_FALSE(session->Link.UsbMode);
  EXPECT_FALSE(usbShown());
  EXPECT_EQ(session->usb, nullptr);
  send(0, 1920);  // the next operation goes to the COM port again
  EXPECT_EQ(shownValue(), 555);
  EXPECT_EQ(comDrive->requests().size(), 1u);
  EXPECT_EQ(adapter.writes, 2);
  EXPECT_TRUE(prompts->messages.empty());
}

TEST_F(UsbAdapterTest, TheAdapterIsKnownByItsManufacturerText) {
  const struct { const char* manufacturer; bool adapter; } cases[] = {
      {"ORVANTA DRIVES", true},
      {"Orvanta Drives", true},
      {"orvanta drives", true},
      {"ORVANTA DRIVES ", false},
      {"ORVANTA", false},
  };
  for (const auto& c : cases) {
    sim::SimUsbAdapter& adapter = hid.plug(*usbDrive, c.manufacturer);
    EXPECT_EQ(session->Link.UsbMode, c.adapter) << c.manufacturer;
    EXPECT_EQ(usbShown(), c.adapter) << c.manufacturer;
    EXPECT_EQ(adapter.isOpen(), c.adapter) << c.manufacturer;
    hid.unplug(adapter);
  }
}

// Our adapter without access rights: said once, with the reason and the way to mend it; the
// COM port stays in use, and an adapter that can be opened is taken as ever.
TEST_F(UsbAdapterTest, AnAdapterThatCannotBeOpenedIsReportedOnce) {
  sim::SimUsbAdapter& locked = hid.plug(*usbDrive, "Orvanta Drives", "A1", false);
  EXPECT_FALSE(session->Link.UsbMode);
  EXPECT_FALSE(usbShown());
  ASSERT_EQ(prompts->messages.size(), 1u);
  const std::string& m = prompts->messages[0].text;
  EXPECT_EQ(m.rfind(Texts(463) + "\r", 0), 0u) << m;
  EXPECT_NE(m.find(locked.info.path), std::string::npos) << m;
  EXPECT_NE(m.find(std::strerror(EACCES)), std::string::npos) << m;
  EXPECT_EQ(prompts->messages[0].type, mtWarning);
  hid.unplug(locked);
  hid.plug(*usbDrive, "ORVANTA DRIVES", "A2", false);  // again: no second message this run
  EXPECT_EQ(prompts->messages.size(), 1u);
  hid.plug(*usbDrive, "Some Keyboard", "", false);  // not ours: never reported
  EXPECT_EQ(prompts->messages.size(), 1u);
  sim::SimUsbAdapter& open = hid.plug(*usbDrive);
  EXPECT_TRUE(session->Link.UsbMode);
  EXPECT_TRUE(open.isOpen());
  send(0, 1920);
  EXPECT_EQ(shownValue(), 1234);  // the adapter that could be opened answered
}

TEST_F(UsbAdapterTest, SpoiltAnswersAndAFailedWriteFailTheExchange) {
  sim::SimUsbAdapter& adapter = hid.plug(*usbDrive);
  const std::string broken = Texts(268) + "\r" + Texts(255);
  const struct {
    const char* what;
    std::optional<UsbFault> fault;
    bool longLge;
    int32_t status;
    std::string message;
  } cases[] = {
      {"report shorter than its LGE", UsbFault::ShortReport, false, kCommBcc, broken},
      {"answer longer than its LGE", UsbFault::LongAnswer, false, kCommBcc, broken},
      {"report without an answer", UsbFault::Malformed, false, kCommBcc, broken},
      {"LGE above 99", std::nullopt, true, kCommBcc, broken},
      {"failed write", UsbFault::WriteFails, false, kCommUsbWrite, Texts(268) + "\r" + Texts(461)},
  };
  for (const auto& c : cases) {
    adapter.fault = c.fault;
    usbDrive->clearFaults();
    if (c.longLge) usbDrive->addFault({.kind = FaultKind::LongLge, .times = 0, .lge = 150});
    prompts->messages.clear();
    send(0, 1920);
    EXPECT_EQ(session->Link.CommStatus, c.status) << c.what;
    EXPECT_TRUE(session->Link.BusyFlag) << c.what;
    EXPECT_FALSE(answerShown()) << c.what;
    ASSERT_EQ(prompts->messages.size(), 1u) << c.what;
    EXPECT_EQ(prompts->messages[0].text, c.message) << c.what;
    EXPECT_TRUE(untouchedFrom(18)) << c.what;  // nothing beyond the longest answer kept
    EXPECT_TRUE(session->Link.UsbMode) << c.what;       // and nothing behind the buffer
  }
  EXPECT_TRUE(comDrive->requests().empty());
}

// With two adapters plugged in, the one in use stays in use and is named on the USB label; the
// second is named once and not opened. Pulled out during an operation, the first ends it with
// its own message, never moving it to the second; the second carries the next operation, which
// is said once, and an answer the first still had on its way never reaches it.
TEST_F(UsbAdapterTest, ASecondAdapterIsNamedAndWaitsUntilTheFirstIsGone) {
  TForm1& f = *Windows.Form1;
  DriveSim secondDrive(DriveModel::Standard, work.file("RX745_Standard.RXV"));
  secondDrive.setValue(1920, 0, 4321);
  sim::SimUsbAdapter& first = hid.plug(*usbDrive, "ORVANTA DRIVES", "1");
  sim::SimUsbAdapter& second = hid.plug(secondDrive, "ORVANTA DRIVES", "2");
  EXPECT_TRUE(first.isOpen());
  EXPECT_FALSE(second.isOpen());
  const QString tip = f.w<QWidget>("FX_USB")->toolTip();
  EXPECT_TRUE(tip.contains(QString::fromStdString(Texts(653))) && tip.contains("Serial=1")) << tip.toStdString();
  EXPECT_FALSE(tip.contains("Serial=2")) << tip.toStdString();
  ASSERT_EQ(prompts->messages.size(), 1u);
  const std::string& named = prompts->messages[0].text;
  EXPECT_EQ(named.rfind(Texts(654) + "\r", 0), 0u) << named;
  EXPECT_LT(named.find("Serial=2"), named.find("Serial=1")) << named;  // the second, then the one in use
  hid.plug(*usbDrive, "Some Keyboard", "", false);  // another device comes: nothing said again
  EXPECT_EQ(prompts->messages.size(), 1u);
  EXPECT_TRUE(first.isOpen());
  send(0, 1920);
  EXPECT_EQ(shownValue(), 1234);
  prompts->messages.clear();

  // Read all over the first; it is pulled out after its third telegram, with an answer of its
  // own still on the way.
  int telegrams = 0;
  const auto bars = session->view.telegramDone;
  session->view.telegramDone = [&] {
    if (bars) bars();
    if (++telegrams != 3) return;
    first.sendReport(sim::UsbInputReport(sim::EncodeValueAnswer(1, sim::kAnswerValueRead, 1920, 0, 99), 1));
    hid.unplug(first);
  };
  f.BB_ReadallClick();
  session->view.telegramDone = bars;
  EXPECT_GE(telegrams, 3);  // the ones after went nowhere:
  EXPECT_TRUE(secondDrive.requests().empty());
  EXPECT_TRUE(comDrive->requests().empty());
  std::vector<std::string> texts;
  for (const auto& m : prompts->messages) texts.push_back(m.text);
  ASSERT_GE(texts.size(), 2u) << ::testing::PrintToString(texts);
  EXPECT_EQ(texts.front().rfind(Texts(268) + "\r" + Texts(650) + "\r", 0), 0u) << texts.front();
  EXPECT_NE(texts.front().find("Serial=1"), std::string::npos) << texts.front();
  // The change to the second adapter is said once, after the operation.
  EXPECT_EQ(texts.back().rfind(Texts(655) + "\r", 0), 0u) << texts.back();
  EXPECT_NE(texts.back().find("Serial=2"), std::string::npos) << texts.back();
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.find(Texts(655)) != std::string::npos; }), 1);
  EXPECT_TRUE(second.isOpen());
  EXPECT_TRUE(f.w<QWidget>("FX_USB")->toolTip().contains("Serial=2"));

  prompts->messages.clear();
  send(0, 1920);
  EXPECT_EQ(shownValue(), 4321);
  EXPECT_EQ(first.writes, 4);  // the single telegram and read all's three
  EXPECT_TRUE(prompts->messages.empty()) << prompts->messages[0].text;
}

// Plugged in while an operation runs on the COM port: the operation ends there, on the drive it
// began with; the adapter carries the next one.
TEST_F(UsbAdapterTest, AnAdapterPluggedInDuringAnOperationWaitsForTheNext) {
  TForm1& f = *Windows.Form1;
  comDrive->setValue(1920, 0, 1234);  // a speed limit the set's other speeds fit under
  usbDrive->setValue(302, 0, 222);
  int telegrams = 0;
  sim::SimUsbAdapter* adapter = nullptr;
  const auto bars = session->view.telegramDone;
  session->view.telegramDone = [&] {
    if (bars) bars();
    if (++telegrams == 3) adapter = &hid.plug(*usbDrive, "ORVANTA DRIVES", "A17");
  };
  f.BB_ReadallClick();
  session->view.telegramDone = bars;
  ASSERT_NE(adapter, nullptr);
  EXPECT_TRUE(session->Link.UsbMode);
  EXPECT_EQ(adapter->writes, 0);
  EXPECT_EQ(comDrive->requests().size(), static_cast<size_t>(telegrams));
  EXPECT_TRUE(prompts->messages.empty()) << prompts->messages[0].text;
  send(0, 302);
  EXPECT_EQ(shownValue(), 222);
  EXPECT_EQ(adapter->writes, 1);
}

// Pulled out in the middle of write all: no question on a line that is gone, no try on the COM
// port; one message names the adapter and what the drive is left with.
TEST_F(UsbAdapterTest, AnAdapterPulledInWriteAllEndsItWithOneMessage) {
  TForm1& f = *Windows.Form1;
  sim::SimUsbAdapter& adapter = hid.plug(*usbDrive, "ORVANTA DRIVES", "A17");
  int telegrams = 0;
  const auto bars = session->view.telegramDone;
  session->view.telegramDone = [&] {
    if (bars) bars();
    if (++telegrams == 12) hid.unplug(adapter);  // in the walk over the values
  };
  f.BB_WriteallClick();
  session->view.telegramDone = bars;
  ASSERT_GE(telegrams, 12);
  EXPECT_TRUE(comDrive->requests().empty());
  std::string all;
  for (const auto& shown : prompts->messages) all += "\n" + shown.text;
  ASSERT_EQ(prompts->messages.size(), 1u) << all;
  const std::string& m = prompts->messages[0].text;
  for (int text : {650, 651, 652}) EXPECT_NE(m.find(Texts(text)), std::string::npos) << text << ": " << m;
  EXPECT_NE(m.find("Serial=A17"), std::string::npos) << m;
  EXPECT_EQ(usbDrive->value(1989), 256);  // as the message says: the release could not reach it
}

// An adapter the user may not open, plugged in before the program starts: reported once start-up
// has loaded the window's language, with the remedy its node tells of.
class AdapterAtStartTest : public test::AppFixture {};

TEST_F(AdapterAtStartTest, ALockedAdapterIsReportedInTheWindowsLanguageWithItsRemedy) {
  const std::string master = work.copyIn(test::DataFolder() + "/RX745_Standard.RXV");
  DriveSim drive(DriveModel::Standard, master);
  const struct {
    const char* name;
    HidAccess access;
    int remedy;  // 0: none known
    std::string command;
  } cases[] = {
      {"not in the group", {HidAccess::NotInGroup, "plugdev", "visitor"}, 657, "sudo adduser visitor plugdev"},
      {"no rule", {HidAccess::RuleMissing, "", ""}, 656, "/etc/udev/rules.d/"},
      {"not known", {}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeSettings("[GLOBAL]\r\nSprache=0\r\nMaster=RX745_Standard.RXV\r\n");
    sim::SimUsbAdapter& locked = hid.plug(drive, "ORVANTA DRIVES", "A17", false);
    locked.access = c.access;
    // As the program starts: the window shown, its first activation queued after the device
    // check its creation queued.
    session = std::make_unique<DriveSession>(clock, view, ports);  // the program's own, as it makes it
    session->hid = &hid;
    CreateWindows(*session, {"prog"});
    Windows.Form1->show();
    QTimer::singleShot(0, Windows.Form1, [] { Windows.Form1->FormActivate(); });
    for (int k = 0; k < 5; ++k) QCoreApplication::processEvents();
    std::vector<std::string> locks;
    for (const auto& m : prompts->messages)
      if (m.text.find("A17") != std::string::npos) locks.push_back(m.text);
    ASSERT_EQ(locks.size(), 1u);
    const std::string& m = locks[0];
    ASSERT_NE(Texts(463).find("Zugriffsrechte"), std::string::npos);  // German, as the settings say
    EXPECT_EQ(m.rfind(Texts(463) + "\r", 0), 0u) << m;
    EXPECT_NE(m.find(locked.info.path), std::string::npos) << m;
    if (c.remedy) {
      EXPECT_NE(m.find(Texts(c.remedy)), std::string::npos) << m;
      EXPECT_NE(m.find(c.command), std::string::npos) << m;
    } else {
      EXPECT_EQ(m.find("sudo"), std::string::npos) << m;
    }
    if (c.access.kind == HidAccess::NotInGroup) {
      EXPECT_NE(m.find(Texts(658)), std::string::npos) << m;
    }
    hid.unplug(locked);
    finish();
    prompts->messages.clear();
  }
}

}  // namespace
}  // namespace vesk
