#include <gtest/gtest.h>

#include <cmath>

#include "monitor/chart_data.h"

namespace vesk {
namespace {

std::array<bool, 9> shownAll() {
  std::array<bool, 9> s{};
  s.fill(true);
  return s;
}

TEST(ChartSeriesTest, OneWalkGivesRangeAndSeries) {
  std::array<TKanal, 9> ch{};
  ch[5].Bit = 2;
  ch[6].Bit = 12;  // outside the table: always the base level
  const std::vector<TMessPunkt> samples = {
      {0.5, 10, 1}, {0.5, 3, 5}, {1.0, 0, 6}, {1.5, -4, 1}, {1.5, 2, 5}, {0.2, 99, 200}, {2.5, 7, 1}, {2.0, 1, 5},
  };
  auto shown = shownAll();
  shown[6] = false;
  const ChartSeries s = BuildChartSeries(samples, ch, shown);
  EXPECT_EQ(s.drawn, 8);
  EXPECT_DOUBLE_EQ(s.tmin, 0.2);  // the node of a channel outside 1..8 still counts for the range
  EXPECT_DOUBLE_EQ(s.tmax, 2.5);
  const ChannelSeries& a = s.channel[1];
  ASSERT_EQ(a.points.size(), 3u);
  EXPECT_DOUBLE_EQ(a.points[1].y, -4);
  EXPECT_DOUBLE_EQ(a.ymin, -4);
  EXPECT_DOUBLE_EQ(a.ymax, 10);
  EXPECT_TRUE(a.sorted);
  const ChannelSeries& d = s.channel[5];  // track base 47, bit 2 of 3 and 2 set, of 1 clear
  ASSERT_EQ(d.points.size(), 3u);
  EXPECT_EQ(d.points[0].y, 57);
  EXPECT_EQ(d.points[1].y, 57);
  EXPECT_EQ(d.points[2].y, 47);
  EXPECT_TRUE(s.channel[6].points.empty());  // not shown
  EXPECT_TRUE(s.channel[2].points.empty());

  const ChartSeries unsorted = BuildChartSeries({{2, 1, 3}, {1, 2, 3}}, ch, shownAll());
  EXPECT_FALSE(unsorted.channel[3].sorted);
  const ChartSeries empty = BuildChartSeries({}, ch, shownAll());
  EXPECT_EQ(empty.drawn, 0);
  EXPECT_GT(empty.tmin, empty.tmax);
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
  const ChartSeries s = BuildChartSeries(samples, ch, shownAll(), {0.3, 5.2});
  auto keysOf = [](const ChannelSeries& c) {
    std::vector<std::pair<double, bool>> k;
    for (const ChartPoint& p : c.points) k.push_back({p.t, std::isnan(p.y)});
    return k;
  };
  using K = std::vector<std::pair<double, bool>>;
  EXPECT_EQ(keysOf(s.channel[1]), (K{{0, false}, {0.2, false}, {0.3, true}, {5.0, false}, {5.2, false}, {5.2, true},
                                     {9.0, false}}));
  // Channel 5: its point at 0.3 is before the first pause, and from 5.1 to 9.1 both pauses lie
  // between: one break is enough.
  EXPECT_EQ(keysOf(s.channel[5]), (K{{0.1, false}, {0.3, false}, {0.3, true}, {5.1, false}, {5.2, true}, {9.1, false}}));
  EXPECT_DOUBLE_EQ(s.channel[1].ymin, 1);
  EXPECT_DOUBLE_EQ(s.channel[1].ymax, 5);
  EXPECT_TRUE(s.channel[1].sorted);
}

// A recording is told to be saved while the redraw of its samples still fits beside a reserve.
TEST(ChartSeriesTest, MemoryRunsLowBeforeTheRedrawNoLongerFits) {
  struct Case { int64_t available; size_t samples; bool low; };
  const int64_t reserve = int64_t{128} << 20;
  for (const Case& c : {Case{-1, 100000000, false}, Case{reserve + 32 * 1000000 + 1, 1000000, false},
                        Case{reserve + 32 * 1000000 - 1, 1000000, true}, Case{reserve - 1, 0, true}})
    EXPECT_EQ(RecordingMemoryLow(c.available, c.samples), c.low) << c.available << " " << c.samples;
}

}  // namespace
}  // namespace vesk
