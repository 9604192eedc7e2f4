/*
 * Estimates how many bytes the process can still allocate: the kernel's MemAvailable, capped by
 * the room left under the process's address-space limit.
 */
#include "base/memory.h"

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace vesk {

uint64_t AvailableMemory() {
  uint64_t avail = UINT64_MAX;
  if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    unsigned long long kb;
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) avail = uint64_t{kb} * 1024;
    std::fclose(f);
  }
  struct rlimit lim;
  if (::getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) {
    uint64_t used = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
      unsigned long long pages;
      // The first statm field is the total virtual size in pages, the quantity that RLIMIT_AS
      // limits.
      if (std::fscanf(f, "%llu", &pages) == 1) used = uint64_t{pages} * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
      std::fclose(f);
    }
    // A process already over its limit gets 0 instead of a wrapped difference.
    const uint64_t room = lim.rlim_cur > used ? lim.rlim_cur - used : 0;
    avail = std::min(avail, room);
  }
  return avail;
}

int64_t AvailableMemoryBytes() {
  const uint64_t room = AvailableMemory();
  // UINT64_MAX (nothing known) and any value from INT64_MAX upward become -1.
  return room >= static_cast<uint64_t>(INT64_MAX) ? -1 : static_cast<int64_t>(room);
}

}  // namespace vesk
