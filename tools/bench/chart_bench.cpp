// How the measurement chart copes with a long recording: building the series from the sample
// list, the full redraw, a replot after a pan or zoom, the time-cursor read-out, and the
// measurement file both ways.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <cstdio>
#include <qcustomplot.h>
#include <unistd.h>

#include "model/global.h"
#include "monitor/chart_data.h"
#include "monitor/channels.h"
#include "monitor/measure_chart.h"
#include "monitor/mes_file.h"

namespace vesk {
namespace {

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

// A chart like the page's: one plot area, layers 1..10 with scales of their own.
struct Chart {
  QCustomPlot plot;
  std::array<QCPAxis*, 11> x{}, y{};
  std::unique_ptr<MeasureChart> chart;
  Chart() {
    plot.resize(1200, 600);
    x[1] = plot.xAxis;
    y[1] = plot.yAxis;
    for (int k = 2; k <= 10; ++k) {
      x[static_cast<size_t>(k)] = plot.axisRect()->addAxis(QCPAxis::atBottom);
      y[static_cast<size_t>(k)] = k == 3 ? plot.yAxis2 : plot.axisRect()->addAxis(k == 4 ? QCPAxis::atRight : QCPAxis::atLeft);
      x[static_cast<size_t>(k)]->setVisible(false);
      y[static_cast<size_t>(k)]->setVisible(k <= 4);
    }
    chart = std::make_unique<MeasureChart>(&plot, x, y);
  }
  void draw(const ChartSeries& s) {
    chart->clearItems();
    for (int k = 1; k <= 4; ++k) {
      chart->setSeries(k, k, Qt::red, s.channel[static_cast<size_t>(k)], false);
      chart->setXRange(k, s.tmin, s.tmax);
      chart->fitY(k, s.channel[static_cast<size_t>(k)].ymin, s.channel[static_cast<size_t>(k)].ymax, 5);
    }
    for (int k = 5; k <= 8; ++k) chart->setSeries(9, k, Qt::black, s.channel[static_cast<size_t>(k)], true);
    chart->setXRange(9, s.tmin, s.tmax);
  }
};

void BM_BuildSeries(benchmark::State& state) {
  const auto samples = Recording(static_cast<size_t>(state.range(0)));
  const auto ch = Channels();
  for (auto _ : state) benchmark::DoNotOptimize(BuildChartSeries(samples, ch, AllShown()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildSeries)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Zoom all: series, traces and one replot.
void BM_FullRedraw(benchmark::State& state) {
  const auto samples = Recording(static_cast<size_t>(state.range(0)));
  const auto ch = Channels();
  Chart c;
  for (auto _ : state) {
    c.draw(BuildChartSeries(samples, ch, AllShown()));
    c.plot.replot(QCustomPlot::rpImmediateRefresh);
  }
}
BENCHMARK(BM_FullRedraw)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Pan and zoom: the traces stand, the visible range moves (the whole recording, then a tenth
// of it, then a second).
void BM_ReplotAfterPan(benchmark::State& state) {
  const auto samples = Recording(1000000);
  Chart c;
  const ChartSeries s = BuildChartSeries(samples, Channels(), AllShown());
  c.draw(s);
  const double span = (s.tmax - s.tmin) / static_cast<double>(state.range(0));
  double start = 0;
  for (auto _ : state) {
    start = std::fmod(start + span / 7, s.tmax - span);
    for (int k : {1, 2, 3, 4, 9}) c.chart->x(k)->setRange(start, start + span);
    c.plot.replot(QCustomPlot::rpImmediateRefresh);
  }
}
BENCHMARK(BM_ReplotAfterPan)->Arg(1)->Arg(10)->Arg(3000)->Unit(benchmark::kMillisecond);

// The time-cursor read-out on every mouse move.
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

void BM_MesFile(benchmark::State& state) {
  const auto samples = Recording(1000000);
  const auto ch = Channels();
  char folder[] = "/tmp/chart-bench-XXXXXX";
  if (!::mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = std::string(folder) + "/long.MES";
  for (auto _ : state) {
    WriteMesFile(path, ch, samples, '.');
    MesFileData d;
    ReadMesFile(path, ch, d);
    benchmark::DoNotOptimize(d.samples.size());
  }
  std::remove(path.c_str());
  ::rmdir(folder);
}
BENCHMARK(BM_MesFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vesk

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
