// The window manager's close under the real xcb platform. Qt counts the WM_DELETE_WINDOW message
// as user input, so a wait that pumped without user input would hold it back until the operation
// ended; only a real X server shows this. The program starts its own Xvfb (skipped without one)
// and sends the message as a window manager does.
#include <QApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fixtures/app_fixture.h"
#include "fixtures/sim_link.h"
#include "fixtures/test_state.h"
#include "model/language.h"
#include "xvfb.h"

namespace vesk {
namespace {

bool haveX = false;

// WM_PROTOCOLS / WM_DELETE_WINDOW to WINDOW, over a connection of its own, as a window manager
// sends it when the user clicks the title bar's close box.
void SendWmDelete(uint32_t window) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const auto atom = [c](const char* name) {
    const auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{0};
    std::free(r);
    return a;
  };
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = window;
  ev.type = atom("WM_PROTOCOLS");
  ev.data.data32[0] = atom("WM_DELETE_WINDOW");
  ev.data.data32[1] = XCB_CURRENT_TIME;
  // Checked: the round trip makes sure the server has passed it on before this connection ends.
  const auto cookie = xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
  std::free(xcb_request_check(c, cookie));
  xcb_disconnect(c);
}

// A left click at the screen point AT, made by the X server's test extension: the pointer moves
// there and the button goes down and up, as the user's mouse would do it.
void FakeClick(QPoint at) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, static_cast<int16_t>(at.x()),
                      static_cast<int16_t>(at.y()), 0);
  xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // the server has done it
  xcb_disconnect(c);
}

class XcbCloseTest : public test::AppFixture {
 protected:
  // The program on the simulator in-process, on the real clock: the X server takes its time.
  TForm1& begin() {
    work.copyIn(test::DataFolder() + "/RX745_Standard.RXV");
    writeSettings("[GLOBAL]\r\nSprache=1\r\nMaster=RX745_Standard.RXV\r\n");
    TForm1& f = start();
    prompts->messages.clear();
    drive = std::make_unique<sim::DriveSim>(sim::DriveModel::Standard, work.file("RX745_Standard.RXV"));
    drive->setTimeSource([this] { return elapsedMs(); });
    link = std::make_unique<test::SimLink>(*drive, *session, clock);
    return f;
  }
  void TearDown() override {
    link.reset();
    AppFixture::TearDown();
  }
  int64_t elapsedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - wall0_).count();
  }

  std::unique_ptr<sim::DriveSim> drive;
  std::unique_ptr<test::SimLink> link;

 private:
  std::chrono::steady_clock::time_point wall0_ = std::chrono::steady_clock::now();
};

// Read all waits for the drive's enable input to go off (up to a minute); the close box ends it
// within about a second and the window closes with the save question.
TEST_F(XcbCloseTest, TheCloseBoxEndsReadAllAtOnce) {
  if (!haveX) GTEST_SKIP() << "no Xvfb: the xcb platform cannot be tried here";
  TForm1& f = begin();
  drive->setEnable(true);
  ParamSet.ParamSetModified = true;
  prompts->answers = {mrNo, mrNo};
  int telegrams = 0;
  int64_t sentAt = -1;
  const auto bars = session->view.telegramDone;
  session->view.telegramDone = [&] {
    if (bars) bars();
    if (++telegrams == 8) {
      SendWmDelete(static_cast<uint32_t>(f.winId()));
      sentAt = elapsedMs();
    }
    if (sentAt >= 0 && elapsedMs() - sentAt > 5000) drive->setEnable(false);  // not let in: give up the wait
    QThread::msleep(2);  // a drive takes its time to answer
  };
  f.BB_ReadallClick();
  const int64_t endedAt = elapsedMs();
  for (int k = 0; k < 5 && !isClosed(); ++k) QCoreApplication::processEvents();

  ASSERT_GE(sentAt, 0);
  EXPECT_LT(endedAt - sentAt, 1500) << "the close was held back until the wait ended";
  EXPECT_TRUE(isClosed());
  EXPECT_EQ(drive->value(1989), 0);  // the drive's transfer released
  ASSERT_FALSE(prompts->messages.empty());
  EXPECT_EQ(prompts->messages.back().text, Texts(187));
}


// With the DCP query running, the user changes pages with the tabs and comes back to stop it:
// each click takes effect within a second.
TEST_F(XcbCloseTest, TabAndStopClicksReachARunningDcpQuery) {
  if (!haveX) GTEST_SKIP() << "no Xvfb: the xcb platform cannot be tried here";
  TForm1& f = begin();
  // Each answer takes a while, as on a slow line: the clicks come while a try waits.
  drive->addFault({.kind = sim::FaultKind::Late, .times = 0, .delayMs = 25});
  auto* tabs = f.w<QTabWidget>("Aktuell");
  auto* stop = f.w<QPushButton>("B_DCP_Abfrage");
  const auto tabPoint = [tabs](const char* page) {
    return tabs->tabBar()->mapToGlobal(tabs->tabBar()->tabRect(tabs->indexOf(tabs->findChild<QWidget*>(page))).center());
  };
  tabs->setCurrentWidget(f.page("TS_DCP"));
  for (int k = 0; k < 5; ++k) QCoreApplication::processEvents();
  enum Step { ToOtherPage, Back, Stop, Done } step = ToOtherPage;
  int64_t clickedAt = -1;
  std::vector<int64_t> took;
  int telegrams = 0;
  const auto bars = session->view.telegramDone;
  session->view.telegramDone = [&] {
    if (bars) bars();
    ++telegrams;
    const int64_t now = elapsedMs();
    if (clickedAt >= 0) {
      const bool done = (step == ToOtherPage && tabs->currentWidget() == f.page("TS_Para")) ||
                        (step == Back && tabs->currentWidget() == f.page("TS_DCP"));
      if (done) {
        took.push_back(now - clickedAt);
        step = static_cast<Step>(step + 1);
        clickedAt = -1;
      } else if (now - clickedAt > 5000) {
        session->Link.DcpPolling = false;  // the click never came: end the test
      }
    }
    if (clickedAt < 0 && telegrams > 5 && step != Done) {
      clickedAt = now;
      FakeClick(step == ToOtherPage ? tabPoint("TS_Para") : step == Back ? tabPoint("TS_DCP") : stop->mapToGlobal(stop->rect().center()));
      if (step == Stop) step = Done;
    }
  };
  f.B_DCP_AbfrageClick();
  const int64_t stopTook = elapsedMs() - clickedAt;

  ASSERT_EQ(took.size(), 2u) << "a tab click did not come through";
  EXPECT_LT(took[0], 1000);
  EXPECT_LT(took[1], 1000);
  EXPECT_EQ(step, Done);
  EXPECT_LT(stopTook, 1000);
  EXPECT_FALSE(session->Link.DcpPolling);
  EXPECT_EQ(stop->text(), QString::fromStdString(Texts(41)));
}

}  // namespace
}  // namespace vesk

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  vesk::xvfb::Server server;
  vesk::haveX = server.start();
  if (vesk::haveX) {
    qputenv("DISPLAY", QByteArray::fromStdString(server.display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
  } else {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  vesk::test::InstallStartUpStateGuard();
  return RUN_ALL_TESTS();
}
