// What the chart benchmarks share: a chart laid out like the page's, and the process's memory.
#pragma once

#include <QSize>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>
#include <qcustomplot.h>
#include <unistd.h>

#include "monitor/chart_data.h"
#include "app/measure_chart.h"

namespace vesk::bench {

// The resident memory of the process in bytes.
inline double ResidentBytes() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

// The window sizes the chart is measured at: the default, and a full-screen window.
constexpr int kDefault = 0, kLarge = 1;
inline QSize PlotSize(int64_t which) { return which == kLarge ? QSize(1600, 900) : QSize(1200, 600); }

// A chart like the page's, shown: one plot area, layers 1..10 with scales of their own.
struct Chart {
  QCustomPlot plot;
  std::array<QCPAxis*, 11> x{}, y{};
  std::unique_ptr<MeasureChart> chart;
  int fullReplots = 0;
  explicit Chart(int64_t size = kDefault) {
    plot.resize(PlotSize(size));
    x[1] = plot.xAxis;
    y[1] = plot.yAxis;
    for (int k = 2; k <= 10; ++k) {
      x[static_cast<size_t>(k)] = plot.axisRect()->addAxis(QCPAxis::atBottom);
      y[static_cast<size_t>(k)] = k == 3 ? plot.yAxis2 : plot.axisRect()->addAxis(k == 4 ? QCPAxis::atRight : QCPAxis::atLeft);
      x[static_cast<size_t>(k)]->setVisible(false);
      y[static_cast<size_t>(k)]->setVisible(k <= 4);
    }
    chart = std::make_unique<MeasureChart>(SystemClock(), &plot, x, y);
    QObject::connect(&plot, &QCustomPlot::beforeReplot, [this] { ++fullReplots; });
    plot.show();
  }
  // What "Zoom all" does with SAMPLES: their ranges, the traces of the channels of SHOWN (all:
  // none given), one replot shown at once.
  void draw(const std::vector<TMessPunkt>& samples, const std::array<TKanal, 9>& channels,
            std::optional<std::array<bool, 9>> shown = std::nullopt) {
    if (!shown) shown.emplace().fill(true);
    chart->clearItems();
    const ChartExtent e = chart->extent(&samples, channels, *shown);
    chart->drawFrom(&samples, nullptr);
    for (int k = 1; k <= 8; ++k) {
      const auto i = static_cast<size_t>(k);
      if (!(*shown)[i]) continue;
      chart->addTrace(k, k <= 4 ? Qt::red : Qt::black, channels[i].Bit);
      if (k <= 4) chart->fitY(k, e.channel[i].ymin, e.channel[i].ymax, 5);
    }
    chart->setXRange(9, e.tmin, e.tmax);
    plot.replot(QCustomPlot::rpImmediateRefresh);
  }
};

}  // namespace vesk::bench
