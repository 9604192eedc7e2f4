/*
 * Runs the drive simulator in-process behind the byte transport. writeBuf cuts written bytes into
 * 16-byte frames and serves each at once. Each answer becomes a pending Chunk, due at a clock
 * time, at a count of waitReadable calls, or both. release moves due chunks in order into the
 * readable bytes and records each byte's arrival time, which readBuf, inQueCount and arrivalMs
 * consume. waitReadable counts waits and moves the simulator's clock, or sleeps, up to the next
 * due answer.
 */
#include "sim_transport.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
#include <utility>

namespace vesk::sim {

void SimTransport::close() {
  open_ = false;
  pending_.clear();
  readable_.clear();
  readableAt_.clear();
}

// Due chunks move to the readable bytes in line order: a late answer holds back those after it.
void SimTransport::release() {
  const int64_t now = sim_.nowMs();
  // A time-only chunk has dueWait equal to the wait count at writing, so only its time gates it.
  while (!pending_.empty() && pending_.front().dueMs <= now && pending_.front().dueWait <= waits_) {
    const Chunk& c = pending_.front();
    readable_.insert(readable_.end(), c.bytes.begin(), c.bytes.end());
    // A chunk due by waits is stamped with the release time, since it has no due time of its own.
    readableAt_.insert(readableAt_.end(), c.bytes.size(), c.byWaits ? now : c.dueMs);
    pending_.pop_front();
  }
}

void SimTransport::passTime(int64_t ms) {
  if (ms <= 0) return;
  // With a manual clock, time is advanced instead of slept, so tests run without real delay.
  if (sim_.manualTime())
    sim_.advanceMs(ms);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int SimTransport::inQueCount() {
  if (!open_) return 0;
  release();
  return static_cast<int>(readable_.size());
}

int SimTransport::readBuf(uint8_t* buf, int count) {
  if (!open_ || count <= 0) return 0;
  release();
  const int n = std::min(count, static_cast<int>(readable_.size()));
  std::copy_n(readable_.begin(), n, buf);
  readable_.erase(readable_.begin(), readable_.begin() + n);
  readableAt_.erase(readableAt_.begin(), readableAt_.begin() + n);
  return n;
}

int SimTransport::writeBuf(const uint8_t* buf, int count) {
  if (!open_ || count <= 0) return 0;
  frames_.feed(buf, static_cast<size_t>(count));
  std::array<uint8_t, 16> frame;
  while (frames_.next(frame)) {
    Reply r = sim_.serve(frame.data(), frame.size());
    if (r.hangUp) {
      // A hang-up drops every frame still queued. writeBuf still reports all of count written.
      close();
      break;
    }
    if (!r.bytes.empty())
      pending_.push_back({std::move(r.bytes), sim_.nowMs() + r.delayMs, waits_ + r.afterWaits, r.afterWaits > 0});
  }
  release();
  return count;
}

bool SimTransport::waitReadable(int timeoutMs) {
  // The count rises before anything else. An answer written at 3 waits with afterWaits 2 is due at
  // 5: the fourth wait returns false at once, and the fifth releases it.
  ++waits_;
  // A wait that comes back empty has taken its time-out, and at least a millisecond, so that
  // a caller polling with short or zero waits still reaches its deadline.
  const int64_t waited = std::max(timeoutMs, 1);
  if (!open_) {
    passTime(waited);
    return false;
  }
  release();
  if (!readable_.empty()) return true;
  if (!pending_.empty() && pending_.front().dueWait > waits_) return false;  // counts waits, not time
  const int64_t now = sim_.nowMs();
  if (!pending_.empty() && pending_.front().dueMs <= now + timeoutMs) {
    // Only the time up to the due moment passes, not the whole time-out.
    passTime(pending_.front().dueMs - now);
    release();
    return !readable_.empty();
  }
  passTime(waited);
  return false;
}

void SimTransport::inject(const std::vector<uint8_t>& bytes) {
  if (!open_) return;
  readable_.insert(readable_.end(), bytes.begin(), bytes.end());
  readableAt_.insert(readableAt_.end(), bytes.size(), sim_.nowMs());
}

void SimTransport::watchArrival(int count) { watchCount_ = std::max(count, 0); }

int64_t SimTransport::arrivalMs() {
  // Each watch is used once; a second arrivalMs call without a new watchArrival returns -1.
  const auto count = static_cast<size_t>(std::exchange(watchCount_, 0));
  if (count == 0 || !open_) return -1;
  release();
  // This is the arrival time of the count-th byte, so it covers the whole watched answer.
  return readable_.size() >= count ? readableAt_[count - 1] : -1;
}

size_t SimTransport::pendingBytes() const {
  size_t n = 0;
  for (const Chunk& c : pending_) n += c.bytes.size();
  return n;
}

}  // namespace vesk::sim
