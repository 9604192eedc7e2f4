// The live pages with the whole window: the status monitor and the DCP query run for a few
// seconds against the simulator program on a pseudo-terminal, paced like a line at the baud rate.
// Prints telegrams per second, the window's repaints per second and the CPU time the program
// takes per second of polling (its share of one core; the drive simulator is another process).
//
//   QT_QPA_PLATFORM=offscreen poll-bench [--seconds N]   (or under xvfb-run with QT_QPA_PLATFORM=xcb)
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "drive/reset.h"
#include "app/main_window.h"
#include "app/windows.h"
#include "frame_dialogs/prompts.h"
#include "bench_clock.h"
#include "link/com_manager.h"
#include "link/exchange.h"
#include "model/global.h"
#include "model/settings.h"
#include "sim_line.h"
#include "sim_process.h"

namespace {

using namespace vesk;

using bench::CpuSec;
using bench::WallSec;

// Counts the repaints the window makes (the requests that pass the wait's clock).
class RepaintCounter : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::UpdateRequest) ++count;
    return false;
  }
};

// A bench waits on no dialog: messages are printed and answered like Enter, windows rejected.
class PrintedPrompts : public PromptResponder {
 public:
  int failures = 0;
  int message(const std::string& text, TMsgDlgType, unsigned buttons) override {
    ++failures;
    std::fprintf(stderr, "poll-bench: message: %s\n", text.c_str());
    return buttons & mbOK ? mrOk : mrNo;
  }
  bool fileDialog(QWidget*, FileDialogRequest&) override { return false; }
  int modal(QDialog&) override { return 0; }
};
PrintedPrompts prompts;

struct Poll {
  const char* name;
  const char* page;
  const char* button;
  bool* running;
};

bool Run(const Poll& poll, int baud, int baudIndex, int pauseMs, double seconds) {
  sim::SimProcess drive;
  if (!bench::Connect(drive, DRIVE_SIM_PATH, baud)) return false;
  Drive().SerCom.SetActive(false);  // the poll opens it with the settings
  CfgRec.Baudrate = baudIndex;
  CfgRec.Min_Delay = pauseMs;

  TForm1& f = *Windows.Form1;
  f.w<QTabWidget>("Aktuell")->setCurrentWidget(f.w<QWidget>(poll.page));
  int telegrams = 0;
  const auto bars = Drive().view.telegramDone;
  Drive().view.telegramDone = [&] {
    if (bars) bars();
    ++telegrams;
  };
  RepaintCounter repaints;
  f.installEventFilter(&repaints);
  auto* button = f.w<QPushButton>(poll.button);
  QTimer::singleShot(static_cast<int>(seconds * 1000), button, &QPushButton::click);  // the stop click
  const double w0 = WallSec(), c0 = CpuSec(), s0 = bench::SystemSec();
  button->click();  // runs until the stop
  const double wall = WallSec() - w0, cpu = CpuSec() - c0, sys = bench::SystemSec() - s0;
  f.removeEventFilter(&repaints);
  Drive().view.telegramDone = bars;
  bench::Disconnect(drive);
  const bool ok = !*poll.running && telegrams > 0 && prompts.failures == 0;
  std::printf("%-16s %8d %6d %10.0f %12.1f %14.1f%% %10.1f%%%s\n", poll.name, baud, pauseMs, telegrams / wall,
              repaints.count / wall, 100.0 * cpu / wall, 100.0 * sys / wall, ok ? "" : "  (failed)");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) seconds = std::max(1.0, std::atof(argv[++i]));
    else return std::fprintf(stderr, "usage: poll-bench [--seconds N]\n"), 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  // A work folder with the language file and the sample master, and settings of its own.
  InstallPromptResponder(&prompts);
  QTemporaryDir work, config;
  for (const char* file : {"Sprachen.LNG", "RX745_Standard.RXV", "_Motordaten.csv", "_Messdata.csv"})
    QFile::copy(QString(VESK_DATA_DIR "/") + file, work.filePath(file));
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  QDir(config.path()).mkpath("orvanta-kembarune");
  QFile ini(config.filePath("orvanta-kembarune/Vesk.INI"));
  if (!ini.open(QIODevice::WriteOnly)) return 1;
  ini.write("[GLOBAL]\r\nSprache=1\r\nStatus=1\r\nMaster=RX745_Standard.RXV\r\n");
  ini.close();
  if (::chdir(work.path().toLocal8Bit().constData()) != 0) return 1;

  ResetGlobals();
  CreateWindows({"poll-bench"});
  Windows.Form1->show();
  Windows.Form1->FormActivate();
  prompts.failures = 0;  // start-up notes (files this bench does not need) are no failure

  std::printf("Live pages against the paced simulator, %.0f s each (program CPU per second of polling)\n", seconds);
  std::printf("%-16s %8s %6s %10s %12s %15s %11s\n", "poll", "baud", "pause", "telegr./s", "repaints/s", "CPU of a core",
              "of it kernel");
  bool ok = true;
  const Poll polls[] = {{"status monitor", "TS_Anzeige", "B_Abfrage", &Link.Polling},
                        {"DCP query", "TS_DCP", "B_DCP_Abfrage", &Link.DcpPolling}};
  // The pause before each request: the settings' default, and none (the line's own pace only).
  for (const int pause : {4, 0})
    for (const Poll& p : polls)
      for (const auto& [baud, index] : {std::pair{38400, 7}, std::pair{115200, 8}}) ok &= Run(p, baud, index, pause, seconds);
  std::printf("(pause: the settings' minimum delay before a request, in ms; \"of it kernel\": system time)\n");

  ParamSet.ParamSetModified = false;  // nothing to ask at the end
  Windows.Form1->close();
  DestroyWindows();
  ResetCOMManager([](int) { return std::string(); });
  return ok ? 0 : 1;
}
