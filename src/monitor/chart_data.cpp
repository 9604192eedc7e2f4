#include "monitor/chart_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <tuple>

#include "monitor/channels.h"

namespace vesk {

double TraceValue(const TMessPunkt& p, int bit) {
  return p.Kanal <= 4 ? p.Value : DigitalLevel(p.Value, bit, DigitalTrackBase[p.Kanal - 4]);
}

namespace {
// Widens OUT by sample P (not counted in OUT.drawn).
void extendBy(ChartExtent& out, const TMessPunkt& p, const std::array<TKanal, 9>& channels,
              const std::array<bool, 9>& shown) {
  if (!SampleTimeUsable(p.Time)) return;
  if (p.Time > out.tmax) out.tmax = p.Time;
  if (p.Time < out.tmin) out.tmin = p.Time;
  const size_t k = p.Kanal;
  if (k < 1 || k > 8 || !shown[k]) return;
  ChannelExtent& c = out.channel[k];
  const double y = TraceValue(p, channels[k].Bit);
  if (c.count++ == 0) {
    c.ymin = c.ymax = y;
  } else {
    c.ymin = std::min(c.ymin, y);
    c.ymax = std::max(c.ymax, y);
  }
}
}  // namespace

ChartExtent BuildChartExtent(const std::vector<TMessPunkt>& samples, const std::array<TKanal, 9>& channels,
                             const std::array<bool, 9>& shown) {
  ChartExtent out;
  for (const TMessPunkt& p : samples) extendBy(out, p, channels, shown);
  out.drawn = static_cast<int64_t>(samples.size());
  return out;
}

void ScreenTraces::setSource(const std::vector<TMessPunkt>* samples, const std::vector<double>* gaps) {
  if (samples != samples_) forgetOrder();
  samples_ = samples;
  gaps_ = gaps;
  gapsKnown_ = 0;
  stale_ = true;
}

void ScreenTraces::add(int k, int bit) {
  if (k < 1 || k > 8) return;
  Trace& tr = traces_[static_cast<size_t>(k)];
  if (tr.on && tr.bit == bit) return;
  tr.on = true;
  tr.bit = bit;
  stale_ = true;
}

void ScreenTraces::clear() {
  for (Trace& tr : traces_) tr = {};
  stale_ = true;
}

namespace {
// The time a sample is ordered by: a time no recording can have (see SampleTimeUsable), NaN
// among them, goes after every other, so the order stays strict and such samples are never drawn.
double orderTime(double t) { return SampleTimeUsable(t) ? t : std::numeric_limits<double>::infinity(); }

bool sameSample(const TMessPunkt& a, const TMessPunkt& b) {
  const auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
  return a.Kanal == b.Kanal && same(a.Time, b.Time) && same(a.Value, b.Value);
}
}  // namespace

void ScreenTraces::forgetOrder() {
  known_ = 0;
  sorted_ = true;
  order_ = {};
  firstPos_.fill(SIZE_MAX);
  lastPos_.fill(SIZE_MAX);
  blocks_ = {};
  stale_ = true;
}

void ScreenTraces::syncOrder() {
  const std::vector<TMessPunkt>& s = *samples_;
  // A shorter list is another one, and so is one that differs where it was looked at; the
  // newest sample may have changed its channel since.
  bool other = s.size() < known_;
  for (size_t i = 0; i < kProbes && known_ > 0 && !other; ++i) other = !sameSample(s[probeAt_[i]], probe_[i]);
  if (other) forgetOrder();
  if (known_ == s.size()) return;
  auto place = [this](size_t pos, size_t k) {
    if (k < 1 || k > 8) return;
    if (firstPos_[k] == SIZE_MAX) firstPos_[k] = pos;
    lastPos_[k] = pos;
  };
  for (size_t i = known_; i < s.size() && sorted_; ++i) {
    if (i > 0 && orderTime(s[i].Time) < orderTime(s[i - 1].Time)) sorted_ = false;
    else place(i, s[i].Kanal);
  }
  if (!sorted_) {
    // Ordered by time, samples of equal time by their place in the list; sorted in place,
    // without a second buffer.
    order_.resize(s.size());
    std::iota(order_.begin(), order_.end(), size_t{0});
    std::sort(order_.begin(), order_.end(), [&s](size_t a, size_t b) {
      const double ta = orderTime(s[a].Time), tb = orderTime(s[b].Time);
      return ta < tb || (ta == tb && a < b);
    });
    firstPos_.fill(SIZE_MAX);
    lastPos_.fill(SIZE_MAX);
    for (size_t pos = 0; pos < order_.size(); ++pos) place(pos, s[order_[pos]].Kanal);
    blocks_ = {};  // of another order
    stale_ = true;
  }
  known_ = s.size();
  for (size_t i = 0; i < kProbes; ++i) {
    probeAt_[i] = i + 1 == kProbes ? known_ - 1 : i * (known_ / (kProbes - 1));
    probe_[i] = s[probeAt_[i]];
  }
}

int64_t ScreenTraces::columnOf(double t) const {
  if (t < low_) return -1;
  if (t > high_) return columns_;
  return static_cast<int64_t>(std::min((t - low_) * scale_, static_cast<double>(columns_ - 1)));
}

void ScreenTraces::take(Trace& tr, double t, double y) {
  if (t < low_) {
    // Of the samples before the range only the last counts, where the trace comes in from.
    tr.points.assign(1, {t, y});
    tr.open = 1;
    tr.column = -1;
    tr.inColumn = 1;
    tr.first = tr.last = tr.lowest = tr.highest = {t, y};
    tr.lowestAt = tr.highestAt = 0;
    tr.unsettled = false;
    tr.any = true;
    tr.lastTime = t;
    return;
  }
  if (tr.any && gaps_ && !gaps_->empty() && t > tr.lastTime) {
    // The first pause at or after the previous sample.
    const auto g = std::lower_bound(gaps_->begin(), gaps_->end(), tr.lastTime);
    if (g != gaps_->end() && *g < t) {
      settle(tr);
      tr.points.push_back({*g, std::numeric_limits<double>::quiet_NaN()});
      tr.open = 0;  // the next sample starts a column of its own
    }
  }
  tr.any = true;
  tr.lastTime = t;
  const int64_t column = columnOf(t);
  if (tr.open == 0 || column != tr.column) {
    settle(tr);
    tr.column = column;
    tr.inColumn = 0;
    tr.open = 0;
  }
  const ChartPoint p{t, y};
  const int64_t place = tr.inColumn++;
  if (place == 0) {
    tr.first = tr.lowest = tr.highest = p;
    tr.lowestAt = tr.highestAt = 0;
  } else if (y < tr.lowest.y) {
    tr.lowest = p;
    tr.lowestAt = place;
  } else if (y > tr.highest.y) {
    tr.highest = p;
    tr.highestAt = place;
  }
  tr.last = p;
  if (tr.inColumn <= 4) {
    tr.points.push_back(p);
    tr.open = static_cast<size_t>(tr.inColumn);
    return;
  }
  // A full column's points are put in once it is done (or the walk ends): a long recording has
  // many samples a column, and each would rewrite them.
  tr.unsettled = true;
}

void ScreenTraces::settle(Trace& tr) {
  if (!tr.unsettled) return;
  tr.unsettled = false;
  // First, lowest, highest and last, in the order they came, each once.
  tr.points.resize(tr.points.size() - tr.open);
  const size_t before = tr.points.size();
  const bool lowFirst = tr.lowestAt <= tr.highestAt;
  const std::pair<int64_t, ChartPoint> picks[4] = {{0, tr.first},
                                                    lowFirst ? std::pair{tr.lowestAt, tr.lowest} : std::pair{tr.highestAt, tr.highest},
                                                    lowFirst ? std::pair{tr.highestAt, tr.highest} : std::pair{tr.lowestAt, tr.lowest},
                                                    {tr.inColumn - 1, tr.last}};
  int64_t previous = -1;
  for (const auto& [at, point] : picks) {
    if (at == previous) continue;
    tr.points.push_back(point);
    previous = at;
  }
  tr.open = tr.points.size() - before;
}

void ScreenTraces::summarise(const std::array<int, 9>& bits, unsigned which) {
  bool same = true;
  for (size_t k = 5; k <= 8; ++k) same &= !(which & (1u << k)) || bits[k] == blockBits_[k];
  if (!same) {
    blocks_ = {};
    for (size_t k = 5; k <= 8; ++k)
      if (which & (1u << k)) blockBits_[k] = bits[k];
  }
  const size_t whole = known_ / kBlock;
  if (blocks_.size() >= whole) return;
  for (size_t b = blocks_.size(); b < whole; ++b) {
    Block block;
    const size_t start = b * kBlock;
    block.t0 = orderTime(sample(start).Time);
    block.t1 = orderTime(sample(start + kBlock - 1).Time);
    // Unusable times are ordered last, at infinity.
    block.plain = std::isfinite(block.t1);
    for (size_t pos = start; pos < start + kBlock; ++pos) {
      const TMessPunkt& s = sample(pos);
      const size_t k = s.Kanal;
      if (k < 1 || k > 8) continue;
      const ChartPoint p{s.Time, TraceValue(s, blockBits_[k])};
      if (std::isnan(p.y)) block.plain = false;
      Summary& m = block.channel[k - 1];
      // As take() keeps a column: the earliest lowest and the earliest highest.
      const int32_t place = m.count++;
      if (place == 0) {
        m.first = m.lowest = m.highest = p;
      } else if (p.y < m.lowest.y) {
        m.lowest = p;
        m.lowestAt = place;
      } else if (p.y > m.highest.y) {
        m.highest = p;
        m.highestAt = place;
      }
      m.last = p;
    }
    blocks_.push_back(block);
  }
}

unsigned ScreenTraces::absorb(const Block& b) {
  if (!b.plain || b.t0 < low_ || b.t1 > high_) return 0;
  const int64_t column = columnOf(b.t0);
  if (columnOf(b.t1) != column) return 0;
  unsigned taken = 0;
  for (size_t k = 1; k <= 8; ++k) {
    Trace& tr = traces_[k];
    const Summary& m = b.channel[k - 1];
    if (!tr.on || (k >= 5 && tr.bit != blockBits_[k])) continue;
    if (m.count == 0) {
      taken |= 1u << k;
      continue;
    }
    // Only into the column being filled, when it comes to more than four samples with the
    // block's and no pause lies before the block's last sample: then its points are its
    // first, lowest, highest and last, whichever samples it took them from.
    if (tr.open == 0 || tr.column != column || tr.inColumn + m.count <= 4) continue;
    if (gaps_ && !gaps_->empty()) {
      const auto g = std::lower_bound(gaps_->begin(), gaps_->end(), tr.lastTime);
      if (g != gaps_->end() && *g < m.last.t) continue;
    }
    // Equal values keep the earlier sample, as they do sample by sample.
    if (m.lowest.y < tr.lowest.y) {
      tr.lowest = m.lowest;
      tr.lowestAt = tr.inColumn + m.lowestAt;
    }
    if (m.highest.y > tr.highest.y) {
      tr.highest = m.highest;
      tr.highestAt = tr.inColumn + m.highestAt;
    }
    tr.last = m.last;
    tr.lastTime = m.last.t;
    tr.inColumn += m.count;
    tr.unsettled = true;
    taken |= 1u << k;
  }
  return taken;
}

unsigned ScreenTraces::walk(size_t from) {
  unsigned changed = 0;
  unsigned on = 0;
  for (size_t k = 1; k <= 8; ++k)
    if (traces_[k].on) on |= 1u << k;
  // Traces still owed their first sample after the range, counted at the first such sample.
  size_t owed = SIZE_MAX;
  // The channels whose samples up to SKIPEND a block's summary stood for.
  unsigned skip = 0;
  size_t skipEnd = 0;
  for (size_t pos = from; pos < known_; ++pos) {
    if (pos == skipEnd) skip = 0;
    if (pos % kBlock == 0 && pos / kBlock < blocks_.size()) {
      skip = absorb(blocks_[pos / kBlock]);
      skipEnd = pos + kBlock;
      changed |= skip & on;
      if ((skip & on) == on) {
        pos = skipEnd - 1;
        continue;
      }
    }
    ++walked_;
    const TMessPunkt& s = sample(pos);
    if (!SampleTimeUsable(s.Time)) continue;
    const size_t k = s.Kanal;
    const bool drawn = k >= 1 && k <= 8 && traces_[k].on && !(skip & (1u << k));
    if (s.Time > high_) {
      if (owed == SIZE_MAX) {
        owed = 0;
        for (size_t j = 1; j <= 8; ++j)
          if (traces_[j].on && !traces_[j].after && lastPos_[j] != SIZE_MAX && lastPos_[j] >= pos) ++owed;
      }
      if (owed == 0) break;  // the rest lies beyond every trace's last point needed
      if (!drawn || traces_[k].after) continue;
      traces_[k].after = true;
      --owed;
    } else if (!drawn) {
      continue;
    }
    take(traces_[k], s.Time, TraceValue(s, traces_[k].bit));
    changed |= 1u << k;
  }
  for (Trace& tr : traces_) settle(tr);
  fed_ = known_;
  return changed;
}

void ScreenTraces::rebuild() {
  for (Trace& tr : traces_) {
    Trace fresh;
    fresh.on = tr.on;
    fresh.bit = tr.bit;
    tr = std::move(fresh);
  }
  // The first sample at or after the range's start.
  size_t start = 0;
  for (size_t end = known_; start < end;) {
    const size_t mid = start + (end - start) / 2;
    if (orderTime(sample(mid).Time) < low_) start = mid + 1;
    else end = mid;
  }
  // The last sample of each trace before the range: walked back until every trace that has
  // one found it.
  std::array<size_t, 9> before;
  before.fill(SIZE_MAX);
  int missing = 0;
  for (size_t k = 1; k <= 8; ++k) missing += traces_[k].on && firstPos_[k] < start;
  for (size_t pos = start; missing > 0 && pos-- > 0;) {
    const size_t k = sample(pos).Kanal;
    if (k < 1 || k > 8 || !traces_[k].on || before[k] != SIZE_MAX || !SampleTimeUsable(sample(pos).Time)) continue;
    before[k] = pos;
    --missing;
  }
  for (size_t k = 1; k <= 8; ++k) {
    if (before[k] == SIZE_MAX) continue;
    const TMessPunkt& s = sample(before[k]);
    take(traces_[k], s.Time, TraceValue(s, traces_[k].bit));
  }
  if (summaryUsed_) {
    std::array<int, 9> bits{};
    unsigned on = 0;
    for (size_t k = 1; k <= 8; ++k) {
      bits[k] = traces_[k].bit;
      if (traces_[k].on) on |= 1u << k;
    }
    summarise(bits, on);
  } else {
    blocks_ = {};
  }
  walk(start);
}

unsigned ScreenTraces::update(double low, double high, int columns) {
  walked_ = 0;
  if (!samples_) return 0;
  syncOrder();
  const size_t gaps = gaps_ ? gaps_->size() : 0;
  if (gaps < gapsKnown_) stale_ = true;  // other pauses: another recording
  gapsKnown_ = gaps;
  const int64_t cols = std::max(columns, 1);
  if (low != low_ || high != high_ || cols != columns_) {
    low_ = low;
    high_ = high;
    columns_ = cols;
    scale_ = high > low ? static_cast<double>(cols) / (high - low) : 0;
    if (!std::isfinite(scale_)) scale_ = 0;
    stale_ = true;
  }
  if (!stale_) return fed_ < known_ ? walk(fed_) : 0;
  stale_ = false;
  rebuild();
  unsigned all = 0;
  for (size_t k = 1; k <= 8; ++k)
    if (traces_[k].on) all |= 1u << k;
  return all;
}

ChartExtent ScreenTraces::extent(const std::vector<TMessPunkt>* samples, const std::array<TKanal, 9>& channels,
                                 const std::array<bool, 9>& shown) {
  if (samples != samples_) setSource(samples, gaps_);
  syncOrder();
  // Out of time order, the blocks hold other samples than the list's stretches, and the list's
  // own order decides where a value that is no number counts.
  if (!summaryUsed_ || !order_.empty()) return BuildChartExtent(*samples, channels, shown);
  std::array<int, 9> bits{};
  unsigned which = 0;
  for (size_t k = 1; k <= 8; ++k) {
    bits[k] = channels[k].Bit;
    if (shown[k]) which |= 1u << k;
  }
  summarise(bits, which);
  ChartExtent out;
  out.drawn = static_cast<int64_t>(samples->size());
  // The samples of BEGIN..END one by one, as BuildChartExtent takes them.
  auto walkRaw = [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) extendBy(out, (*samples)[i], channels, shown);
  };
  for (size_t b = 0; b < blocks_.size(); ++b) {
    const Block& block = blocks_[b];
    if (!block.plain) {
      walkRaw(b * kBlock, (b + 1) * kBlock);
      continue;
    }
    out.tmin = std::min(out.tmin, block.t0);
    out.tmax = std::max(out.tmax, block.t1);
    for (size_t k = 1; k <= 8; ++k) {
      const Summary& m = block.channel[k - 1];
      if (!shown[k] || m.count == 0) continue;
      ChannelExtent& c = out.channel[k];
      // A value that is no number counts only as a channel's first (see walkRaw); a plain
      // block has none, so its lowest and highest stand for all of its values.
      if (c.count == 0) {
        c.ymin = m.lowest.y;
        c.ymax = m.highest.y;
      } else {
        c.ymin = std::min(c.ymin, m.lowest.y);
        c.ymax = std::max(c.ymax, m.highest.y);
      }
      c.count += m.count;
    }
  }
  walkRaw(blocks_.size() * kBlock, samples->size());
  return out;
}

bool RecordingMemoryLow(int64_t available, size_t samples) {
  constexpr int64_t kReserve = int64_t{128} << 20;
  // The list's next growth copies it beside the old one before that is freed.
  constexpr int64_t kGrowthBytesPerSample = sizeof(TMessPunkt);
  return available >= 0 && available < kReserve + static_cast<int64_t>(samples) * kGrowthBytesPerSample;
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

std::array<TKanal, 9> DrawnChannels(bool fileMode, const std::array<TKanal, 9>& fileChannels,
                                    const std::array<bool, 9>& fileChecked, const std::array<TKanal, 9>& liveChannels) {
  std::array<TKanal, 9> drawn = fileMode ? fileChannels : liveChannels;
  if (fileMode)
    for (size_t k = 1; k <= 8; ++k) drawn[k].Aktiv = fileChecked[k];
  return drawn;
}

std::pair<double, double> FittedRange(double ymin, double ymax, double marginPercent) {
  const double span = ymax - ymin;
  if (span <= 0) return {ymin - 0.5, ymax + 0.5};
  const double m = span * marginPercent / 100.0;
  return {ymin - m, ymax + m};
}

ChartPlan PlanChart(const std::array<TKanal, 9>& channels, const std::array<bool, 9>& shown, const ChartExtent& extent,
                    bool autoRange) {
  ChartPlan plan;
  plan.tmin = extent.tmin;
  plan.tmax = extent.tmax;
  plan.drawn = extent.drawn;
  for (size_t k = 1; k <= 8; ++k) {
    ChartChannelPlan& c = plan.channel[k];
    const TKanal& ch = channels[k];
    c.traced = shown[k];
    c.bit = ch.Bit;
    if (k <= 4) {
      c.layer = static_cast<int>(k);
      c.scaleShown = ch.Aktiv;
      if (c.traced) c.unit = ch.Einheit;
      const ChannelExtent& e = extent.channel[k];
      c.fitted = ch.Aktiv && autoRange && e.count > 0;
      if (c.fitted) std::tie(c.yLow, c.yHigh) = FittedRange(e.ymin, e.ymax, kFitMarginPercent);
    } else {
      c.layer = 9;
      c.track = ch.Aktiv;
      c.trackBase = DigitalTrackBase[k - 4];
    }
  }
  return plan;
}

}  // namespace vesk
