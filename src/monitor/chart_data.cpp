#include "monitor/chart_data.h"

#include <algorithm>
#include <limits>

#include "monitor/channels.h"

namespace vesk {

ChartSeries BuildChartSeries(const std::vector<TMessPunkt>& samples, const std::array<TKanal, 9>& channels,
                             const std::array<bool, 9>& shown, const std::vector<double>& gaps) {
  ChartSeries out;
  std::array<size_t, 9> count{};
  for (const TMessPunkt& p : samples)
    if (p.Kanal >= 1 && p.Kanal <= 8) ++count[p.Kanal];
  for (size_t k = 1; k <= 8; ++k)
    if (shown[k]) out.channel[k].points.reserve(count[k] + gaps.size());
  // The first gap at or after T.
  auto gapFrom = [&gaps](double t) { return std::lower_bound(gaps.begin(), gaps.end(), t); };

  for (const TMessPunkt& p : samples) {
    ++out.drawn;
    if (!SampleTimeUsable(p.Time)) continue;
    if (p.Time > out.tmax) out.tmax = p.Time;
    if (p.Time < out.tmin) out.tmin = p.Time;
    const size_t k = p.Kanal;
    if (k < 1 || k > 8 || !shown[k]) continue;
    ChannelSeries& s = out.channel[k];
    const double y = k <= 4 ? p.Value : DigitalLevel(p.Value, channels[k].Bit, DigitalTrackBase[k - 4]);
    if (s.points.empty()) {
      s.ymin = s.ymax = y;
    } else {
      const double before = s.points.back().t;
      if (p.Time < before) s.sorted = false;
      s.ymin = std::min(s.ymin, y);
      s.ymax = std::max(s.ymax, y);
      if (!gaps.empty() && p.Time > before) {
        const auto g = gapFrom(before);
        if (g != gaps.end() && *g < p.Time) s.points.push_back({*g, std::numeric_limits<double>::quiet_NaN()});
      }
    }
    s.points.push_back({p.Time, y});
  }
  return out;
}

bool RecordingMemoryLow(int64_t available, size_t samples) {
  constexpr int64_t kReserve = int64_t{128} << 20;
  constexpr int64_t kRedrawBytesPerSample = sizeof(ChartPoint) + 16;  // series point, trace point
  return available >= 0 && available < kReserve + static_cast<int64_t>(samples) * kRedrawBytesPerSample;
}

void ReadOutIndex::reset() {
  known_ = 0;
  sorted_ = true;
  lastTime_ = 0;
  first_.fill(0);
}

void ReadOutIndex::sync(const std::vector<TMessPunkt>& samples) {
  if (samples.size() < known_) reset();
  for (; known_ < samples.size(); ++known_) {
    const TMessPunkt& p = samples[known_];
    if (known_ > 0 && p.Time < lastTime_) sorted_ = false;
    lastTime_ = p.Time;
    if (p.Kanal >= 1 && p.Kanal <= 8 && first_[p.Kanal] == 0) first_[p.Kanal] = known_ + 1;
  }
}

std::array<std::optional<double>, 9> ReadOutIndex::query(const std::vector<TMessPunkt>& samples, double x) {
  sync(samples);
  std::array<std::optional<double>, 9> out;
  if (!sorted_) {
    for (const TMessPunkt& p : samples)
      if (p.Time < x && p.Kanal >= 1 && p.Kanal <= 8) out[p.Kanal] = p.Value;
    return out;
  }
  // Times never decrease: the nodes before the cursor are a prefix of the list; walk it back
  // from its end until every channel that has a node in it was found.
  const auto end = std::partition_point(samples.begin(), samples.end(),
                                        [x](const TMessPunkt& p) { return p.Time < x; });
  const size_t prefix = static_cast<size_t>(end - samples.begin());
  auto lowestMissing = [&] {
    size_t lowest = SIZE_MAX;
    for (size_t k = 1; k <= 8; ++k)
      if (!out[k] && first_[k] != 0 && first_[k] - 1 < prefix) lowest = std::min(lowest, first_[k] - 1);
    return lowest;
  };
  size_t stop = lowestMissing();
  for (size_t i = prefix; i-- > 0 && stop != SIZE_MAX && i >= stop;) {
    const TMessPunkt& p = samples[i];
    if (p.Kanal < 1 || p.Kanal > 8 || out[p.Kanal]) continue;
    out[p.Kanal] = p.Value;
    stop = lowestMissing();
  }
  return out;
}

}  // namespace vesk
