// drive-sim: serves the drive simulator on a pseudo-terminal, for end-to-end tests of the real
// serial component. Prints the slave's path as one line on stdout, then answers telegrams
// until SIGTERM or SIGINT arrives or stdin closes (the parent went away).
//
//   drive-sim [--model std|hyd] [--master FILE] [--fault KIND[:PARAM[:COUNT[:ARG]]]]...
//             [--pace-baud N] [--ignore-stdin]
//
// KIND is no-answer, bad-bcc, wrong-echo, error, garbage, partial, late, long-lge, zero-lge
// or hang-up; PARAM a parameter number or "any"; COUNT how many requests it hits (0: every
// one); ARG the error number (error), the byte count (garbage, partial), the delay in ms (late)
// or the LGE (long-lge). --pace-baud paces both directions as a line at that baud rate would
// (11 bits per byte: start, 8 data, parity, stop).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "drive_sim.h"

namespace {

using vesk::sim::DriveSim;
using vesk::sim::FaultKind;
using vesk::sim::FaultRule;

int stopPipe[2] = {-1, -1};

void OnSignal(int) {
  const char c = 1;
  [[maybe_unused]] const ssize_t n = write(stopPipe[1], &c, 1);
}

int64_t MonoMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t MonoUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void Usage() {
  std::fprintf(stderr,
               "usage: drive-sim [--model std|hyd] [--master FILE] [--fault KIND[:PARAM[:COUNT[:ARG]]]]...\n"
               "                 [--pace-baud N] [--ignore-stdin]\n");
}

bool ParseInt(const std::string& s, long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtol(s.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

bool ParseFault(const std::string& text, FaultRule& rule) {
  std::vector<std::string> f;
  size_t start = 0;
  for (size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1)
    f.push_back(text.substr(start, colon - start));
  f.push_back(text.substr(start));
  const auto kind = vesk::sim::FaultKindFromName(f[0]);
  if (!kind || f.size() > 4) return false;
  rule = FaultRule{};
  rule.kind = *kind;
  long v = 0;
  if (f.size() > 1 && f[1] != "any") {
    if (!ParseInt(f[1], v) || v < 0 || v > 4095) return false;
    rule.param = static_cast<int>(v);
  }
  if (f.size() > 2) {
    if (!ParseInt(f[2], v) || v < 0) return false;
    rule.times = static_cast<int>(v);
  }
  if (f.size() > 3) {
    if (!ParseInt(f[3], v) || v < 0) return false;
    switch (rule.kind) {
      case FaultKind::ErrorAnswer: rule.errorNumber = static_cast<uint8_t>(v); break;
      case FaultKind::Garbage: rule.garbageBytes = static_cast<int>(v); break;
      case FaultKind::Partial: rule.partialBytes = static_cast<int>(v); break;
      case FaultKind::Late: rule.delayMs = v; break;
      case FaultKind::LongLge: rule.lge = static_cast<int>(v); break;
      default: return false;
    }
  }
  return true;
}

// Answer bytes waiting for their time on the line.
struct Outgoing {
  uint8_t byte;
  int64_t dueUs;
};

}  // namespace

int main(int argc, char** argv) {
  vesk::sim::DriveModel model = vesk::sim::DriveModel::Standard;
  std::string master;
  std::vector<FaultRule> faults;
  long baud = 0;
  bool watchStdin = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--model" && hasValue) {
      const std::string m = argv[++i];
      if (m != "std" && m != "hyd") return Usage(), 2;
      model = m == "hyd" ? vesk::sim::DriveModel::Hydraulic : vesk::sim::DriveModel::Standard;
    } else if (a == "--master" && hasValue) {
      master = argv[++i];
    } else if (a == "--fault" && hasValue) {
      FaultRule r;
      if (!ParseFault(argv[++i], r)) return std::fprintf(stderr, "drive-sim: bad fault %s\n", argv[i]), 2;
      faults.push_back(r);
    } else if (a == "--pace-baud" && hasValue) {
      if (!ParseInt(argv[++i], baud) || baud <= 0) return Usage(), 2;
    } else if (a == "--ignore-stdin") {
      watchStdin = false;
    } else {
      return Usage(), 2;
    }
  }

  DriveSim sim(model);
  if (!master.empty() && !sim.loadMaster(master))
    return std::fprintf(stderr, "drive-sim: cannot load master %s\n", master.c_str()), 1;
  for (const FaultRule& r : faults) sim.addFault(r);
  const int64_t startMs = MonoMs();
  sim.setTimeSource([startMs] { return MonoMs() - startMs; });

  // The pseudo-terminal, raw both ways. The simulator keeps the slave open itself so that the
  // master does not report a hang-up while no client has it open.
  int master_fd = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_fd < 0 || grantpt(master_fd) != 0 || unlockpt(master_fd) != 0)
    return std::perror("drive-sim: pseudo-terminal"), 1;
  const char* slaveName = ptsname(master_fd);
  if (!slaveName) return std::perror("drive-sim: ptsname"), 1;
  const std::string slavePath = slaveName;
  int slave_fd = open(slavePath.c_str(), O_RDWR | O_NOCTTY);
  if (slave_fd < 0) return std::perror("drive-sim: slave"), 1;
  termios tio{};
  if (tcgetattr(slave_fd, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(slave_fd, TCSANOW, &tio);
  }
  fcntl(master_fd, F_SETFL, fcntl(master_fd, F_GETFL) | O_NONBLOCK);

  if (pipe(stopPipe) != 0) return std::perror("drive-sim: pipe"), 1;
  struct sigaction sa{};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  prctl(PR_SET_PDEATHSIG, SIGTERM);  // a parent that dies takes the simulator with it

  std::printf("%s\n", slavePath.c_str());
  std::fflush(stdout);

  const int64_t usPerByte = baud > 0 ? (11 * 1000000LL + baud - 1) / baud : 0;
  vesk::sim::FrameAssembler frames;
  std::deque<Outgoing> out;
  int64_t lineFreeUs = 0;  // when the line has sent the last queued byte
  bool lineUp = true;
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
    fds[0] = {stopPipe[0], POLLIN, 0};
    fds[1] = {watchStdin ? STDIN_FILENO : -1, POLLIN, 0};
    fds[2] = {lineUp ? master_fd : -1, static_cast<short>(POLLIN | (lineFull ? POLLOUT : 0)), 0};
    if (ppoll(fds.data(), fds.size(), wait, nullptr) < 0) {
      if (errno == EINTR) continue;
      std::perror("drive-sim: poll");
      status = 1;
      break;
    }
    if (fds[0].revents) break;
    if (fds[1].revents) {
      char buf[256];
      if (read(STDIN_FILENO, buf, sizeof buf) <= 0) break;  // stdin closed
    }
    if (lineUp && (fds[2].revents & POLLOUT)) lineFull = false;
    if (lineUp && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
      uint8_t buf[512];
      const ssize_t n = read(master_fd, buf, sizeof buf);
      if (n < 0 && errno != EAGAIN && errno != EINTR) {
        std::perror("drive-sim: read");
        status = 1;
        break;
      }
      frames.feed(buf, n > 0 ? static_cast<size_t>(n) : 0);
      std::array<uint8_t, 16> frame;
      while (frames.next(frame)) {
        const vesk::sim::Reply r = sim.serve(frame.data(), frame.size());
        if (r.hangUp) {
          // Hang up: close both ends, so the client's line is gone.
          out.clear();
          close(master_fd);
          close(slave_fd);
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
      if (write(master_fd, &out.front().byte, 1) == 1)
        out.pop_front();
      else if (errno == EAGAIN)
        lineFull = true;
      else if (errno != EINTR)
        out.clear();
    }
  }
  if (lineUp) {
    close(master_fd);
    close(slave_fd);
  }
  return status;
}
