// Write all, read all and the drive-information readers: the handshakes with the drive and
// the walks over the parameter set, run by the drive session (drive_session.h): their bounds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "model/message_types.h"

namespace vesk {

// A bound for a wait that polls the drive: BASEMS for the drive itself, plus the time EXCHANGES
// requests and answers take on the line at the configured speed, so a slow line does not use
// up the drive's time.
int LineScaledMs(int baseMs, int exchanges);
// The telegrams of the fault-log reader that move the progress bar: the alarm log (30), 1992
// and 1980, the ten ring entries (20) and the nine ring moves.
constexpr int kFaultLogTelegrams = 61;

// How long the bounded waits on the drive may take.
constexpr int kReadyWaitMs = 60000;   // for the enable input to go off before read all
constexpr int kStoreWaitMs = 30000;   // for the drive to finish storing after write all
// The least time between two reads of the status word while the drive moves its fault ring.
constexpr int kToggleReadGapMs = 10;

}  // namespace vesk
