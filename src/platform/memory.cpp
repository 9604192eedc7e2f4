#include "platform/memory.h"

#include <malloc.h>

namespace vesk {

void ReturnLargeBlocksToSystem() {
  // Without a fixed threshold the allocator raises it after each large free, up to 32 MB, and
  // keeps blocks below it in the heap once freed.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

}  // namespace vesk
