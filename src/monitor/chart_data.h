// What the chart draws from the sample list, computed without a window: the series of each
// drawn channel, the time range, and the time-cursor read-out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/global.h"

namespace vesk {

struct ChartPoint {
  double t = 0;
  double y = 0;
};

struct ChannelSeries {
  std::vector<ChartPoint> points;  // in list order; digital channels hold track levels
  bool sorted = true;              // times never decrease in list order
  double ymin = 0, ymax = 0;       // of the points (valid when there are points)
};

struct ChartSeries {
  std::array<ChannelSeries, 9> channel;  // 1..8
  double tmin = 9999999999.0;
  double tmax = -1.0;
  int64_t drawn = 0;  // every node walked, whatever its channel
};

// Whether T can be the time of a sample: a finite number of seconds within about thirty
// years either way. Other times (from a damaged or foreign file) are left out of the chart.
inline bool SampleTimeUsable(double t) { return t >= -1e9 && t <= 1e9; }

// One walk over SAMPLES: the time range over all nodes with a usable time, and the series of every channel k
// with SHOWN[k]; digital channels 5..8 as levels of their track by the bit of CHANNELS[k].
// Nodes of channels outside 1..8 count for the time range only. GAPS (ascending) are times at
// which the recording stood still: a trace whose neighbouring points lie on either side of
// one (the earlier at or before it) gets a point of value NaN there, so it is not joined
// across the pause.
ChartSeries BuildChartSeries(const std::vector<TMessPunkt>& samples, const std::array<TKanal, 9>& channels,
                             const std::array<bool, 9>& shown, const std::vector<double>& gaps = {});

// Whether a recording of SAMPLES samples has come so near the end of the machine's memory
// (AVAILABLE bytes left; negative: unknown) that the user must be told to save and stop while
// the stop's redraw still fits: it needs a series point and a trace point per sample, and a
// reserve for the rest of the program.
bool RecordingMemoryLow(int64_t available, size_t samples);

// The time-cursor read-out: for each channel the last node in list order whose time lies
// strictly before a cursor time. Keeps what it learnt about the list between queries, so a
// long recording answers at once; it notices a list that grew or shrank by itself, and
// reset() makes it start over after the list was replaced.
class ReadOutIndex {
 public:
  void reset();
  std::array<std::optional<double>, 9> query(const std::vector<TMessPunkt>& samples, double x);

 private:
  void sync(const std::vector<TMessPunkt>& samples);
  size_t known_ = 0;
  bool sorted_ = true;
  double lastTime_ = 0;
  std::array<size_t, 9> first_{};  // first index of each channel + 1 (0: none seen)
};

}  // namespace vesk
