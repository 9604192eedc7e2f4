// The start-up state of the whole program, composed from each layer's own reset.
#pragma once

namespace vesk {

// Forgets the base's last folder failure, resets every shared struct to its start-up state
// (closing an open trace file), then closes the drive session's line and drops the window's
// view, the running operation's state and the link's state. The windows' own state has its
// reset above this one (ResetProgram).
void ResetGlobals();

}  // namespace vesk
