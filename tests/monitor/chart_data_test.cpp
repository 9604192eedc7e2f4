#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "monitor/chart_data.h"

namespace vesk {
namespace {

std::array<bool, 9> shownAll() {
  std::array<bool, 9> s{};
  s.fill(true);
  return s;
}

// The traces of SAMPLES over their whole time range, in columns enough to keep every sample.
ScreenTraces everySample(const std::vector<TMessPunkt>& samples, const std::array<TKanal, 9>& ch,
                         const std::array<bool, 9>& shown, const std::vector<double>* gaps = nullptr) {
  ScreenTraces t;
  t.setSource(&samples, gaps);
  for (int k = 1; k <= 8; ++k)
    if (shown[static_cast<size_t>(k)]) t.add(k, ch[static_cast<size_t>(k)].Bit);
  const ChartExtent e = BuildChartExtent(samples, ch, shown);
  t.update(e.tmin, e.tmax, 100000);
  return t;
}

std::vector<std::pair<double, double>> pointsOf(const ScreenTraces& t, int k) {
  std::vector<std::pair<double, double>> p;
  for (const ChartPoint& c : t.points(k)) p.push_back({c.t, c.y});
  return p;
}
using Points = std::vector<std::pair<double, double>>;

TEST(ChartSeriesTest, OneWalkGivesRangeAndTraces) {
  std::array<TKanal, 9> ch{};
  ch[5].Bit = 2;
  ch[6].Bit = 12;  // outside the table: always the base level
  const std::vector<TMessPunkt> samples = {
      {0.5, 10, 1}, {0.5, 3, 5}, {1.0, 0, 6}, {1.5, -4, 1}, {1.5, 2, 5}, {0.2, 99, 200}, {2.5, 7, 1}, {2.0, 1, 5},
  };
  auto shown = shownAll();
  shown[6] = false;
  const ChartExtent s = BuildChartExtent(samples, ch, shown);
  EXPECT_EQ(s.drawn, 8);
  EXPECT_DOUBLE_EQ(s.tmin, 0.2);  // the node of a channel outside 1..8 still counts for the range
  EXPECT_DOUBLE_EQ(s.tmax, 2.5);
  EXPECT_EQ(s.channel[1].count, 3);
  EXPECT_DOUBLE_EQ(s.channel[1].ymin, -4);
  EXPECT_DOUBLE_EQ(s.channel[1].ymax, 10);
  EXPECT_DOUBLE_EQ(s.channel[5].ymin, 47);
  EXPECT_DOUBLE_EQ(s.channel[5].ymax, 57);
  EXPECT_EQ(s.channel[6].count, 0);  // not shown
  EXPECT_EQ(s.channel[2].count, 0);

  const ScreenTraces t = everySample(samples, ch, shown);
  EXPECT_EQ(pointsOf(t, 1), (Points{{0.5, 10}, {1.5, -4}, {2.5, 7}}));
  // Track base 47, bit 2 of 3 and 2 set, of 1 clear.
  EXPECT_EQ(pointsOf(t, 5), (Points{{0.5, 57}, {1.5, 57}, {2.0, 47}}));
  EXPECT_TRUE(t.points(6).empty());
  EXPECT_TRUE(t.points(2).empty());

  // Times out of list order are drawn in time order, equal times in list order.
  const std::vector<TMessPunkt> unsorted = {{2, 1, 3}, {1, 2, 3}, {2, 3, 3}, {0.5, 4, 4}};
  EXPECT_EQ(pointsOf(everySample(unsorted, ch, shownAll()), 3), (Points{{1, 2}, {2, 1}, {2, 3}}));
  // Times no recording can have (a damaged file) are left out of the range and the traces,
  // wherever they stand in the list.
  const double nan = std::nan("");
  for (const std::vector<TMessPunkt>& odd : {std::vector<TMessPunkt>{{0, 1, 1}, {1e300, 9, 1}, {nan, 8, 1}, {2, 3, 1}},
                                             std::vector<TMessPunkt>{{nan, 8, 1}, {2, 3, 1}, {-1e300, 9, 1}, {0, 1, 1}}}) {
    const ChartExtent e = BuildChartExtent(odd, ch, shownAll());
    EXPECT_DOUBLE_EQ(e.tmin, 0);
    EXPECT_DOUBLE_EQ(e.tmax, 2);
    EXPECT_EQ(pointsOf(everySample(odd, ch, shownAll()), 1), (Points{{0, 1}, {2, 3}}));
  }
  const ChartExtent empty = BuildChartExtent({}, ch, shownAll());
  EXPECT_EQ(empty.drawn, 0);
  EXPECT_GT(empty.tmin, empty.tmax);
  EXPECT_TRUE(everySample({}, ch, shownAll()).points(1).empty());
}

TEST(ReadOutTest, LastNodeStrictlyBeforeTheCursor) {
  // A recording's list (times never fall) and the same nodes with one late time in front.
  const std::vector<TMessPunkt> sorted = {{0, 1, 1}, {0, 2, 5}, {1, 3, 1}, {1, 4, 5}, {2, 5, 1}, {3, 6, 2}};
  std::vector<TMessPunkt> unsorted = sorted;
  unsorted.insert(unsorted.begin(), {9, 100, 3});
  struct Case { double x; std::array<std::optional<double>, 4> ch1_2_3_5; };
  const Case cases[] = {
      {0, {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},  // before the first sample
      {1, {1, std::nullopt, std::nullopt, 2}},                         // strictly before: not the nodes at 1 s
      {2.5, {5, std::nullopt, std::nullopt, 4}},
      {10, {5, 6, 100, 4}},
  };
  for (const std::vector<TMessPunkt>* list : {&sorted, static_cast<const std::vector<TMessPunkt>*>(&unsorted)}) {
    ReadOutIndex index;
    for (const Case& c : cases) {
      const auto r = index.query(*list, c.x);
      const bool late = list == &unsorted;
      EXPECT_EQ(r[1], c.ch1_2_3_5[0]) << c.x;
      EXPECT_EQ(r[2], c.ch1_2_3_5[1]) << c.x;
      EXPECT_EQ(r[3], late ? c.ch1_2_3_5[2] : std::nullopt) << c.x;
      EXPECT_EQ(r[5], c.ch1_2_3_5[3]) << c.x;
    }
  }
  ReadOutIndex index;
  EXPECT_FALSE(index.query({}, 5)[1].has_value());
}

TEST(ReadOutTest, FollowsAGrowingList) {
  ReadOutIndex index;
  std::vector<TMessPunkt> list = {{0, 1, 1}, {0, 2, 5}};
  EXPECT_EQ(index.query(list, 1)[5], 2);
  list.push_back({0.5, 3, 5});
  list.back().Kanal = 1;  // the newest node may change its channel once
  list.push_back({1, 4, 5});
  EXPECT_EQ(index.query(list, 2)[5], 4);
  EXPECT_EQ(index.query(list, 0.75)[1], 3);
  EXPECT_EQ(index.query(list, 0.75)[5], 2);
  list.assign({{5, 9, 2}});  // replaced by a shorter list
  EXPECT_EQ(index.query(list, 6)[2], 9);
  EXPECT_FALSE(index.query(list, 6)[5].has_value());
}

// Pauses of the recording break each trace between its last point at or before the pause and
// its next point, and nowhere else.
TEST(ChartSeriesTest, PausesBreakTheTraces) {
  std::array<TKanal, 9> ch{};
  ch[5].Bit = 1;
  const std::vector<TMessPunkt> samples = {
      {0.0, 1, 1}, {0.1, 1, 5}, {0.2, 2, 1}, {0.3, 0, 5},  // pause after 0.3
      {5.0, 3, 1}, {5.1, 1, 5}, {5.2, 4, 1},                // pause after 5.2, channel 5 has no point
      {9.0, 5, 1}, {9.1, 0, 5},
  };
  const std::vector<double> gaps = {0.3, 5.2};
  const ScreenTraces s = everySample(samples, ch, shownAll(), &gaps);
  auto keysOf = [&s](int k) {
    std::vector<std::pair<double, bool>> keys;
    for (const ChartPoint& p : s.points(k)) keys.push_back({p.t, std::isnan(p.y)});
    return keys;
  };
  using K = std::vector<std::pair<double, bool>>;
  EXPECT_EQ(keysOf(1), (K{{0, false}, {0.2, false}, {0.3, true}, {5.0, false}, {5.2, false}, {5.2, true}, {9.0, false}}));
  // Channel 5: its point at 0.3 is before the first pause, and from 5.1 to 9.1 both pauses lie
  // between: one break is enough.
  EXPECT_EQ(keysOf(5), (K{{0.1, false}, {0.3, false}, {0.3, true}, {5.1, false}, {5.2, true}, {9.1, false}}));
}

// What a column of the plot area shows of a trace: the values it spans and the samples where
// its lines come in and go out, and the pauses in it.
struct Column {
  double first = NAN, last = NAN, low = INFINITY, high = -INFINITY;
  int breaks = 0;
  bool operator==(const Column&) const = default;
};
[[maybe_unused]] std::ostream& operator<<(std::ostream& o, const Column& c) {
  return o << "first " << c.first << " last " << c.last << " low " << c.low << " high " << c.high << " breaks "
           << c.breaks;
}
using Picture = std::map<int64_t, Column>;

Picture pictureOf(const std::vector<ChartPoint>& points, double low, double high, int columns) {
  Picture p;
  const double scale = columns / (high - low);  // columns a second, as the traces count them
  for (const ChartPoint& c : points) {
    if (c.t < low || c.t > high) continue;
    const auto at = std::min<int64_t>(columns - 1, static_cast<int64_t>((c.t - low) * scale));
    Column& col = p[at];
    if (std::isnan(c.y)) {
      ++col.breaks;
      continue;
    }
    if (std::isnan(col.first)) col.first = c.y;
    col.last = c.y;
    col.low = std::min(col.low, c.y);
    col.high = std::max(col.high, c.y);
  }
  return p;
}

// Every sample of channel K of SAMPLES as it would be drawn, pauses as NaN points.
std::vector<ChartPoint> everyPoint(const std::vector<TMessPunkt>& samples, int k, int bit,
                                   const std::vector<double>& gaps) {
  std::vector<ChartPoint> out;
  for (const TMessPunkt& p : samples) {
    if (p.Kanal != k) continue;
    if (!out.empty()) {
      const auto g = std::lower_bound(gaps.begin(), gaps.end(), out.back().t);
      if (g != gaps.end() && *g < p.Time) out.push_back({*g, NAN});
    }
    out.push_back({p.Time, TraceValue(p, bit)});
  }
  return out;
}

// A long recording of one analog and one digital channel with single-sample spikes, short
// pulses and pauses.
struct SpikyRecording {
  std::vector<TMessPunkt> samples;
  std::vector<double> gaps;
  static constexpr int kBit = 3;
  SpikyRecording() {
    for (int i = 0; i < 200000; ++i) {
      const double t = i * 0.002;
      const double spike = i % 9973 == 0 ? 5000 : i % 7919 == 0 ? -5000 : 0;
      samples.push_back({t, 100 * std::sin(t) + spike, 1});
      samples.push_back({t + 0.001, i % 5003 == 0 ? 8.0 : 0.0, 5});  // one-sample pulses of bit 3
      if (i % 30011 == 0 && i > 0) gaps.push_back(t + 0.001);
    }
  }
  ScreenTraces traces(const std::vector<TMessPunkt>& list) const {
    ScreenTraces t;
    t.setSource(&list, &gaps);
    t.add(1, 0);
    t.add(5, kBit);
    return t;
  }
};

// The traces hold a few points a column, and every column shows what it shows with every
// sample drawn, at any range: the values it spans, the samples where its lines come in and go
// out, its pauses; the lines run on from the last sample before the range to the first after.
TEST(ChartSeriesTest, TracesShowWhatEverySampleWouldShow) {
  const SpikyRecording rec;
  struct Range { double low, high; int columns; };
  const double end = rec.samples.back().Time;
  for (const Range& r : {Range{0, end, 1200}, Range{0, end, 317}, Range{37.3, 61.9, 1600}, Range{100, 100.01, 800}}) {
    ScreenTraces traces = rec.traces(rec.samples);
    EXPECT_EQ(traces.update(r.low, r.high, r.columns), (1u << 1) | (1u << 5));
    for (int k : {1, 5}) {
      const std::string what = std::to_string(r.low) + ".." + std::to_string(r.high) + " channel " + std::to_string(k);
      const std::vector<ChartPoint> every = everyPoint(rec.samples, k, k == 5 ? rec.kBit : 0, rec.gaps);
      const std::vector<ChartPoint>& p = traces.points(k);
      EXPECT_LE(p.size(), 4u * r.columns + rec.gaps.size() + 2) << what;
      const Picture shown = pictureOf(p, r.low, r.high, r.columns);
      const Picture all = pictureOf(every, r.low, r.high, r.columns);
      EXPECT_EQ(shown.size(), all.size()) << what;
      for (const auto& [column, c] : all) {
        const auto it = shown.find(column);
        ASSERT_TRUE(it != shown.end()) << what << " column " << column;
        ASSERT_EQ(it->second, c) << what << " column " << column;
      }
      const auto before = std::find_if(every.rbegin(), every.rend(), [&](const ChartPoint& c) { return c.t < r.low; });
      const auto after = std::find_if(every.begin(), every.end(), [&](const ChartPoint& c) { return c.t > r.high; });
      ASSERT_FALSE(p.empty()) << what;
      if (before != every.rend()) {
        EXPECT_EQ(p.front().t, before->t) << what;
      }
      if (after != every.end()) {
        EXPECT_EQ(p.back().t, after->t) << what;
      }
    }
  }
  // The spikes are there at the widest view.
  ScreenTraces traces = rec.traces(rec.samples);
  traces.update(0, end, 300);
  double low = 0, high = 0;
  for (const ChartPoint& c : traces.points(1)) low = std::min(low, c.y), high = std::max(high, c.y);
  EXPECT_LT(low, -4000);
  EXPECT_GT(high, 4000);
}

// A recording's traces follow its list as it grows, and a newest sample that changes its
// channel after it was drawn, point for point as if made anew.
TEST(ChartSeriesTest, TracesFollowAGrowingList) {
  const SpikyRecording rec;
  for (bool retold : {false, true}) {
    std::vector<TMessPunkt> list;
    ScreenTraces growing = rec.traces(list);
    const double low = 50, high = 250;
    for (size_t i = 0; i < rec.samples.size(); i += 777) {
      list.insert(list.end(), rec.samples.begin() + static_cast<ptrdiff_t>(i),
                  rec.samples.begin() + static_cast<ptrdiff_t>(std::min(i + 777, rec.samples.size())));
      growing.update(low, high, 900);
      if (retold && i % (777 * 40) == 0) list.back().Kanal = list.back().Kanal == 1 ? 5 : 1;
    }
    growing.update(low, high, 900);
    ScreenTraces anew = rec.traces(list);
    anew.update(low, high, 900);
    for (int k : {1, 5}) {
      ASSERT_EQ(growing.points(k).size(), anew.points(k).size()) << retold << " " << k;
      for (size_t i = 0; i < anew.points(k).size(); ++i) {
        EXPECT_EQ(growing.points(k)[i].t, anew.points(k)[i].t) << retold << " " << k << " " << i;
        const double a = growing.points(k)[i].y, b = anew.points(k)[i].y;
        EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << retold << " " << k << " " << i;
      }
    }
  }
}

// Two traces' points are the same, point for point (pauses as NaN).
void expectSamePoints(const ScreenTraces& a, const ScreenTraces& b, int k, const std::string& what) {
  ASSERT_EQ(a.points(k).size(), b.points(k).size()) << what << " channel " << k;
  for (size_t i = 0; i < a.points(k).size(); ++i) {
    const ChartPoint p = a.points(k)[i], q = b.points(k)[i];
    ASSERT_EQ(p.t, q.t) << what << " channel " << k << " point " << i;
    ASSERT_TRUE(p.y == q.y || (std::isnan(p.y) && std::isnan(q.y))) << what << " channel " << k << " point " << i;
  }
}

// The extents are the same, value for value.
void expectSameExtent(const ChartExtent& a, const ChartExtent& b, const std::string& what) {
  EXPECT_EQ(a.tmin, b.tmin) << what;
  EXPECT_EQ(a.tmax, b.tmax) << what;
  EXPECT_EQ(a.drawn, b.drawn) << what;
  const auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
  for (size_t k = 1; k <= 8; ++k) {
    EXPECT_EQ(a.channel[k].count, b.channel[k].count) << what << " channel " << k;
    EXPECT_TRUE(same(a.channel[k].ymin, b.channel[k].ymin)) << what << " channel " << k;
    EXPECT_TRUE(same(a.channel[k].ymax, b.channel[k].ymax)) << what << " channel " << k;
  }
}

// A file loaded into the list gives it other content of the same length, equal where the
// traces look at a few samples: once told, they draw the new content, not the old summary.
TEST(ChartSeriesTest, AListReplacedInPlaceIsDrawnAnew) {
  std::vector<TMessPunkt> list;
  for (size_t i = 0; i < 200000; ++i) list.push_back({static_cast<double>(i) * 0.001, static_cast<double>(i % 13), 1});
  std::vector<double> gaps;
  ScreenTraces t;
  t.setSource(&list, &gaps);
  t.add(1, 0);
  t.update(0, 200, 40);
  for (size_t i = 0; i < list.size(); ++i)
    if (i % 1000 == 500) list[i].Value = 500;  // none of the few samples looked at
  t.listReplaced();
  t.clear();
  t.add(1, 0);
  t.update(0, 200, 40);
  ScreenTraces anew;
  anew.setSummaryUsed(false);
  anew.setSource(&list, &gaps);
  anew.add(1, 0);
  anew.update(0, 200, 40);
  expectSamePoints(t, anew, 1, "replaced");
}

// A whole view read from the block summary draws the very points of a walk over every sample,
// and it reads most of a dense list from the summary: eight channels with ties of equal values,
// digital tracks, pauses inside blocks and at their edges, a value that is no number, times no
// recording has, a list out of time order, ranges cut inside the list, and a list that grows
// or is replaced under the same traces.
TEST(ChartSeriesTest, TheBlockSummaryDrawsWhatTheFullWalkDraws) {
  constexpr size_t kBlock = 1024;  // the summary's block, in samples
  struct Case {
    std::string name;
    size_t n;
    int columns;
    double lowPart = 0, highPart = 1;  // of the list's time range
    std::vector<double> gapsAt = {};   // pauses after these sample numbers (+0.5 of a step)
    bool nanValue = false, badTimes = false, shuffled = false;
    bool dense = true;  // most of it read from the summary
  };
  const std::vector<Case> cases = {
      {.name = "dense", .n = 300000, .columns = 40},
      {.name = "one column", .n = 100000, .columns = 1},
      {.name = "odd columns", .n = 250000, .columns = 137, .dense = false},
      {.name = "a column a block", .n = 8 * kBlock * 50, .columns = 50},
      {.name = "cut range", .n = 300000, .columns = 60, .lowPart = 0.137, .highPart = 0.861},
      {.name = "pauses",
       .n = 300000,
       .columns = 40,
       .gapsAt = {5000.5, 2.0 * kBlock - 1, 7.0 * kBlock, 7.0 * kBlock + 3, 150000.5, 299990}},
      {.name = "no number", .n = 200000, .columns = 30, .nanValue = true},
      {.name = "unusable times", .n = 200000, .columns = 30, .badTimes = true},
      {.name = "out of order", .n = 200000, .columns = 30, .shuffled = true},
      {.name = "sparse", .n = 20000, .columns = 1200, .dense = false},
  };
  std::array<TKanal, 9> ch{};
  for (size_t k = 5; k <= 8; ++k) ch[k].Bit = static_cast<uint8_t>(k - 4);
  for (const Case& c : cases) {
    std::vector<TMessPunkt> list;
    std::vector<double> gaps;
    const double step = 0.001;
    for (size_t i = 0; i < c.n; ++i) {
      const auto k = static_cast<uint8_t>(i % 8 + 1);
      const double t = static_cast<double>(i) * step;
      // Few distinct values, so lows and highs repeat within a column; spikes now and then.
      double v = k <= 4 ? static_cast<double>((i * 7 + k) % 13) - 6 : static_cast<double>((i / 37) % 16);
      if (k == 2 && i % 4099 == 0) v = i % 2 ? 900 : -900;
      list.push_back({t, v, k});
    }
    for (double g : c.gapsAt) gaps.push_back(g * step);
    if (c.nanValue) list[kBlock * 5 + 17].Value = NAN, list[c.n / 2].Value = NAN;
    if (c.badTimes) list[kBlock * 3 + 1].Time = 1e12, list[c.n - 5].Time = NAN;
    if (c.shuffled)
      for (size_t i = 0; i + 3000 < c.n; i += 7919) std::swap(list[i], list[i + 3000]);
    const ChartExtent e = BuildChartExtent(list, ch, shownAll());
    const double low = e.tmin + (e.tmax - e.tmin) * c.lowPart, high = e.tmin + (e.tmax - e.tmin) * c.highPart;
    auto make = [&](bool summary) {
      ScreenTraces t;
      t.setSummaryUsed(summary);
      t.setSource(&list, &gaps);
      for (int k = 1; k <= 8; ++k) t.add(k, ch[static_cast<size_t>(k)].Bit);
      return t;
    };
    ScreenTraces fast = make(true), full = make(false);
    // The ranges too, of every channel and of some, before any trace was drawn.
    std::array<bool, 9> some = shownAll();
    some[3] = some[6] = false;
    for (const auto& shown : {shownAll(), some}) {
      ScreenTraces bare;
      expectSameExtent(bare.extent(&list, ch, shown), BuildChartExtent(list, ch, shown), c.name + " extent");
    }
    expectSameExtent(fast.extent(&list, ch, shownAll()), e, c.name + " extent");
    fast.update(low, high, c.columns);
    full.update(low, high, c.columns);
    for (int k = 1; k <= 8; ++k) expectSamePoints(fast, full, k, c.name);
    if (c.dense) {
      EXPECT_LT(fast.walked(), static_cast<int64_t>(c.n) / 4) << c.name;
    }
    EXPECT_GE(full.walked(), static_cast<int64_t>(c.n * (c.highPart - c.lowPart)) - 2) << c.name;
    // Drawn again after the chart was cleared, then grown by a block and a half (drawn at
    // once, then in full), then another digital track: still the same points.
    fast.clear();
    for (int k = 1; k <= 8; ++k) fast.add(k, ch[static_cast<size_t>(k)].Bit);
    fast.update(low, high, c.columns);
    for (int k = 1; k <= 8; ++k) expectSamePoints(fast, full, k, c.name + " again");
    for (size_t i = 0; i < kBlock * 3 / 2; ++i) list.push_back({e.tmax + static_cast<double>(i + 1) * step, 1.0 * (i % 5), static_cast<uint8_t>(i % 8 + 1)});
    fast.update(low, high, c.columns);
    full.update(low, high, c.columns);
    for (int k = 1; k <= 8; ++k) expectSamePoints(fast, full, k, c.name + " grown");
    const double end = list.back().Time;
    fast.update(e.tmin, end, c.columns);
    full.update(e.tmin, end, c.columns);
    for (int k = 1; k <= 8; ++k) expectSamePoints(fast, full, k, c.name + " grown, all");
    fast.add(6, 4);
    full.add(6, 4);
    fast.update(e.tmin, end, c.columns);
    full.update(e.tmin, end, c.columns);
    for (int k = 1; k <= 8; ++k) expectSamePoints(fast, full, k, c.name + " other track");
    std::array<TKanal, 9> other = ch;
    other[6].Bit = 4;
    expectSameExtent(fast.extent(&list, other, shownAll()), BuildChartExtent(list, other, shownAll()),
                     c.name + " other track, extent");
    // The same list replaced by another of the same length.
    for (TMessPunkt& p : list) p.Value = p.Kanal <= 4 ? -p.Value : p.Value + 1;
    fast.clear();
    for (int k = 1; k <= 8; ++k) fast.add(k, k == 6 ? 4 : ch[static_cast<size_t>(k)].Bit);
    fast.update(e.tmin, end, c.columns);
    full.update(e.tmin, end, c.columns + 1);  // made anew by another width, then back
    full.update(e.tmin, end, c.columns);
    for (int k = 1; k <= 8; ++k) expectSamePoints(fast, full, k, c.name + " replaced");
    expectSameExtent(fast.extent(&list, ch, shownAll()), BuildChartExtent(list, ch, shownAll()), c.name + " replaced, extent");
  }
}

// A recording is told to be saved while the next growth of its list (a copy of every sample)
// still fits beside a reserve.
TEST(ChartSeriesTest, MemoryRunsLowBeforeTheListCanNoLongerGrow) {
  struct Case { int64_t available; size_t samples; bool low; };
  const int64_t reserve = int64_t{128} << 20;
  const int64_t copy = sizeof(TMessPunkt) * 1000000;
  for (const Case& c : {Case{-1, 100000000, false}, Case{reserve + copy + 1, 1000000, false},
                        Case{reserve + copy - 1, 1000000, true}, Case{reserve - 1, 0, true}})
    EXPECT_EQ(RecordingMemoryLow(c.available, c.samples), c.low) << c.available << " " << c.samples;
}

// The full redraw's choice: each channel's own layer and scale, the digital tracks in their
// order, the file's check boxes in file mode, a fitted scale only for an active analog channel
// with samples.
TEST(ChartPlanTest, ChannelsLayersScalesAndTracks) {
  std::array<TKanal, 9> live{}, file{};
  for (size_t k = 1; k <= 8; ++k) {
    live[k].Einheit = "L" + std::to_string(k);
    live[k].Bit = static_cast<uint8_t>(k);
    live[k].Aktiv = k % 2 == 1;  // 1, 3, 5, 7
    file[k].Einheit = "F" + std::to_string(k);
    file[k].Bit = static_cast<uint8_t>(10 + k);
    file[k].Aktiv = true;
  }
  std::array<bool, 9> checked{};
  checked[2] = checked[6] = true;
  // Live: the live channels as they are; file mode: the file's, active as checked.
  const std::array<TKanal, 9> drawnLive = DrawnChannels(false, file, checked, live);
  const std::array<TKanal, 9> drawnFile = DrawnChannels(true, file, checked, live);
  for (size_t k = 1; k <= 8; ++k) {
    EXPECT_EQ(drawnLive[k].Einheit, live[k].Einheit);
    EXPECT_EQ(drawnLive[k].Aktiv, live[k].Aktiv) << k;
    EXPECT_EQ(drawnFile[k].Einheit, file[k].Einheit);
    EXPECT_EQ(drawnFile[k].Aktiv, k == 2 || k == 6) << k;
  }

  ChartExtent e;
  e.tmin = 2, e.tmax = 9, e.drawn = 42;
  e.channel[1] = {3, 10, 30};   // span 20: 1 of margin each way
  e.channel[2] = {0, 0, 0};     // no samples: not fitted
  e.channel[3] = {1, 7, 7};     // no span: half a unit each way
  e.channel[4] = {5, -4, 6};    // inactive: not fitted
  std::array<bool, 9> shown{};
  shown[1] = shown[4] = shown[5] = shown[8] = true;
  const ChartPlan plan = PlanChart(drawnLive, shown, e, true);
  EXPECT_EQ(plan.tmin, 2);
  EXPECT_EQ(plan.tmax, 9);
  EXPECT_EQ(plan.drawn, 42);
  const struct {
    size_t k;
    int layer;
    bool scale, traced, fitted;
    double low, high;
    std::string unit;
    bool track;
    double base;
  } cases[] = {
      {1, 1, true, true, true, 9, 31, "L1", false, 0},
      {2, 2, false, false, false, 0, 0, "", false, 0},
      {3, 3, true, false, true, 6.5, 7.5, "", false, 0},
      {4, 4, false, true, false, 0, 0, "L4", false, 0},
      {5, 9, false, true, false, 0, 0, "", true, 47},
      {6, 9, false, false, false, 0, 0, "", false, 33},
      {7, 9, false, false, false, 0, 0, "", true, 19},
      {8, 9, false, true, false, 0, 0, "", false, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.k);
    const ChartChannelPlan& p = plan.channel[c.k];
    EXPECT_EQ(p.layer, c.layer);
    EXPECT_EQ(p.scaleShown, c.scale);
    EXPECT_EQ(p.traced, c.traced);
    EXPECT_EQ(p.bit, static_cast<int>(c.k));
    EXPECT_EQ(p.unit, c.unit);
    EXPECT_EQ(p.fitted, c.fitted);
    if (c.fitted) {
      EXPECT_DOUBLE_EQ(p.yLow, c.low);
      EXPECT_DOUBLE_EQ(p.yHigh, c.high);
    }
    EXPECT_EQ(p.track, c.track);
    if (c.k >= 5) EXPECT_EQ(p.trackBase, c.base);
  }
  // Without the automatic range no scale is fitted.
  const ChartPlan kept = PlanChart(drawnLive, shown, e, false);
  for (size_t k = 1; k <= 4; ++k) EXPECT_FALSE(kept.channel[k].fitted) << k;
}

}  // namespace
}  // namespace vesk
