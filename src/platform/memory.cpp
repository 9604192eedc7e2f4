#include "platform/memory.h"

#include <cstdio>
#include <cstring>
#include <malloc.h>

namespace vesk {

int64_t AvailableMemoryBytes() {
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return -1;
  int64_t kb = -1;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    long long value = 0;
    if (std::sscanf(line, "MemAvailable: %lld kB", &value) == 1) {
      kb = value;
      break;
    }
  }
  std::fclose(f);
  return kb < 0 ? -1 : kb * 1024;
}

void ReturnLargeBlocksToSystem() {
  // Without a fixed threshold the allocator raises it after each large free, up to 32 MB, and
  // keeps blocks below it in the heap once freed.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

}  // namespace vesk
