#include "platform/memory.h"

#include <cstdint>
#include <malloc.h>

#include "model/text_file.h"

namespace vesk {

int64_t AvailableMemoryBytes() {
  const uint64_t room = AvailableMemory();
  return room >= static_cast<uint64_t>(INT64_MAX) ? -1 : static_cast<int64_t>(room);
}

void ReturnLargeBlocksToSystem() {
  // Without a fixed threshold the allocator raises it after each large free, up to 32 MB, and
  // keeps blocks below it in the heap once freed.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

}  // namespace vesk
