// What the chart draws from the sample list, computed without a window: the time and value
// ranges of the drawn channels, the points of their traces for the range shown, and the
// time-cursor read-out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/global.h"

namespace vesk {

struct ChartPoint {
  double t = 0;
  double y = 0;
};

struct ChannelExtent {
  int64_t count = 0;          // the channel's samples
  double ymin = 0, ymax = 0;  // of its drawn values (valid when it has samples)
};

struct ChartExtent {
  std::array<ChannelExtent, 9> channel;  // 1..8
  double tmin = 9999999999.0;
  double tmax = -1.0;
  int64_t drawn = 0;  // every node walked, whatever its channel
};

// Whether T can be the time of a sample: a finite number of seconds within about thirty
// years either way. Other times (from a damaged or foreign file) are left out of the chart.
inline bool SampleTimeUsable(double t) { return t >= -1e9 && t <= 1e9; }

// The value a trace draws for sample P: an analog channel's value, a digital channel's level
// of its track by BIT.
double TraceValue(const TMessPunkt& p, int bit);

// One walk over SAMPLES: the time range over all nodes with a usable time, and the value range
// of every channel k
// with SHOWN[k]; digital channels 5..8 as levels of their track by the bit of CHANNELS[k].
// Nodes of channels outside 1..8 count for the time range only.
ChartExtent BuildChartExtent(const std::vector<TMessPunkt>& samples, const std::array<TKanal, 9>& channels,
                             const std::array<bool, 9>& shown);

// --- The full redraw's channel choice ---

// The channels a full redraw draws: in file mode a loaded file's channels, each active as its
// check box FILECHECKED[k] says; otherwise the live channels.
std::array<TKanal, 9> DrawnChannels(bool fileMode, const std::array<TKanal, 9>& fileChannels,
                                    const std::array<bool, 9>& fileChecked, const std::array<TKanal, 9>& liveChannels);

// The y range that shows YMIN..YMAX with MARGINPERCENT of the span added at each end; a span
// of nothing gets half a unit either way.
std::pair<double, double> FittedRange(double ymin, double ymax, double marginPercent);
// The margin of a y scale fitted to its data, per cent of the span at each end.
constexpr double kFitMarginPercent = 5;

// How the full redraw shows channel k.
struct ChartChannelPlan {
  int layer = 0;            // the layer of its trace: its own (1..4) or the digital one (9)
  bool scaleShown = false;  // analog: the channel is active, its layer and scale are shown
  bool traced = false;      // its trace is drawn (and an analog scale gets its unit and grid)
  int bit = 0;              // digital: the bit its track follows
  std::string unit;         // analog: the scale's label
  bool fitted = false;      // analog: its y scale is set to yLow..yHigh
  double yLow = 0, yHigh = 0;
  bool track = false;       // digital: the channel is active, its base line and label are shown
  double trackBase = 0;     // digital: its base line's level on the digital layer
};
struct ChartPlan {
  std::array<ChartChannelPlan, 9> channel;  // 1..8
  double tmin = 0, tmax = 0;                // the time range of every layer
  int64_t drawn = 0;                        // the count the caption shows
};
// The full redraw of CHANNELS, channel k drawn when SHOWN[k]: EXTENT of their samples gives the
// time range and, with AUTORANGE, each active analog channel with samples its fitted y scale.
ChartPlan PlanChart(const std::array<TKanal, 9>& channels, const std::array<bool, 9>& shown, const ChartExtent& extent,
                    bool autoRange);

// The traces of the sample list as the screen can show them. The time range shown is cut into
// columns (one a pixel); in each column a channel's samples come down to its first, lowest,
// highest and last, in time order. Every column so spans the values it spans with every sample
// drawn, and the lines between columns join the same samples; a column of four samples or fewer
// keeps them all. Each trace also keeps its last sample before the range and its first after
// it, so its lines run on to the edges. A trace whose neighbouring samples lie on either side
// of a pause of the recording (the earlier at or before it) gets a point of value NaN there,
// so it is not joined across the pause. Samples are taken in time order, those of equal time
// in list order.
//
// The traces hold a few points a column, however long the list: the list itself is read again
// at each update, so it may grow (a recording) and the points follow with the samples added.
// A whole view of a huge list reads, for most of it, a summary of each block of samples in
// time order (each channel's first, lowest, highest and last, as a column keeps them): a block
// that lies within one column, where the column already keeps its four points, stands for its
// samples with the very points they would give. The summary is made once, at the first full
// redraw of the list, and kept as the list grows; it is a few per cent of the list's memory.
class ScreenTraces {
 public:
  // The list drawn and the times at which the recording stood still (ascending; null: none).
  // Both must outlive the traces; they are read at every update and may have grown.
  void setSource(const std::vector<TMessPunkt>* samples, const std::vector<double>* gaps);
  // Channel K (1..8) is drawn; a digital one as levels of its track by BIT.
  void add(int k, int bit);
  // No channel is drawn. What was learnt about the list stays while the list is the same one
  // (see syncOrder).
  void clear();
  // The list was given other content in the same place (a file loaded into it): nothing learnt
  // about the old content counts. The look at a few samples in syncOrder cannot prove a list
  // of the same length unchanged.
  void listReplaced() { forgetOrder(); }
  // Whether the block summary is read (a test switch: off, every sample is walked).
  void setSummaryUsed(bool used) {
    summaryUsed_ = used;
    stale_ = true;
  }
  // Brings the traces up to date for the time range LOW..HIGH in COLUMNS columns: anew when
  // the range, the columns or the list's order changed, else with the samples added since.
  // Returns the channels whose points changed (bit k for channel k).
  unsigned update(double low, double high, int columns);
  // BuildChartExtent of SAMPLES, read for most of a long list from the block summary (made
  // here when missing): SAMPLES becomes the list drawn, as by setSource with the pauses kept.
  ChartExtent extent(const std::vector<TMessPunkt>* samples, const std::array<TKanal, 9>& channels,
                     const std::array<bool, 9>& shown);
  // Samples the last update read one by one (the rest it read from the block summary).
  int64_t walked() const { return walked_; }
  // Channel K's points in time order (as of the last update).
  const std::vector<ChartPoint>& points(int k) const { return traces_[static_cast<size_t>(k)].points; }

 private:
  struct Trace {
    bool on = false;
    int bit = 0;
    std::vector<ChartPoint> points;
    size_t open = 0;  // points at the end that belong to the column still being filled
    int64_t column = 0;
    int64_t inColumn = 0;  // samples in that column
    ChartPoint first, last, lowest, highest;
    int64_t lowestAt = 0, highestAt = 0;  // their places in the column
    bool unsettled = false;  // the column's points are not those of its samples yet (settle)
    bool any = false;      // a sample was taken
    double lastTime = 0;   // of the last sample taken
    bool after = false;    // its first sample after the range is taken
  };

  // One channel's samples of a block, as a column that took them alone would hold them.
  struct Summary {
    int32_t count = 0;
    int32_t lowestAt = 0, highestAt = 0;  // places among the channel's samples of the block
    ChartPoint first, last, lowest, highest;
  };
  static constexpr size_t kBlock = 1024;  // samples a block, in time order
  struct Block {
    double t0 = 0, t1 = 0;  // the times of its first and last sample
    bool plain = true;      // every time usable and every value a number
    std::array<Summary, 8> channel;  // 1..8
  };

  size_t at(size_t pos) const { return order_.empty() ? pos : order_[pos]; }
  const TMessPunkt& sample(size_t pos) const { return (*samples_)[at(pos)]; }
  void forgetOrder();
  void syncOrder();
  int64_t columnOf(double t) const;
  void take(Trace& tr, double t, double y);
  // Puts the points of the column being filled, when more samples came to it than it keeps.
  void settle(Trace& tr);
  // The summary of every whole block of the list known, digital channels of WHICH (bit k) by
  // their tracks in BITS.
  void summarise(const std::array<int, 9>& bits, unsigned which);
  // Takes block B into the traces it can stand for; returns those channels (bit k).
  unsigned absorb(const Block& b);
  unsigned walk(size_t from);
  void rebuild();

  const std::vector<TMessPunkt>* samples_ = nullptr;
  const std::vector<double>* gaps_ = nullptr;
  std::array<Trace, 9> traces_;
  bool stale_ = true;  // to be built anew
  double low_ = 0, high_ = 0, scale_ = 0;
  int64_t columns_ = 0;
  size_t fed_ = 0;       // positions walked
  size_t gapsKnown_ = 0;
  // The list's time order, as far as known: the positions are the list's own while its times
  // never decrease, else those of ORDER_.
  size_t known_ = 0;
  // Samples spread over the list known and its newest, as they were: the list is another one
  // when one of them differs (the newest may change its channel once).
  static constexpr size_t kProbes = 9;
  std::array<size_t, kProbes> probeAt_{};
  std::array<TMessPunkt, kProbes> probe_{};
  bool sorted_ = true;
  std::vector<size_t> order_;
  std::array<size_t, 9> firstPos_{}, lastPos_{};  // of each channel (SIZE_MAX: none)
  bool summaryUsed_ = true;
  int64_t walked_ = 0;
  std::vector<Block> blocks_;       // of the list's time order, from its start
  std::array<int, 9> blockBits_{};  // the tracks by which the digital channels were summed up
};

// Whether a recording of SAMPLES samples has come so near the end of the machine's memory
// (AVAILABLE bytes left; negative: unknown) that the user must be told to save and stop while
// that still fits: the sample list's next growth copies it whole, and the rest of the program
// needs a reserve; the chart's redraw and the save need nothing per sample.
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
