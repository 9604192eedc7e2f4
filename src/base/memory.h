// How much memory the program can still take.
#pragma once

#include <cstdint>

namespace vesk {

// What the system has available without swapping (the kernel's MemAvailable), within the
// process's own address-space limit; UINT64_MAX when neither can be told.
uint64_t AvailableMemory();
// The same in bytes as a signed count; -1 when it cannot be told.
int64_t AvailableMemoryBytes();

}  // namespace vesk
