// SIGTERM, SIGINT or SIGHUP while an operation runs: the program, in a process of its own on the simulator's
// pseudo-terminal, ends the operation as a cancel (the drive's transfer released), closes and
// unlocks the port and ends the usual way, settings written.
#include <QApplication>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include "drive/drive_session.h"
#include "drive/reset.h"
#include "app/main_window.h"
#include "app/windows.h"
#include "drive_sim.h"
#include "fixtures/normal_user.h"
#include "fixtures/scripted_prompts.h"
#include "fixtures/temp_dir.h"
#include "link/com_manager.h"
#include "link/exchange.h"
#include "model/global.h"
#include "platform/hid_backend.h"
#include "pty_server.h"
#include "sim_hid.h"

namespace vesk {
namespace {

constexpr const char* kChildSwitch = "VESK_END_SIGNAL_CHILD";

// The program's side, run by the test below in a child process of this test program: the
// windows started as the program starts them, with its signal watcher, and read all begun.
TEST(EndSignalChild, RunsReadAllUntilASignalEndsIt) {
  if (qgetenv(kChildSwitch).isEmpty()) GTEST_SKIP() << "runs only as the child of EndSignal tests";
  ResetProgram();
  test::ScriptedPrompts prompts;  // nobody answers: a question would be answered like Enter
  sim::SimHidBus hid;             // no USB adapter of the machine takes the link
  // The program's own session: the system's clock, its own serial component on the machine's
  // registry.
  SteadyClock clock;
  DriveView view;
  TCOMManager ports = MachineCOMManager();
  DriveSession session(clock, view, ports);
  session.hid = &hid;
  CreateWindows(session, {"prog"});
  WatchEndSignals(qApp);
  Windows.Form1->show();
  Windows.Form1->FormActivate();
  QTimer::singleShot(0, Windows.Form1, [] { Windows.Form1->BB_ReadallClick(); });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(session.SerCom.Active());
  DestroyWindows();
}

// Runs the program's side in a child process, sends SIGNALNUMBER once read all has taken the
// drive's transfer state, and checks how the program ended.
void EndDuringReadAll(int signalNumber) {
  test::TempDir work, config, state;
  const std::string master = test::DataFolder() + "/RX745_Standard.RXV";
  work.copyIn(test::DataFolder() + "/Sprachen.LNG");
  work.copyIn(master);
  sim::DriveSim drive(sim::DriveModel::Standard, master);
  // Each answer takes a while, so the signal comes in the middle of the walk.
  drive.addFault({.kind = sim::FaultKind::Late, .times = 0, .delayMs = 20});
  sim::PtyDriveThread line(drive);
  std::string error;
  ASSERT_TRUE(line.start(error)) << error;
  ::chmod(line.path().c_str(), 0666);  // the normal user below may open it, as a dialout member could
  const std::string settings = config.path() + "/orvanta-kembarune/Vesk.INI";
  std::filesystem::create_directories(config.path() + "/orvanta-kembarune");
  test::TempDir::writeFile(settings, "[GLOBAL]\r\nSprache=1\r\nMaster=RX745_Standard.RXV\r\n[COM]\r\nPort=7\r\n"
                                     "Baudrate=8\r\nTimeout=1000\r\n[PORTS]\r\nCOM7=" + line.path() + "\r\n");

  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kChildSwitch, "1");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.path()));
  env.insert("XDG_STATE_HOME", QString::fromStdString(state.path()));
  program.setProcessEnvironment(env);
  program.setWorkingDirectory(QString::fromStdString(work.path()));
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  // The program runs as a technician runs it, not as root: a lock root leaves behind would
  // not stop root's next start, but it stops a normal user's.
  if (::geteuid() == 0) {
    if (const passwd* nobody = ::getpwnam("nobody")) {
      const uid_t uid = nobody->pw_uid;
      const gid_t gid = nobody->pw_gid;
      for (const test::TempDir* d : {&work, &config, &state}) {
        ::chown(d->path().c_str(), uid, gid);
        for (const auto& e : std::filesystem::recursive_directory_iterator(d->path()))
          ::lchown(e.path().c_str(), uid, gid);
      }
      program.setChildProcessModifier([uid, gid] {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0) ::_exit(100);
      });
    } else {
      std::printf("[ SKIPPED PART ] the program runs as root: there is no user nobody\n");
    }
  }
  program.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=EndSignalChild.*"});
  ASSERT_TRUE(program.waitForStarted(10000));

  // The transfer state (1989 = 256) taken, and the walk under way: now the signal.
  const auto taken = [&] {
    return line.with([](sim::DriveSim& d) {
      const auto& r = d.requests();
      for (size_t k = 0; k < r.size(); ++k)
        if (r[k].number == 1989 && r[k].value == 256) return r.size() > k + 3;
      return false;
    });
  };
  for (int waited = 0; waited < 30000 && !taken() && program.state() == QProcess::Running; waited += 10) QThread::msleep(10);
  ASSERT_TRUE(taken()) << "read all did not start";
  ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), signalNumber), 0);
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "killed by the signal";
  EXPECT_EQ(program.exitCode(), 0);

  // The drive was released: after the last 1989 = 256 comes 1989 = 0.
  const auto [released, after] = line.with([](sim::DriveSim& d) {
    const auto& r = d.requests();
    size_t taken = 0;
    for (size_t k = 0; k < r.size(); ++k)
      if (r[k].number == 1989 && r[k].value == 256) taken = k;
    bool zero = false;
    for (size_t k = taken; k < r.size(); ++k) zero = zero || (r[k].number == 1989 && r[k].value == 0);
    return std::pair{zero, r.size() - taken};
  });
  EXPECT_TRUE(released) << after << " requests after 1989 = 256";
  // The settings were written the usual way: the file holds every setting now.
  EXPECT_NE(test::TempDir::readFile(settings).find("Face="), std::string::npos);

  // The port is free for a normal user's program.
  std::string why;
  const std::optional<int> opened = test::runAsNormalUser(
      [&] {
        const int fd = ::open(line.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        return fd >= 0 ? 0 : errno == EBUSY ? 1 : 2;
      },
      why);
  if (opened) EXPECT_EQ(*opened, 0) << "1: the port is still exclusive, 2: it failed otherwise";
  else std::printf("[ SKIPPED PART ] the normal user's open afterwards: %s\n", why.c_str());
  line.stop();
}

TEST(EndSignal, EachEndSignalDuringReadAllReleasesTheDriveAndThePort) {
  if (!qgetenv(kChildSwitch).isEmpty()) GTEST_SKIP() << "the child runs the program's side only";
  for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signalNumber));
    EndDuringReadAll(signalNumber);
  }
}

}  // namespace
}  // namespace vesk
