// The start-up state of the whole program, composed from each layer's own reset.
#pragma once

namespace vesk {

// Resets every shared struct to its start-up state (closing an open trace file), then closes
// the line and drops the link's and the operations' hooks.
void ResetGlobals();

}  // namespace vesk
