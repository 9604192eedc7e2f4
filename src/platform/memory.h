// How much memory the machine can still give the program.
#pragma once

#include <cstdint>

namespace vesk {

// The memory the program can still take without swapping (the kernel's MemAvailable, and
// what an address-space limit leaves), in bytes; -1 when it cannot be told.
int64_t AvailableMemoryBytes();

// Large blocks (a long recording's sample list and traces, as they grow) come straight from the
// system and go back to it when freed, so a list that grows leaves none of its earlier, smaller
// copies behind in the process.
void ReturnLargeBlocksToSystem();

}  // namespace vesk
