// What the chart benchmarks share: a chart laid out like the page's, and the process's memory.
#pragma once

#include <QSize>
#include <array>
#include <cstdio>
#include <memory>
#include <qcustomplot.h>
#include <unistd.h>

#include "monitor/chart_data.h"
#include "monitor/measure_chart.h"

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
    chart = std::make_unique<MeasureChart>(&plot, x, y);
    QObject::connect(&plot, &QCustomPlot::beforeReplot, [this] { ++fullReplots; });
    plot.show();
  }
  // What "Zoom all" does with the series: traces, ranges, one replot shown at once.
  void draw(const ChartSeries& s) {
    chart->clearItems();
    for (int k = 1; k <= 4; ++k) {
      chart->setSeries(k, k, Qt::red, s.channel[static_cast<size_t>(k)], false);
      chart->fitY(k, s.channel[static_cast<size_t>(k)].ymin, s.channel[static_cast<size_t>(k)].ymax, 5);
    }
    for (int k = 5; k <= 8; ++k) chart->setSeries(9, k, Qt::black, s.channel[static_cast<size_t>(k)], true);
    chart->setXRange(9, s.tmin, s.tmax);
    plot.replot(QCustomPlot::rpImmediateRefresh);
  }
};

}  // namespace vesk::bench
