// Which HID device the exchange uses as the drive maker's adapter, over a backend of the test's
// own: the maker's manufacturer text (case aside), the last listed that opens, and the one that
// could not be opened with the system's reason.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "drive/adapter.h"
#include "drive/drive_session.h"
#include "link/clock.h"
#include "link/exchange.h"
#include "model/global.h"

namespace vesk {
namespace {

class FakePort : public HidPort {
 public:
  explicit FakePort(std::string path) : path_(std::move(path)) {}
  int outputReportLength() const override { return 65; }
  bool writeReport(const uint8_t*, int) override { return true; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Devices by path; those in LOCKED cannot be opened, each with its own reason.
class FakeHid : public HidBackend {
 public:
  std::vector<HidDeviceInfo> devices;
  std::set<std::string> locked;
  std::vector<std::string> opened;  // every open tried, in order
  std::vector<HidDeviceInfo> enumerate() override { return devices; }
  std::unique_ptr<HidPort> open(const HidDeviceInfo& info) override {
    opened.push_back(info.path);
    if (locked.count(info.path)) {
      error_ = "no access to " + info.path;
      return nullptr;
    }
    error_.clear();
    return std::make_unique<FakePort>(info.path);
  }
  std::string openError() const override { return error_; }

 private:
  std::string error_;
};

HidDeviceInfo device(const std::string& path, const std::string& manufacturer) {
  HidDeviceInfo d;
  d.path = path;
  d.manufacturer = manufacturer;
  d.product = "P " + path;
  return d;
}

TEST(AdapterChoiceTest, TheLastOfTheMakersThatOpensIsUsed) {
  const struct {
    const char* name;
    std::vector<HidDeviceInfo> devices;
    std::set<std::string> locked;
    const char* used;     // empty: none
    const char* refused;  // empty: none
    std::vector<std::string> opened;
  } cases[] = {
      {"none", {}, {}, "", "", {}},
      {"not ours", {device("a", "Some Keyboard"), device("b", "ORVANTA")}, {}, "", "", {}},
      {"ours in any case", {device("a", "orvanta drives")}, {}, "a", "", {"a"}},
      {"a trailing blank is another maker", {device("a", "ORVANTA DRIVES ")}, {}, "", "", {}},
      {"the last of several", {device("a", "ORVANTA DRIVES"), device("b", "Mouse"), device("c", "Orvanta Drives")},
       {}, "c", "", {"c"}},
      {"the last locked: the one before",
       {device("a", "ORVANTA DRIVES"), device("b", "ORVANTA DRIVES"), device("c", "ORVANTA DRIVES")},
       {"c"}, "b", "c", {"c", "b"}},
      {"all locked: the last named",
       {device("a", "ORVANTA DRIVES"), device("b", "ORVANTA DRIVES"), device("c", "Mouse")},
       {"a", "b", "c"}, "", "b", {"b", "a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHid hid;
    hid.devices = c.devices;
    hid.locked = c.locked;
    const AdapterChoice choice = ChooseAdapter(hid);
    ASSERT_EQ(choice.devices.size(), c.devices.size());
    for (size_t k = 0; k < c.devices.size(); ++k) EXPECT_EQ(choice.devices[k].path, c.devices[k].path);
    EXPECT_EQ(hid.opened, c.opened);
    const auto* used = static_cast<const FakePort*>(choice.adapter.get());
    EXPECT_EQ(used ? used->path() : std::string(), c.used);
    EXPECT_EQ(choice.refused ? choice.refused->path : std::string(), c.refused);
    EXPECT_EQ(choice.reason, *c.refused ? "no access to " + std::string(c.refused) : std::string());
  }
}

// The adapter in use stays while it is listed, whatever else comes: nothing is opened, and the
// maker's other devices are listed as waiting. Once it is gone, the choice is made anew.
TEST(AdapterChoiceTest, TheAdapterInUseStaysWhileItIsListed) {
  FakeHid hid;
  hid.devices = {device("a", "ORVANTA DRIVES"), device("k", "Keyboard"), device("b", "Orvanta Drives")};
  AdapterChoice kept = ChooseAdapter(hid, "a");
  EXPECT_TRUE(kept.kept);
  EXPECT_EQ(kept.adapter, nullptr);
  EXPECT_TRUE(hid.opened.empty());
  ASSERT_TRUE(kept.chosen);
  EXPECT_EQ(kept.chosen->path, "a");
  ASSERT_EQ(kept.others.size(), 1u);
  EXPECT_EQ(kept.others[0].path, "b");

  hid.devices.erase(hid.devices.begin());  // "a" pulled out
  AdapterChoice next = ChooseAdapter(hid, "a");
  EXPECT_FALSE(next.kept);
  ASSERT_NE(next.adapter, nullptr);
  EXPECT_EQ(next.chosen->path, "b");
  EXPECT_TRUE(next.others.empty());
  EXPECT_EQ(hid.opened, std::vector<std::string>{"b"});
}

TEST(AdapterChoiceTest, TheAdapterInUseCarriesTheExchange) {
  DriveView view;
  TCOMManager ports;  // no port is present
  DriveSession session(SystemClock(), view, ports);
  FakePort port("a");
  session.UseAdapter(&port);
  EXPECT_TRUE(session.Link.UsbMode);
  EXPECT_EQ(session.usb, &port);
  session.UseAdapter(nullptr);
  EXPECT_FALSE(session.Link.UsbMode);
  EXPECT_EQ(session.usb, nullptr);
}

// The outermost operation is bound to the line in use when it opens it: the adapter while one is
// in use, else the COM port.
TEST(AdapterChoiceTest, AnOperationOpensOnTheLineInUse) {
  for (const bool adapter : {true, false}) {
    SCOPED_TRACE(adapter);
    DriveView view;
    TCOMManager ports;  // no port is present
    DriveSession session(SystemClock(), view, ports);
    FakePort port("a");
    if (adapter) session.UseAdapter(&port, "G1");
    DriveOperation op(session);
    session.OpenSerialPort();
    const RunningOperation::Line& line = session.operation.line;
    EXPECT_TRUE(line.bound);
    EXPECT_EQ(line.usb, adapter);
    EXPECT_EQ(line.name, adapter ? "G1" : "");
    EXPECT_EQ(session.LineOfTry(), adapter ? TryLine::Usb : TryLine::Com);
  }
}

}  // namespace
}  // namespace vesk
