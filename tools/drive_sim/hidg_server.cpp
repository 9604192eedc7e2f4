#include "hidg_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>

namespace vesk::sim {

namespace {

constexpr int kLookMs = 100;  // how often the node is looked for while it is gone or idle

int64_t MonoMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// True when STOP is readable, or WATCH (when used) is readable and at its end.
bool StopAsked(const pollfd& stop, const pollfd& watch) {
  if (stop.revents) return true;
  if (watch.fd < 0 || !watch.revents) return false;
  char buf[256];
  return ::read(watch.fd, buf, sizeof buf) <= 0;
}

// Waits up to MS for the end; true when it has been asked for.
bool WaitForStop(int stopFd, int watchFd, int ms) {
  std::array<pollfd, 2> fds{{{stopFd, POLLIN, 0}, {watchFd, POLLIN, 0}}};
  if (::poll(fds.data(), fds.size(), ms) < 0) return false;
  return StopAsked(fds[0], fds[1]);
}

}  // namespace

std::optional<std::vector<uint8_t>> TelegramOfOutputReport(const uint8_t* report, size_t n) {
  if (n < 2 || report[0] != kUsbTelegramReportId) return std::nullopt;
  const size_t length = std::min<size_t>(report[1], n - 2);
  return std::vector<uint8_t>(report + 2, report + 2 + length);
}

HidgServer::End HidgServer::serve(int fd, int stopFd, int watchFd, const std::function<bool()>& present) {
  // Answers wait for their time (a late answer) in order; a report the host has not taken yet
  // holds the ones behind it.
  struct Due {
    std::vector<uint8_t> report;
    int64_t atMs;
  };
  std::deque<Due> out;
  bool hostBusy = false;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  for (;;) {
    int64_t timeout = present ? kLookMs : -1;
    if (!out.empty() && !hostBusy) {
      const int64_t wait = std::max<int64_t>(out.front().atMs - MonoMs(), 0);
      timeout = timeout < 0 ? wait : std::min(timeout, wait);
    }
    const short events = static_cast<short>(POLLIN | (hostBusy ? POLLOUT : 0));
    std::array<pollfd, 3> fds{{{stopFd, POLLIN, 0}, {watchFd, POLLIN, 0}, {fd, events, 0}}};
    if (::poll(fds.data(), fds.size(), static_cast<int>(std::min<int64_t>(timeout, INT_MAX))) < 0) {
      if (errno == EINTR) continue;
      return End::Lost;
    }
    if (StopAsked(fds[0], fds[1])) return End::Stopped;
    if (fds[2].revents & POLLOUT) hostBusy = false;
    if (fds[2].revents & POLLIN) {
      uint8_t report[256];
      const ssize_t n = ::read(fd, report, sizeof report);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return End::Lost;
      const auto telegram = n > 0 ? TelegramOfOutputReport(report, static_cast<size_t>(n)) : std::nullopt;
      if (telegram) {
        Reply r;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          r = sim_.serve(telegram->data(), telegram->size());
        }
        // A drive that hangs up stays silent; the adapter itself stays on the bus.
        if (!r.bytes.empty()) {
          const int64_t at = std::max(MonoMs() + r.delayMs, out.empty() ? int64_t(0) : out.back().atMs);
          out.push_back({UsbInputReport(r.bytes, kUsbAnswerReportId, kUsbReportLength), at});
        }
      }
    } else if (fds[2].revents & (POLLERR | POLLHUP | POLLNVAL)) {
      return End::Lost;
    }
    while (!hostBusy && !out.empty() && out.front().atMs <= MonoMs()) {
      const std::vector<uint8_t>& r = out.front().report;
      if (::write(fd, r.data(), r.size()) >= 0)
        out.pop_front();
      else if (errno == EAGAIN)
        hostBusy = true;
      else if (errno != EINTR)
        return End::Lost;
    }
    if (present && !present()) return End::Lost;
  }
}

int HidgServer::run(const std::string& path, int stopFd, int watchFd) {
  for (;;) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      // The gadget is down: its node comes back when it is bound again.
      if (errno != ENOENT && errno != ENODEV && errno != ENXIO && errno != ESHUTDOWN) {
        std::fprintf(stderr, "drive-sim: %s: %s\n", path.c_str(), std::strerror(errno));
        return 1;
      }
      if (WaitForStop(stopFd, watchFd, kLookMs)) return 0;
      continue;
    }
    struct stat opened {};
    ::fstat(fd, &opened);
    // A node made anew for the next binding is another device: the old one is let go.
    const auto present = [&] {
      struct stat now {};
      return ::stat(path.c_str(), &now) == 0 && now.st_ino == opened.st_ino && now.st_rdev == opened.st_rdev;
    };
    const End end = serve(fd, stopFd, watchFd, present);
    ::close(fd);
    if (end == End::Stopped || WaitForStop(stopFd, watchFd, kLookMs)) return 0;
  }
}

}  // namespace vesk::sim
