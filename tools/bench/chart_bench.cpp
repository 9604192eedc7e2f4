// How the measurement chart copes with a long recording, at the chart's default size and at
// 1600x900: the ranges of the sample list, the full redraw ("Zoom all"), a replot
// after a pan or zoom, a cursor move in measure mode as the user waits for it (read-out and
// repaint), the measurement file both ways with the memory a loaded sample keeps, and, after
// the benchmarks, the recorder's sample rate over the paced simulator with the live chart
// drawn, next to the wire's limit and to what the simulator allows without any drawing.
//
//   chart-bench [benchmark options] [--no-recorder] [--recorder-seconds S]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <qcustomplot.h>
#include <unistd.h>

#include "drive/reset.h"
#include "model/global.h"
#include "model/language.h"
#include "monitor/chart_data.h"
#include "monitor/channels.h"
#include "app/measure_chart.h"
#include "monitor/mes_file.h"
#include "drive/recording.h"
#include "link/exchange.h"
#include "bench_chart.h"
#include "sim_line.h"

namespace vesk {
namespace {
using bench::Chart;
using bench::PlotSize;
using bench::ResidentBytes;
using bench::kDefault;
using bench::kLarge;

// A recording of N samples: four analog and four digital channels sampled in turn, 3 ms apart.
std::vector<TMessPunkt> Recording(size_t n) {
  std::vector<TMessPunkt> s;
  s.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const auto k = static_cast<uint8_t>(i % 8 + 1);
    const double t = static_cast<double>(i) * 0.003;
    const double v = k <= 4 ? 1000 * std::sin(t * 0.4 + k) : static_cast<double>((i / 500) % 256);
    s.push_back({t, v, k});
  }
  return s;
}

std::array<TKanal, 9> Channels() {
  std::array<TKanal, 9> ch{};
  for (size_t k = 1; k <= 8; ++k) {
    ch[k].Aktiv = true;
    ch[k].Bit = static_cast<uint8_t>(k <= 4 ? 0 : k - 4);
    ch[k].Flag = 0x20;
  }
  return ch;
}

std::array<bool, 9> AllShown() {
  std::array<bool, 9> s{};
  s.fill(true);
  return s;
}


void BM_ChartExtent(benchmark::State& state) {
  const auto samples = Recording(static_cast<size_t>(state.range(0)));
  const auto ch = Channels();
  for (auto _ : state) benchmark::DoNotOptimize(BuildChartExtent(samples, ch, AllShown()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ChartExtent)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Zoom all: ranges, traces and one replot, painted. Args: samples, window size.
void BM_FullRedraw(benchmark::State& state) {
  const auto samples = Recording(static_cast<size_t>(state.range(0)));
  const auto ch = Channels();
  Chart c(state.range(1));
  for (auto _ : state) c.draw(samples, ch);
}
BENCHMARK(BM_FullRedraw)
    ->ArgNames({"samples", "large"})
    ->Args({100000, kDefault})
    ->Args({1000000, kDefault})
    ->Args({1000000, kLarge})
    ->Unit(benchmark::kMillisecond);

// "Show all" pressed again on a huge loaded recording (a 2 GB file holds about 110 M samples):
// ranges, traces and one replot, painted, with the chart already built once after the load.
// This is the time the window does not answer. "first_draw_ms": the first drawing after the
// load, which also makes the block summary the later ones read. Args: samples (millions).
// Measured on the development machine, full screen: with every sample walked at each show all,
// 401 ms at 20 M and 1978 ms at 110 M; with the block summary 48 ms and 52 ms (the first
// drawing, after the load, 0.2 s and 0.9 s).
void BM_ShowAllHuge(benchmark::State& state) {
  const auto samples = Recording(static_cast<size_t>(state.range(0)) * 1000000);
  const auto ch = Channels();
  Chart c(kLarge);
  const auto start = std::chrono::steady_clock::now();
  c.draw(samples, ch);  // as after the load
  state.counters["first_draw_ms"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  for (auto _ : state) c.draw(samples, ch);
}
BENCHMARK(BM_ShowAllHuge)->ArgName("Msamples")->Arg(20)->Arg(110)->Unit(benchmark::kMillisecond)->Iterations(3);

// Pan and zoom: the visible range moves (the whole recording, then a tenth of it, then a
// second), and the traces are made anew from the samples in it.
void BM_ReplotAfterPan(benchmark::State& state) {
  const auto samples = Recording(1000000);
  Chart c(state.range(1));
  c.draw(samples, Channels());
  const double end = samples.back().Time;
  const double span = end / static_cast<double>(state.range(0));
  double start = 0;
  for (auto _ : state) {
    start = std::fmod(start + span / 7, end - span);
    c.chart->x(1)->setRange(start, start + span);  // the other layers follow
    c.plot.replot(QCustomPlot::rpImmediateRefresh);
  }
}
BENCHMARK(BM_ReplotAfterPan)
    ->ArgNames({"part", "large"})
    ->Args({1, kDefault})
    ->Args({10, kDefault})
    ->Args({3000, kDefault})
    ->Args({1, kLarge})
    ->Unit(benchmark::kMillisecond);

// The time-cursor read-out alone.
void BM_ReadOut(benchmark::State& state) {
  const auto samples = Recording(1000000);
  ReadOutIndex index;
  double x = 0;
  for (auto _ : state) {
    x = std::fmod(x + 123.4567, samples.back().Time);
    benchmark::DoNotOptimize(index.query(samples, x));
  }
}
BENCHMARK(BM_ReadOut)->Unit(benchmark::kMicrosecond);

// A mouse move in measure mode as the user waits for it: the read-out of every channel at the
// new time, the crosshair placed, its layer repainted and the widget painted. Moves come a
// frame apart or more; every one is painted here. "full_replots" must stay 0: a move never
// redraws the traces. Args: samples, window size.
void BM_CursorMove(benchmark::State& state) {
  const auto samples = Recording(static_cast<size_t>(state.range(0)));
  Chart c(state.range(1));
  c.draw(samples, Channels());
  c.chart->setActiveLayer(9);
  c.chart->setCrossHair(true);
  c.chart->placeCrossHair(1, 100);
  c.plot.replot(QCustomPlot::rpImmediateRefresh);  // the crosshair's first showing
  const int before = c.fullReplots;
  const double end = samples.back().Time;
  double x = 0;
  for (auto _ : state) {
    x = std::fmod(x + end / 997, end);
    benchmark::DoNotOptimize(c.chart->readOut(samples, x));
    c.chart->placeCrossHair(x, 100);
    c.chart->repaintCursorNow();
    c.plot.repaint();
  }
  state.counters["full_replots"] = c.fullReplots - before;
}
BENCHMARK(BM_CursorMove)
    ->ArgNames({"samples", "large"})
    ->Args({1000000, kDefault})
    ->Args({10000000, kDefault})
    ->Args({10000000, kLarge})
    ->Unit(benchmark::kMillisecond);

struct TempFile {
  char folder[32] = "/tmp/chart-bench-XXXXXX";
  std::string path;
  TempFile() {
    if (::mkdtemp(folder)) path = std::string(folder) + "/long.MES";
  }
  ~TempFile() {
    std::remove(path.c_str());
    ::rmdir(folder);
  }
};

void BM_WriteMesFile(benchmark::State& state) {
  const auto samples = Recording(1000000);
  const auto ch = Channels();
  TempFile file;
  for (auto _ : state) WriteMesFile(file.path, ch, samples, '.');
}
BENCHMARK(BM_WriteMesFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// Loading a file of a million sample lines as the page does: the file read, then the chart
// drawn from it (Arg 1) or not (Arg 0). "bytes_per_sample": what the process holds more per
// sample afterwards, sample list (and chart) included.
void BM_LoadMesFile(benchmark::State& state) {
  constexpr size_t kLines = 1000000;
  const auto ch = Channels();
  TempFile file;
  WriteMesFile(file.path, ch, Recording(kLines), '.');
  const bool draw = state.range(0) != 0;
  std::unique_ptr<Chart> c;
  if (draw) c = std::make_unique<Chart>(kLarge);
  double perSample = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (c) c->chart->clearItems();
    ::malloc_trim(0);
    const double before = ResidentBytes();
    state.ResumeTiming();
    MesFileData d;
    ReadMesFile(file.path, ch, d);
    if (c) c->draw(d.samples, d.channels);
    state.PauseTiming();
    ::malloc_trim(0);
    perSample = (ResidentBytes() - before) / static_cast<double>(d.samples.size());
    state.ResumeTiming();
  }
  state.counters["bytes_per_sample"] = perSample;
}
BENCHMARK(BM_LoadMesFile)->ArgName("draw")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- The recorder over the paced simulator ---

using Clock = std::chrono::steady_clock;

// The window's side of a recording: stops it after a time and counts the pauses between
// stored samples; with a chart it draws like the page (live traces, LiveRedraw, the read-outs'
// text made).
class BenchHost {
 public:
  BenchHost(vesk::Recording& r, double seconds, Chart* chart)
      : recording_(r),
        end_(Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds))),
        chart_(chart) {
    if (chart_) redraw_ = std::make_unique<LiveRedraw>(SystemClock(), &chart_->plot);
  }
  // Before the recording: the live chart.
  void setUp() {
    if (!chart_) return;
    chart_->chart->clearItems();
    chart_->chart->drawFrom(&Samples.items(), nullptr);
    chart_->chart->setXRange(1, 0, 10);
    chart_->chart->setLayerRange(9, 0, 0, 10, 210);
  }
  void serve() {
    if (chart_) QCoreApplication::processEvents();
  }
  void show(const RecordingSnapshot& s) {
    if (s.changes != shown_.changes) {
      stored(static_cast<int>(s.changes - shown_.changes));
      if (chart_) {
        for (size_t k = 1; k <= 8; ++k)
          if (s.traced[k]) chart_->chart->addTrace(static_cast<int>(k), k <= 4 ? Qt::red : Qt::black, CfgRec.CH[k].Bit);
        redraw_->changed();
      }
    }
    if (chart_ && s.window != shown_.window) {
      chart_->chart->x(1)->setRange(s.window - 10, s.window);
      redraw_->changed();
    }
    if (!s.noAnswer.empty() && shown_.noAnswer.empty()) ++failures;
    shown_.changes = s.changes;
    shown_.window = s.window;
    shown_.noAnswer = s.noAnswer;
    // As the page: drawn between two rounds, once the answer is in.
    if (chart_ && !s.answerAwaited && redraw_->due()) {
      for (size_t k = 1; k <= 8; ++k) text_[k] = s.readouts[k];
      chart_->chart->setCaption(QString::number(s.nodeCount));
      redraw_->draw();
      ++draws;
    }
    if (Clock::now() >= end_) recording_.stop();
  }

  int samples = 0, pausesOver20ms = 0, failures = 0, draws = 0;
  double longestPauseMs = 0;

 private:
  void stored(int n) {
    samples += n;
    const auto now = Clock::now();
    if (last_ != Clock::time_point{}) {
      const double ms = std::chrono::duration<double, std::milli>(now - last_).count();
      longestPauseMs = std::max(longestPauseMs, ms);
      if (ms > 20) ++pausesOver20ms;
    }
    last_ = now;
  }
  vesk::Recording& recording_;
  Clock::time_point end_;
  Chart* chart_;
  std::unique_ptr<LiveRedraw> redraw_;
  Clock::time_point last_{};
  std::array<std::string, 9> text_;
  RecordingSnapshot shown_;
};

// Eight channels on eight parameters: one exchange per stored sample.
void RecorderChannels() {
  const int32_t params[9] = {0, 3458, 1612, 1614, 1601, 3440, 3441, 3457, 3459};
  for (size_t k = 1; k <= 8; ++k) {
    TKanal& c = CfgRec.CH[k];
    c = {};
    c.Aktiv = true;
    c.PNum = params[k];
    c.Adresse = 1;
    c.Divisor = 1;
    c.Bit = static_cast<uint8_t>(k <= 4 ? 0 : 1);
  }
}

struct RateRun {
  double perSecond = 0, framesPerSecond = 0;
  int pauses = 0, failures = 0;
  double longestMs = 0;
};

bool RecordAt(int baud, double seconds, Chart* chart, RateRun& out) {
  sim::SimProcess drive;
  DriveView view;
  TCOMManager ports;  // the simulator's port is put in by Connect
  DriveSession session(SystemClock(), view, ports);
  if (!bench::Connect(session, drive, DRIVE_SIM_PATH, baud)) return false;
  RecorderChannels();
  vesk::Recording& recording = session.recording;
  BenchHost host(recording, seconds, chart);
  host.setUp();
  view.pump = [&host] { host.serve(); };
  recording.start();
  const auto start = Clock::now();
  recording.run(Samples, [&host](const RecordingSnapshot& s) { host.show(s); });
  view.pump = {};
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  bench::Disconnect(session, drive);
  out = {host.samples / wall, host.draws / wall, host.pausesOver20ms, host.failures, host.longestPauseMs};
  return host.failures == 0 && host.samples > 0;
}

bool RecorderRates(double seconds) {
  std::printf("\nRecorder over the paced simulator, 8 channels on 8 parameters, %.0f s each\n", seconds);
  std::printf("%-8s %10s %12s %14s %12s %9s %9s %11s %9s %10s\n", "baud", "wire /s", "drive-sim /s", "with chart /s",
              "of drive-sim", "of wire", "pauses>20", "longest ms", "frames/s", "chart");
  bool ok = true;
  for (int baud : {38400, 115200}) {
    const double wire = 1.0 / (32 * bench::CharSec(baud));  // request and answer, 16 characters each
    RateRun bare, drawn;
    ok &= RecordAt(baud, seconds, nullptr, bare);
    for (int64_t size : {kDefault, kLarge}) {
      Chart chart(size);
      ok &= RecordAt(baud, seconds, &chart, drawn);
      const QSize s = PlotSize(size);
      std::printf("%-8d %10.1f %12.1f %14.1f %11.1f%% %8.1f%% %9d %11.1f %9.1f %5dx%d\n", baud, wire, bare.perSecond,
                  drawn.perSecond, 100 * drawn.perSecond / bare.perSecond, 100 * drawn.perSecond / wire, drawn.pauses,
                  drawn.longestMs, drawn.framesPerSecond, s.width(), s.height());
    }
    std::printf("%-8s (drive-sim /s: the same recording without any drawing; %d pauses over 20 ms, longest %.1f ms)\n",
                "", bare.pauses, bare.longestMs);
  }
  return ok;
}

}  // namespace
}  // namespace vesk

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  bool recorder = true;
  double seconds = 10;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--no-recorder") recorder = false;
    else if (a == "--recorder-seconds" && i + 1 < argc) seconds = std::max(1.0, std::atof(argv[++i]));
    else rest.push_back(argv[i]);
  }
  int n = static_cast<int>(rest.size());
  QApplication app(n, rest.data());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!recorder) return 0;
  vesk::ResetGlobals();
  for (int t = 0; t < vesk::kTextSlots; ++t) vesk::Lang.Texts[t] = "#" + std::to_string(t);
  return vesk::RecorderRates(seconds) ? 0 : 1;
}
