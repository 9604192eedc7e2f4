// How the program takes memory from the system.
#pragma once

#include <cstdint>

namespace vesk {

// Large blocks (a long recording's sample list and traces, as they grow) come straight from the
// system and go back to it when freed, so a list that grows leaves none of its earlier, smaller
// copies behind in the process.
void ReturnLargeBlocksToSystem();

}  // namespace vesk
