// The live pages with the whole window: the status monitor and the DCP query run for a few
// seconds against the simulator program on a pseudo-terminal, paced like a line at the baud rate.
// Prints telegrams per second, the window's repaints per second and the CPU time the program
// takes per second of polling (its share of one core; the drive simulator is another process).
//
//   QT_QPA_PLATFORM=offscreen poll-bench [--seconds N]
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

#include "app/main_window.h"
#include "app/windows.h"
#include "frame_dialogs/prompts.h"
#include "bench_clock.h"
#include "link/com_manager.h"
#include "link/exchange.h"
#include "model/global.h"
#include "model/settings.h"
#include "sim_process.h"

namespace {

using namespace vesk;

constexpr int kComNumber = 9;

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

bool Run(const Poll& poll, int baud, int baudIndex, double seconds) {
  sim::SimProcess drive;
  if (!drive.start(DRIVE_SIM_PATH, {"--pace-baud", std::to_string(baud)})) {
    std::fprintf(stderr, "poll-bench: the simulator did not start\n");
    return false;
  }
  const std::string path = drive.path();
  ResetCOMManager([path](int n) { return n == kComNumber ? path : std::string(); });
  COMManager().EnumerateComPorts(kComNumber);
  CfgRec.Port = kComNumber;
  CfgRec.Baudrate = baudIndex;
  CfgRec.Timeout = 1000;

  TForm1& f = *Windows.Form1;
  f.w<QTabWidget>("Aktuell")->setCurrentWidget(f.w<QWidget>(poll.page));
  int telegrams = 0;
  const auto bars = Drive().hooks.telegramDone;
  Drive().hooks.telegramDone = [&] {
    if (bars) bars();
    ++telegrams;
  };
  RepaintCounter repaints;
  f.installEventFilter(&repaints);
  auto* button = f.w<QPushButton>(poll.button);
  QTimer::singleShot(static_cast<int>(seconds * 1000), button, &QPushButton::click);  // the stop click
  const double w0 = WallSec(), c0 = CpuSec();
  button->click();  // runs until the stop
  const double wall = WallSec() - w0, cpu = CpuSec() - c0;
  f.removeEventFilter(&repaints);
  Drive().hooks.telegramDone = bars;
  drive.stop();
  const bool ok = !*poll.running && telegrams > 0 && prompts.failures == 0;
  std::printf("%-16s %8d %10.0f %12.1f %14.1f%%%s\n", poll.name, baud, telegrams / wall, repaints.count / wall,
              100.0 * cpu / wall, ok ? "" : "  (failed)");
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
  std::printf("%-16s %8s %10s %12s %15s\n", "poll", "baud", "telegr./s", "repaints/s", "CPU of a core");
  bool ok = true;
  const Poll polls[] = {{"status monitor", "TS_Anzeige", "B_Abfrage", &Link.Polling},
                        {"DCP query", "TS_DCP", "B_DCP_Abfrage", &Link.DcpPolling}};
  for (const Poll& p : polls)
    for (const auto& [baud, index] : {std::pair{38400, 7}, std::pair{115200, 8}}) ok &= Run(p, baud, index, seconds);

  ParamSet.ParamSetModified = false;  // nothing to ask at the end
  Windows.Form1->close();
  DestroyWindows();
  ResetCOMManager([](int) { return std::string(); });
  return ok ? 0 : 1;
}
