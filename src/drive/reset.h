// The start-up state of the whole program, composed from each layer's own reset.
#pragma once

namespace vesk {

// Forgets the base's last folder failure and resets every shared struct to its start-up state.
// The drive session has no reset: a test makes its own. The windows' own state has its reset
// above this one (ResetProgram).
void ResetGlobals();

}  // namespace vesk
