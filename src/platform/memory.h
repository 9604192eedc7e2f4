// How much memory the machine can still give the program.
#pragma once

#include <cstdint>

namespace vesk {

// The memory the kernel says it can still hand out without swapping (MemAvailable), in
// bytes; -1 when it cannot be told.
int64_t AvailableMemoryBytes();

}  // namespace vesk
