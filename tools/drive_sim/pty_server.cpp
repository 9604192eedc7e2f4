#include "pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>

namespace vesk::sim {

namespace {

int64_t MonoUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Answer bytes waiting for their time on the line.
struct Outgoing {
  uint8_t byte;
  int64_t dueUs;
};

}  // namespace

PtyServer::~PtyServer() { closeLine(); }

void PtyServer::closeLine() {
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  master_ = slave_ = -1;
}

bool PtyServer::open(std::string& error) {
  // The server keeps the slave open itself so that the master does not report a hang-up while
  // no client has it open.
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    error = std::string("pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  const char* name = ptsname(master_);
  if (!name) {
    error = std::string("ptsname: ") + std::strerror(errno);
    return false;
  }
  path_ = name;
  slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
  if (slave_ < 0) {
    error = std::string("slave: ") + std::strerror(errno);
    return false;
  }
  termios tio{};
  if (tcgetattr(slave_, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(slave_, TCSANOW, &tio);
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  return true;
}

int PtyServer::run(int stopFd, int watchFd) {
  const int64_t usPerByte = paceBaud_ > 0 ? (11 * 1000000LL + paceBaud_ - 1) / paceBaud_ : 0;
  FrameAssembler frames;
  std::deque<Outgoing> out;
  int64_t lineFreeUs = 0;  // when the line has sent the last queued byte
  bool lineUp = master_ >= 0;
  bool lineFull = false;   // the client does not read: wait until the pty takes bytes again
  int status = 0;

  for (;;) {
    // Microsecond timeouts: a paced line at 115200 baud sends a byte every 96 us.
    timespec timeout{};
    timespec* wait = nullptr;
    if (!out.empty() && !lineFull) {
      const int64_t waitUs = std::max<int64_t>(out.front().dueUs - MonoUs(), 0);
      timeout.tv_sec = waitUs / 1000000;
      timeout.tv_nsec = (waitUs % 1000000) * 1000;
      wait = &timeout;
    }
    std::array<pollfd, 3> fds{};
    fds[0] = {stopFd, POLLIN, 0};
    fds[1] = {watchFd, POLLIN, 0};
    fds[2] = {lineUp ? master_ : -1, static_cast<short>(POLLIN | (lineFull ? POLLOUT : 0)), 0};
    if (ppoll(fds.data(), fds.size(), wait, nullptr) < 0) {
      if (errno == EINTR) continue;
      std::perror("drive-sim: poll");
      status = 1;
      break;
    }
    if (fds[0].revents) break;
    if (fds[1].revents) {
      char buf[256];
      if (read(watchFd, buf, sizeof buf) <= 0) break;  // closed
    }
    if (lineUp && (fds[2].revents & POLLOUT)) lineFull = false;
    if (lineUp && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
      uint8_t buf[512];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n < 0 && errno != EAGAIN && errno != EINTR) {
        std::perror("drive-sim: read");
        status = 1;
        break;
      }
      frames.feed(buf, n > 0 ? static_cast<size_t>(n) : 0);
      std::array<uint8_t, 16> frame;
      while (frames.next(frame)) {
        Reply r;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          r = sim_.serve(frame.data(), frame.size());
        }
        if (r.hangUp) {
          // Hang up: close both ends, so the client's line is gone.
          out.clear();
          closeLine();
          lineUp = false;
          break;
        }
        // The answer starts once the request would have crossed the line, after any delay of
        // a late answer (by time only: a count of reader waits means nothing on a line), and
        // after the bytes still queued.
        int64_t t = std::max(MonoUs() + 16 * usPerByte + r.delayMs * 1000, lineFreeUs);
        for (const uint8_t b : r.bytes) {
          t += usPerByte;
          out.push_back({b, t});
        }
        if (!r.bytes.empty()) lineFreeUs = t;
      }
    }
    // Send what is due, in order.
    while (lineUp && !lineFull && !out.empty() && out.front().dueUs <= MonoUs()) {
      if (write(master_, &out.front().byte, 1) == 1)
        out.pop_front();
      else if (errno == EAGAIN)
        lineFull = true;
      else if (errno != EINTR)
        out.clear();
    }
  }
  return status;
}

bool PtyDriveThread::start(std::string& error) {
  if (!server_.open(error)) return false;
  if (pipe(stop_) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  thread_ = std::thread([this] { server_.run(stop_[0]); });
  return true;
}

void PtyDriveThread::stop() {
  if (thread_.joinable()) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = write(stop_[1], &c, 1);
    thread_.join();
  }
  for (int& fd : stop_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

}  // namespace vesk::sim
