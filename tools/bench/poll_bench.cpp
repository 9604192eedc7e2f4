// The live pages with the whole window: the status monitor and the DCP query run for a few
// seconds against the simulator program on a pseudo-terminal, paced like a line at the baud rate.
// Beside each, a bare client runs the same telegram sequence over the same paced line with no
// window: the same poll objects called in a plain loop, nothing served between the exchanges.
// One line each: the time per exchange with the window and bare, how much longer the window's
// is, the window's repaints per second and the CPU time the program takes per second of polling
// (its share of one core; the drive simulator is another process).
// Then read all and write all of the sample master the same way: the button clicked in the
// window beside the same operation run bare (no window), each on the same paced line, with
// the drive's prescribed pauses kept; printed with the time spent in those pauses, so the ratio of the
// rest (the exchanges and what the window adds to them) shows as well.
//
//   QT_QPA_PLATFORM=offscreen poll-bench [--seconds N] [--rounds N] [--line BAUD PAUSE]
//                                        [--no-polls] [--no-transfers] [--read-all | --write-all]
//                                        [--no-recorder] [--no-zoom]
//   (or under xvfb-run with QT_QPA_PLATFORM=xcb)
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QEventLoop>
#include <qcustomplot.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <optional>
#include <string>
#include <utility>

#include "drive/reset.h"
#include "drive/recording.h"
#include "drive/session.h"
#include "drive/transfer.h"
#include "app/main_window.h"
#include "app/measure_chart.h"
#include "app/windows.h"
#include "frame_dialogs/prompts.h"
#include "bench_clock.h"
#include "link/clock.h"
#include "link/com_manager.h"
#include "link/exchange.h"
#include "model/global.h"
#include "param/param_set.h"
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

// The program's drive session, made in main as the program makes it; the window holds it.
DriveSession* session = nullptr;
DriveSession& S() { return *session; }

// Lets the window finish what it had pending (the repaint after the last run, a page shown)
// before a timed run: a technician clicks in a window that is painted and idle.
void Settle() {
  QEventLoop idle;
  QTimer::singleShot(100, &idle, &QEventLoop::quit);
  idle.exec();
}

// What one run measured.
struct Figures {
  int telegrams = 0;
  int repaints = 0;
  double wall = 0, cpu = 0, sys = 0;
  double paused = 0;  // of the wall time, slept in the pauses the operation asks for
  double shown = 0;   // of the wall time, the window's one-off work at the start and the end
  bool ok = true;

  void add(const Figures& f) {
    telegrams += f.telegrams;
    repaints += f.repaints;
    wall += f.wall;
    cpu += f.cpu;
    sys += f.sys;
    paused += f.paused;
    shown += f.shown;
    ok = ok && f.ok;
  }
  double msPerExchange() const { return telegrams > 0 ? 1000.0 * wall / telegrams : 0; }
};

// The bare client's loops: the poll's own telegram sequence until the wall clock reaches UNTIL.
bool BareStatusMonitor(double until) {
  StatusMonitor monitor(S());
  if (!monitor.identify()) return false;
  monitor.includeStatusWord(!Windows.Form1->w<QWidget>("GB_Status")->isHidden());  // as the page has it
  StatusScales scales;
  if (!monitor.readScales(scales)) return false;
  StatusSnapshot snap;
  while (WallSec() < until)
    if (!monitor.next(snap)) return false;
  return true;
}

bool BareDcpQuery(double until) {
  DcpQuery query(S());
  DcpSnapshot snap;
  while (WallSec() < until)
    if (!query.next(snap)) return false;
  return true;
}

struct Poll {
  const char* name;
  const char* page;
  const char* button;
  bool* running;
  bool (*bare)(double until);
};

struct Line {
  int baud, baudIndex, pauseMs;
};

// Starts the simulator paced at the line's baud and sets the line's settings; the poll opens
// the port itself.
bool Connect(sim::SimProcess& drive, const Line& line, const std::vector<std::string>& extra = {}) {
  if (!bench::Connect(S(), drive, DRIVE_SIM_PATH, line.baud, extra)) return false;
  S().SerCom.SetActive(false);
  CfgRec.Baudrate = line.baudIndex;
  CfgRec.Min_Delay = line.pauseMs;
  return true;
}

// The page with the whole window: its button starts the poll, a timer clicks it again to stop.
Figures RunWindow(const Poll& poll, const Line& line, double seconds) {
  Figures f;
  sim::SimProcess drive;
  if (!Connect(drive, line)) return f.ok = false, f;
  TForm1& form = *Windows.Form1;
  form.w<QTabWidget>("Aktuell")->setCurrentWidget(form.w<QWidget>(poll.page));
  const auto bars = S().view.telegramDone;
  S().view.telegramDone = [&] {
    if (bars) bars();
    ++f.telegrams;
  };
  RepaintCounter repaints;
  form.installEventFilter(&repaints);
  auto* button = form.w<QPushButton>(poll.button);
  Settle();
  QTimer::singleShot(static_cast<int>(seconds * 1000), button, &QPushButton::click);  // the stop click
  const double w0 = WallSec(), c0 = CpuSec(), s0 = bench::SystemSec();
  button->click();  // runs until the stop
  f.wall = WallSec() - w0, f.cpu = CpuSec() - c0, f.sys = bench::SystemSec() - s0;
  form.removeEventFilter(&repaints);
  f.repaints = repaints.count;
  S().view.telegramDone = bars;
  bench::Disconnect(S(), drive);
  f.ok = !*poll.running && f.telegrams > 0 && prompts.failures == 0;
  return f;
}

// The bare client: the window's view is set aside, so no wait serves the window, and the poll's
// telegrams run back to back as the poll's operation does them.
Figures RunBare(const Poll& poll, const Line& line, double seconds) {
  Figures f;
  sim::SimProcess drive;
  if (!Connect(drive, line)) return f.ok = false, f;
  const DriveView window = std::exchange(S().view, DriveView{});
  S().view.telegramDone = [&] { ++f.telegrams; };
  const double w0 = WallSec(), c0 = CpuSec(), s0 = bench::SystemSec();
  {
    DriveOperation operation(S());
    S().Link.StartTime = S().NowMs();
    S().OpenSerialPort();
    f.ok = poll.bare(w0 + seconds);
    S().ReleasePort();
  }
  f.wall = WallSec() - w0, f.cpu = CpuSec() - c0, f.sys = bench::SystemSec() - s0;
  S().view = window;
  bench::Disconnect(S(), drive);
  f.ok = f.ok && f.telegrams > 0;
  return f;
}

// The window's run and the bare client's, taken in turns ROUNDS times, on one line.
// The lowest and highest of the rounds' ratios: how far the machine's load moved single rounds.
struct Spread {
  double low = 1e9, high = 0;
  void add(double ratio) { low = std::min(low, ratio), high = std::max(high, ratio); }
};

bool Compare(const Poll& poll, const Line& line, double seconds, int rounds) {
  Figures window, bare;
  Spread spread;
  for (int r = 0; r < rounds; ++r) {
    const Figures w = RunWindow(poll, line, seconds), b = RunBare(poll, line, seconds);
    if (b.msPerExchange() > 0) spread.add(w.msPerExchange() / b.msPerExchange());
    window.add(w);
    bare.add(b);
  }
  const double ratio = bare.msPerExchange() > 0 ? window.msPerExchange() / bare.msPerExchange() : 0;
  const bool ok = window.ok && bare.ok;
  std::printf("%-16s %7d %6d %10.3f %10.3f %8.4f %7s %6.3f..%-6.3f %11.1f %8.1f%% %8.1f%% %10.1f%%%s\n", poll.name,
              line.baud, line.pauseMs, window.msPerExchange(), bare.msPerExchange(), ratio, "<=1.02", spread.low,
              spread.high, window.repaints / window.wall, 100.0 * window.cpu / window.wall,
              100.0 * window.sys / window.wall, 100.0 * bare.cpu / bare.wall, ok ? "" : "  (failed)");
  std::fflush(stdout);
  return ok;
}


// --- Read all and write all ---

struct TransferOp {
  const char* name;
  const char* button;
  void (*bare)(DriveSession&);
};

// The pauses the operation asks for, slept and counted.
double pausedSec = 0;
void CountedSleep(int ms) {
  const double t = WallSec();
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  pausedSec += WallSec() - t;
}

// One run of the transfer, with the window (its button clicked) or bare (the operation called
// with the window's view set aside): wall and CPU time, telegrams and the pauses slept.
Figures RunTransfer(const TransferOp& t, const Line& line, bool window) {
  Figures f;
  sim::SimProcess drive;
  if (!Connect(drive, line, {"--master", VESK_DATA_DIR "/RX745_Standard.RXV"})) return f.ok = false, f;
  S().SerCom.SetActive(false);  // the operation opens the port itself
  ParamSet.ParamSetModified = false;  // nothing to ask before read all
  const DriveView kept = window ? S().view : std::exchange(S().view, DriveView{});
  const auto bars = S().view.telegramDone;
  S().view.telegramDone = [&] {
    if (bars) bars();
    ++f.telegrams;
  };
  S().view.sleep = CountedSleep;
  // The window's one-off work at the start and the end: the busy switch, the lists and tables
  // of what was read. Timed apart, so the share of the exchanges shows.
  double shownSec = 0;
  const auto timed = [&shownSec](auto& hook) {
    if (!hook) return;
    hook = [&shownSec, inner = hook](auto... args) {
      const double t = WallSec();
      inner(args...);
      shownSec += WallSec() - t;
    };
  };
  timed(S().view.setUiEnabled);
  timed(S().view.showReadSet);
  timed(S().view.showTypeData);
  timed(S().view.showFaultLogs);
  timed(S().view.showOperatingData);
  const int failuresBefore = prompts.failures;
  if (window) Settle();
  pausedSec = 0;
  const double w0 = WallSec(), c0 = CpuSec(), s0 = bench::SystemSec();
  if (window) Windows.Form1->w<QPushButton>(t.button)->click();  // runs to its end
  else t.bare(S());
  f.wall = WallSec() - w0, f.cpu = CpuSec() - c0, f.sys = bench::SystemSec() - s0;
  f.paused = pausedSec;
  f.shown = shownSec;
  S().view = kept;
  bench::Disconnect(S(), drive);
  f.ok = f.telegrams > 0 && prompts.failures == failuresBefore;
  return f;
}

bool CompareTransfer(const TransferOp& t, const Line& line, int rounds) {
  Figures window, bare;
  Spread spread;
  for (int r = 0; r < rounds; ++r) {
    const Figures w = RunTransfer(t, line, true), b = RunTransfer(t, line, false);
    if (b.wall > 0) spread.add(w.wall / b.wall);
    window.add(w);
    bare.add(b);
  }
  const bool ok = window.ok && bare.ok && window.telegrams == bare.telegrams;
  const double busyWindow = window.wall - window.paused, busyBare = bare.wall - bare.paused;
  std::printf("%-10s %7d %6d %8d %9.3f %9.3f %8.4f %7s %6.3f..%-6.3f %9.3f %9.3f %8.4f %8.3f %8.4f %7.1f%% %7.1f%%%s\n",
              t.name, line.baud, line.pauseMs, window.telegrams / rounds, window.wall / rounds, bare.wall / rounds,
              bare.wall > 0 ? window.wall / bare.wall : 0, "<=1.01", spread.low, spread.high, window.paused / rounds,
              busyBare / rounds,
              busyBare > 0 ? busyWindow / busyBare : 0, window.shown / rounds,
              bare.wall > 0 ? (window.wall - window.shown) / bare.wall : 0, 100.0 * window.cpu / window.wall,
              100.0 * bare.cpu / bare.wall, ok ? "" : "  (failed)");
  std::fflush(stdout);
  return ok;
}

// --- The recorder ---

struct RecorderFigures {
  int telegrams = 0;  // exchanges after the first
  double wall = 0, cpu = 0;
  double span = 0;  // from the first request to the last, s
  int64_t stampMin = INT64_MAX, stampMax = INT64_MIN;  // sample time - its request's, ms
  int64_t readMax = INT64_MIN;                          // answer read - its request, ms
  int stampsOver = 0;  // samples stamped later than the line's time for request and answer + 1 ms
  bool ok = true;
  // The exchange rate while the recording runs (its start and its end, with the window's
  // redraw after it, are not exchanges).
  double perSecond() const { return span > 0 ? telegrams / span : 0; }
};

// One recording of the channels set, SECONDS long: by the page's button (the window) or bare.
// One channel on one parameter: sample i holds the answer to request i.
RecorderFigures RunRecorder(const Line& line, double seconds, bool window) {
  RecorderFigures f;
  sim::SimProcess drive;
  if (!Connect(drive, line)) return f.ok = false, f;
  S().SerCom.SetActive(false);
  bench::CountingLine counted(S().SerCom, true, S().clock());
  S().serial = &counted;
  TForm1& form = *Windows.Form1;
  Recording& bareRecording = S().recording;
  const DriveView kept = window ? S().view : std::exchange(S().view, DriveView{});
  if (window) Settle();
  const double w0 = WallSec(), c0 = CpuSec();
  if (window) {
    auto* button = form.w<QPushButton>("BB_Mess");
    QTimer::singleShot(static_cast<int>(seconds * 1000), button, &QPushButton::click);  // the stop click
    button->click();  // runs until the stop
  } else {
    // Nothing but the stop is looked at between passes.
    S().view.pump = [&bareRecording, until = w0 + seconds] {
      if (WallSec() >= until) bareRecording.stop();
    };
    bareRecording.start();
    bareRecording.run(Samples, {});
    bareRecording.releaseLine();
  }
  f.wall = WallSec() - w0, f.cpu = CpuSec() - c0;
  S().view = kept;
  S().serial = &S().SerCom;
  bench::Disconnect(S(), drive);
  f.telegrams = counted.writes - 1;
  if (counted.sentMs.size() > 1) f.span = static_cast<double>(counted.sentMs.back() - counted.sentMs.front()) / 1000.0;
  // Each answer is 16 characters after its request's 16.
  const int64_t lineMs = static_cast<int64_t>(std::ceil(32 * bench::CharSec(line.baud) * 1000));
  const auto& samples = Samples.items();
  for (size_t i = 0; i < samples.size() && i < counted.sentMs.size(); ++i) {
    const int64_t stamp = S().Link.StartTime + std::llround(samples[i].Time * 1000) - counted.sentMs[i];
    f.stampMin = std::min(f.stampMin, stamp);
    f.stampMax = std::max(f.stampMax, stamp);
    if (stamp > lineMs + 1) ++f.stampsOver;
  }
  for (size_t i = 0; i < counted.readMs.size() && i < counted.sentMs.size(); ++i)
    f.readMax = std::max(f.readMax, counted.readMs[i] - counted.sentMs[i]);
  f.ok = f.telegrams > 0 && !samples.empty() && prompts.failures == 0;
  return f;
}

bool CompareRecorder(const Line& line, double seconds, int rounds) {
  TForm1& form = *Windows.Form1;
  form.w<QTabWidget>("Aktuell")->setCurrentWidget(form.w<QWidget>("TS_Graf"));
  if (!form.AnaChannelChecks[0]->isChecked()) {
    form.AnaSignalCombos[0]->setCurrentIndex(7);  // 1612, the DC link voltage
    form.AnaChannelChecks[0]->click();
  }
  RecorderFigures window, bare;
  bool ok = true;
  for (int r = 0; r < rounds; ++r) {
    const RecorderFigures w = RunRecorder(line, seconds, true);
    const RecorderFigures b = RunRecorder(line, seconds, false);
    ok = ok && w.ok && b.ok;
    window.telegrams += w.telegrams, window.wall += w.wall, window.cpu += w.cpu, window.span += w.span;
    bare.telegrams += b.telegrams, bare.wall += b.wall, bare.cpu += b.cpu, bare.span += b.span;
    window.stampMin = std::min(window.stampMin, w.stampMin), window.stampMax = std::max(window.stampMax, w.stampMax);
    window.readMax = std::max(window.readMax, w.readMax), window.stampsOver += w.stampsOver;
    bare.stampMax = std::max(bare.stampMax, b.stampMax), bare.stampMin = std::min(bare.stampMin, b.stampMin);
    bare.stampsOver += b.stampsOver;
  }
  std::printf("%-9s %7d %10.1f %10.1f %8.4f %7s %9lld..%-4lld %9lld..%-4lld %9lld %5d/%-5d %7.1f%% %7.1f%%%s\n", "recorder",
              line.baud, window.perSecond(), bare.perSecond(), bare.perSecond() > 0 ? window.perSecond() / bare.perSecond() : 0,
              ">=0.98",
              static_cast<long long>(window.stampMin), static_cast<long long>(window.stampMax),
              static_cast<long long>(bare.stampMin), static_cast<long long>(bare.stampMax),
              static_cast<long long>(window.readMax), window.stampsOver, bare.stampsOver, 100.0 * window.cpu / window.wall,
              100.0 * bare.cpu / bare.wall, ok ? "" : "  (failed)");
  std::fflush(stdout);
  return ok;
}

// --- Zoom all through the window ---

// "Zoom all" of SAMPLES samples (eight channels in turn, 3 ms apart) as the page's button does
// it, until the chart is painted; the best of ROUNDS clicks, in ms.
double ZoomAllMs(size_t samples, int rounds) {
  TForm1& form = *Windows.Form1;
  form.w<QTabWidget>("Aktuell")->setCurrentWidget(form.w<QWidget>("TS_Graf"));
  Samples.clear();
  Samples.items().reserve(samples);
  for (size_t i = 0; i < samples; ++i) {
    const auto k = static_cast<uint8_t>(i % 8 + 1);
    const double t = static_cast<double>(i) * 0.003;
    Samples.append({t, k <= 4 ? 1000 * std::sin(t * 0.4 + k) : static_cast<double>((i / 500) % 256), k});
  }
  for (size_t k = 1; k <= 8; ++k) {
    CfgRec.CH[k].Aktiv = true;
    CfgRec.CH[k].Bit = static_cast<uint8_t>(k <= 4 ? 0 : k - 4);
    Recorder.ChannelShown[k] = true;
  }
  form.chart()->view().DateiModus = false;
  Recorder.DatenVorhanden = true;
  auto* plot = form.findChild<QCustomPlot*>("c1");
  int painted = 0;
  const QMetaObject::Connection seen = QObject::connect(plot, &QCustomPlot::afterReplot, [&painted] { ++painted; });
  double best = 1e9;
  for (int r = 0; r < rounds; ++r) {
    QCoreApplication::processEvents();
    painted = 0;
    const double t = WallSec();
    form.w<QPushButton>("BB_Norm")->click();
    while (painted == 0 && WallSec() - t < 10) QCoreApplication::processEvents();
    plot->repaint();  // the picture on the screen, not only in the chart's buffer
    best = std::min(best, 1000 * (WallSec() - t));
  }
  QObject::disconnect(seen);
  Samples.clear();
  Recorder.DatenVorhanden = false;
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 5;
  int rounds = 1;
  std::optional<std::pair<int, int>> only;  // one line's baud and pause instead of all
  bool polls = true, transfers = true, recorder = true, zoom = true;
  std::string onlyTransfer;  // one operation by name instead of both
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // The parts a run may leave out.
    const std::pair<const char*, bool*> leaveOut[] = {
        {"--no-polls", &polls}, {"--no-transfers", &transfers}, {"--no-recorder", &recorder}, {"--no-zoom", &zoom}};
    bool left = false;
    for (const auto& [option, part] : leaveOut)
      if (a == option) *part = false, left = true;
    if (left) continue;
    if (a == "--read-all" || a == "--write-all") {
      onlyTransfer = a == "--read-all" ? "read all" : "write all";
      continue;
    }
    if (a == "--seconds" && i + 1 < argc) seconds = std::max(1.0, std::atof(argv[++i]));
    else if (a == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--line" && i + 2 < argc) only = {std::atoi(argv[i + 1]), std::atoi(argv[i + 2])}, i += 2;
    else
      return std::fprintf(stderr,
                          "usage: poll-bench [--seconds N] [--rounds N] [--line BAUD PAUSE] [--no-polls] "
                          "[--no-transfers] [--read-all | --write-all] [--no-recorder] [--no-zoom]\n"),
             2;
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
  SteadyClock clock;
  DriveView view;
  TCOMManager ports;  // the simulator's port is put in when a run connects
  DriveSession programSession(clock, view, ports);
  session = &programSession;
  CreateWindows(programSession, {"poll-bench"});
  Windows.Form1->show();
  Windows.Form1->FormActivate();
  prompts.failures = 0;  // start-up notes (files this bench does not need) are no failure

  bool ok = true;
  // The settings' default pause before a request at a slow line and at the fast one, and the
  // fast line with no pause (its own pace only).
  const Line lines[] = {{19200, 6, 4}, {115200, 8, 4}, {115200, 8, 0}};
  const auto chosen = [&only](const Line& line) { return !only || *only == std::pair{line.baud, line.pauseMs}; };
  if (polls) {
    std::printf("Live pages against the paced simulator on %s, %.0f s each, %d round(s): the window's poll\n"
                "beside a bare client's (the same telegrams, no window)\n",
                QGuiApplication::platformName().toUtf8().constData(), seconds, rounds);
    std::printf("%-16s %7s %6s %10s %10s %8s %7s %14s %11s %9s %9s %11s\n", "poll", "baud", "pause", "ms/exch.", "bare",
                "ratio", "target", "rounds' ratios", "repaints/s", "CPU", "kernel", "bare CPU");
    const Poll pollList[] = {{"status monitor", "TS_Anzeige", "B_Abfrage", &S().Link.Polling, BareStatusMonitor},
                             {"DCP query", "TS_DCP", "B_DCP_Abfrage", &S().Link.DcpPolling, BareDcpQuery}};
    for (const Line& line : lines)
      if (chosen(line))
        for (const Poll& p : pollList) ok &= Compare(p, line, seconds, rounds);
    std::printf("(ms/exch.: wall time per exchange, the window's and the bare client's; ratio: the window's over the\n"
                " bare one's, with its target and the lowest..highest of the single rounds; pause: the settings'\n"
                " minimum delay before a request, in ms;\n"
                " CPU: the program's share of one core with the window, kernel: of it system time)\n");
  }
  if (transfers) {
    std::printf("\nRead all and write all of RX745_Standard.RXV against the paced simulator on %s, %d round(s):\n"
                "the window's button beside the same operation run bare (no window), the drive's prescribed pauses kept\n",
                QGuiApplication::platformName().toUtf8().constData(), rounds);
    std::printf("%-10s %7s %6s %8s %9s %9s %8s %7s %14s %9s %9s %8s %8s %8s %8s %8s\n", "operation", "baud", "pause",
                "telegr.", "window s", "bare s", "ratio", "target", "rounds' ratios", "pauses s", "bare-p s", "ratio-p",
                "shown s", "ratio-s", "CPU", "bare CPU");
    const TransferOp transferList[] = {
        {"read all", "BB_Readall", [](DriveSession& s) { s.ReadAll(ParamSet, Descriptions); }},
        {"write all", "BB_Writeall", [](DriveSession& s) { s.WriteAll(ParamSet, Descriptions); }}};
    for (const Line& line : lines)
      if (chosen(line))
        for (const TransferOp& t : transferList)
          if (onlyTransfer.empty() || onlyTransfer == t.name) ok &= CompareTransfer(t, line, rounds);
    std::printf("(window s, bare s: wall time of one run; ratio: window / bare, the figure that counts, with its\n"
                " target and the lowest..highest of the single rounds;\n"
                " pauses s: of it slept in the pauses the drive's handshakes prescribe (write all's element handshakes, the\n"
                " pause before each request); bare-p s, ratio-p: the bare run and the ratio without them;\n"
                " shown s: of the window's time its one-off work at the start and the end (busy switch, the\n"
                " lists and tables of what was read); ratio-s: the ratio without it)\n");
  }
  if (recorder) {
    std::printf("\nThe recorder, one channel, against the paced simulator on %s, %.0f s each, %d round(s): the\n"
                "page's recording (its live chart drawn) beside the same recording with no window\n",
                QGuiApplication::platformName().toUtf8().constData(), seconds, rounds);
    std::printf("%-9s %7s %10s %10s %8s %7s %15s %15s %9s %11s %8s %8s\n", "", "baud", "exch./s", "bare /s", "ratio",
                "target", "stamp ms", "bare stamp ms", "read ms", "late/bare", "CPU", "bare CPU");
    for (const Line& line : lines)
      if (chosen(line) && line.pauseMs == 0) ok &= CompareRecorder(line, seconds, rounds);
    for (const int baud : {38400}) {
      const Line line{baud, 7, 0};
      if (!only || *only == std::pair{line.baud, line.pauseMs}) ok &= CompareRecorder(line, seconds, rounds);
    }
    std::printf("(exch./s: the page's exchanges a second from its first request to its last, bare /s: with no\n"
                " window, ratio: the one over the other;\n"
                " stamp ms: each sample's time less its request's, lowest..highest, with the window and bare (the\n"
                " line carries 32 characters in between); read ms: the longest from a request until the window\n"
                " let its answer be read; late: samples stamped more than 1 ms after the line's time, with the\n"
                " window and bare: the machine's own delays, which the bare client sees as well)\n");
  }

  if (zoom) {
    const double ms = ZoomAllMs(1000000, 5);
    const QSize window = Windows.Form1->size(), chart = Windows.Form1->findChild<QCustomPlot*>("c1")->size();
    std::printf("\nZoom all of 1000000 samples on eight channels through the window on %s (window %dx%d, chart"
                " %dx%d): %.1f ms (best of 5; target: at most 30 ms)\n",
                QGuiApplication::platformName().toUtf8().constData(), window.width(), window.height(), chart.width(),
                chart.height(), ms);
  }
  ParamSet.ParamSetModified = false;  // nothing to ask at the end
  if (!Samples.empty()) FreeSamples();  // nor for the recordings
  Windows.Form1->close();
  DestroyWindows();
  return ok ? 0 : 1;
}
