#include "platform/arrival_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace vesk {

namespace {
// How long the watch sleeps at least once some of the bytes are there: the rest comes at the
// line's pace, and a look this often keeps the noted time well within a millisecond.
constexpr int64_t kLookUs = 100;
// The longest single wait, so a watch that ends (a stop) is never held up for long.
constexpr int64_t kLongestWaitUs = 200 * 1000;
}  // namespace

void ArrivalWatch::arm(int fd, int count, int byteUs) {
  if (fd < 0) return;
  if (fd != sourceFd_) stop();
  if (!thread_.joinable()) {
    // A copy of its own: the thread never looks at a descriptor number the line may have
    // closed and the system given to another file meanwhile.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (copy < 0 || wake < 0) {
      if (copy >= 0) ::close(copy);
      if (wake >= 0) ::close(wake);
      return;
    }
    fd_ = copy;
    wake_ = wake;
    sourceFd_ = fd;
    quit_ = false;
    thread_ = std::thread(&ArrivalWatch::run, this);
  }
  std::lock_guard<std::mutex> lock(m_);
  ++generation_;
  count_ = count;
  byteUs_ = std::max(byteUs, 0);
  watching_ = true;
  seen_.reset();
  armed_.notify_one();
}

std::optional<ArrivalWatch::TimePoint> ArrivalWatch::disarm() {
  std::lock_guard<std::mutex> lock(m_);
  watching_ = false;
  return std::exchange(seen_, std::nullopt);
}

void ArrivalWatch::stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(m_);
    quit_ = true;
    watching_ = false;
  }
  armed_.notify_one();
  const uint64_t one = 1;
  while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {}
  thread_.join();
  ::close(fd_);
  ::close(wake_);
  fd_ = wake_ = sourceFd_ = -1;
  seen_.reset();
}

bool ArrivalWatch::current(uint64_t generation) {
  std::lock_guard<std::mutex> lock(m_);
  return !quit_ && watching_ && generation_ == generation;
}

void ArrivalWatch::run() {
  std::unique_lock<std::mutex> lock(m_);
  uint64_t done = 0;  // the generation watched last
  for (;;) {
    armed_.wait(lock, [&] { return quit_ || (watching_ && generation_ != done); });
    if (quit_) return;
    const uint64_t generation = generation_;
    lock.unlock();
    const std::optional<TimePoint> seen = watch(generation);
    lock.lock();
    if (seen && watching_ && generation_ == generation) seen_ = seen;
    done = generation;
  }
}

std::optional<ArrivalWatch::TimePoint> ArrivalWatch::watch(uint64_t generation) {
  int count = 0, byteUs = 0;
  {
    std::lock_guard<std::mutex> lock(m_);
    count = count_;
    byteUs = byteUs_;
  }
  while (current(generation)) {
    int queued = 0;
    if (::ioctl(fd_, FIONREAD, &queued) != 0) return std::nullopt;
    if (queued >= count) return std::chrono::steady_clock::now();
    // None yet: woken by the first byte. Some: the rest comes at the line's pace, and is
    // looked for when the last of it may be there.
    const int64_t waitUs = queued == 0 ? kLongestWaitUs
                                       : std::clamp<int64_t>(int64_t(count - queued - 1) * byteUs, kLookUs, kLongestWaitUs);
    pollfd fds[2] = {{wake_, POLLIN, 0}, {fd_, static_cast<short>(queued == 0 ? POLLIN : 0), 0}};
    const timespec t{static_cast<time_t>(waitUs / 1000000), static_cast<long>(waitUs % 1000000 * 1000)};
    const int r = ::ppoll(fds, 2, &t, nullptr);
    if (r < 0 && errno != EINTR) return std::nullopt;
    if (fds[0].revents != 0) return std::nullopt;  // the watch stops
    // A line that hung up or went away would wake every wait at once: nothing comes any more.
    if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace vesk
