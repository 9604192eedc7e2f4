// Wall time and the process's CPU time (all threads, user and system), in seconds.
#pragma once

#include <sys/resource.h>

#include <chrono>

namespace vesk::bench {

inline double WallSec() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The CPU time spent in the kernel on the process's behalf.
inline double SystemSec() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_stime.tv_sec) + static_cast<double>(u.ru_stime.tv_usec) / 1e6;
}

inline double CpuSec() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec) / 1e6 + SystemSec();
}

}  // namespace vesk::bench
