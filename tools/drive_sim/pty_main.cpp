// drive-sim: serves the drive simulator on a pseudo-terminal, for end-to-end tests of the real
// serial component, or with --hidg behind the adapter's side of a USB HID gadget (its node,
// e.g. /dev/hidg0, served whenever the gadget is bound). Prints the slave's path (or the
// gadget's node) as one line on stdout, then answers telegrams until SIGTERM or SIGINT arrives
// or stdin closes (the parent went away).
//
//   drive-sim [--model std|hyd] [--master FILE] [--fault KIND[:PARAM[:COUNT[:ARG]]]]...
//             [--set PARAM[:INDEX]=VALUE]... [--pace-baud N | --hidg NODE] [--ignore-stdin]
//
// KIND is no-answer, bad-bcc, wrong-echo, error, garbage, partial, late, long-lge, zero-lge
// or hang-up; PARAM a parameter number or "any"; COUNT how many requests it hits (0: every
// one); ARG the error number (error), the byte count (garbage, partial), the delay in ms (late)
// or the LGE (long-lge). --set gives a parameter a value of its own. --pace-baud paces both
// directions as a line at that baud rate would (11 bits per byte: start, 8 data, parity, stop).

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "drive_sim.h"
#include "hidg_server.h"
#include "pty_server.h"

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

void Usage(FILE* to = stderr) {
  std::fprintf(to,
               "usage: drive-sim [--model std|hyd] [--master FILE] [--fault KIND[:PARAM[:COUNT[:ARG]]]]...\n"
               "                 [--set PARAM[:INDEX]=VALUE]... [--pace-baud N | --hidg NODE] [--ignore-stdin]\n");
}

// --help: the usage and every fault that --fault injects.
void Help() {
  Usage(stdout);
  std::printf(
      "\nFault injections (--fault KIND[:PARAM[:COUNT[:ARG]]], repeatable):\n"
      "  no-answer    the request gets no answer\n"
      "  bad-bcc      the answer's check byte is wrong\n"
      "  wrong-echo   the answer names another parameter\n"
      "  error        an error answer; ARG the error number\n"
      "  garbage      bytes that are no answer; ARG how many\n"
      "  partial      the answer is cut; ARG the bytes sent\n"
      "  late         the answer comes late; ARG the delay in ms\n"
      "  long-lge     the answer's LGE is too long; ARG the LGE\n"
      "  zero-lge     the answer's LGE is 0\n"
      "  hang-up      the line hangs up\n"
      "PARAM is a parameter number or \"any\" (the default); COUNT how many requests it hits\n"
      "(0: every one). --set gives a parameter a value of its own; --pace-baud paces the line as\n"
      "at that baud rate; --hidg serves a USB HID gadget's node instead of a pseudo-terminal.\n");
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

// PARAM[:INDEX]=VALUE.
struct Setting {
  uint16_t number = 0;
  uint8_t index = 0;
  int64_t value = 0;
};

bool ParseSetting(const std::string& text, Setting& s) {
  const size_t eq = text.find('=');
  const size_t colon = text.find(':');
  if (eq == std::string::npos || (colon != std::string::npos && colon > eq)) return false;
  long number = 0, index = 0, value = 0;
  if (!ParseInt(text.substr(0, std::min(colon, eq)), number) || number < 0 || number > 4095) return false;
  if (colon != std::string::npos && (!ParseInt(text.substr(colon + 1, eq - colon - 1), index) || index < 0 || index > 255))
    return false;
  if (!ParseInt(text.substr(eq + 1), value)) return false;
  s = {static_cast<uint16_t>(number), static_cast<uint8_t>(index), value};
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  vesk::sim::DriveModel model = vesk::sim::DriveModel::Standard;
  std::string master;
  std::vector<FaultRule> faults;
  std::vector<Setting> settings;
  std::string hidg;
  long baud = 0;
  bool watchStdin = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--help" || a == "-h") {
      Help();
      return 0;
    }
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
    } else if (a == "--set" && hasValue) {
      Setting set;
      if (!ParseSetting(argv[++i], set)) return std::fprintf(stderr, "drive-sim: bad setting %s\n", argv[i]), 2;
      settings.push_back(set);
    } else if (a == "--hidg" && hasValue) {
      hidg = argv[++i];
    } else if (a == "--pace-baud" && hasValue) {
      if (!ParseInt(argv[++i], baud) || baud <= 0) return Usage(), 2;
    } else if (a == "--ignore-stdin") {
      watchStdin = false;
    } else {
      return Usage(), 2;
    }
  }
  if (!hidg.empty() && baud > 0) return Usage(), 2;  // a USB adapter has no line rate to keep

  DriveSim sim(model);
  if (!master.empty() && !sim.loadMaster(master))
    return std::fprintf(stderr, "drive-sim: cannot load master %s\n", master.c_str()), 1;
  for (const FaultRule& r : faults) sim.addFault(r);
  for (const Setting& s : settings) sim.setValue(s.number, s.index, s.value);
  const int64_t startMs = MonoMs();
  sim.setTimeSource([startMs] { return MonoMs() - startMs; });

  if (pipe(stopPipe) != 0) return std::perror("drive-sim: pipe"), 1;
  struct sigaction sa{};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  prctl(PR_SET_PDEATHSIG, SIGTERM);  // a parent that dies takes the simulator with it

  const int watchFd = watchStdin ? STDIN_FILENO : -1;
  if (!hidg.empty()) {
    std::printf("%s\n", hidg.c_str());
    std::fflush(stdout);
    vesk::sim::HidgServer server(sim);
    return server.run(hidg, stopPipe[0], watchFd);
  }
  vesk::sim::PtyServer server(sim, baud);
  std::string error;
  if (!server.open(error)) return std::fprintf(stderr, "drive-sim: %s\n", error.c_str()), 1;
  std::printf("%s\n", server.path().c_str());
  std::fflush(stdout);
  return server.run(stopPipe[0], watchFd);
}
