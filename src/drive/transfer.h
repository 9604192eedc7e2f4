// Write all, read all and the drive-information readers: the handshakes with the drive and
// the walks over the parameter set. The window around them is reached through the link's view.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "model/message_types.h"

namespace vesk {

// A pause that keeps the window alive; ends early when the running operation is cancelled.
void DelayMs(int ms);

// Reads the drive's type text and sets HydDrive; false (and no change) when the exchange fails.
bool DriveTypeTest();

void WriteAll();
void ReadAll();
// The indexed parameter's handshakes; each step's bound is the running operation's deadline.
void WriteIndexedParas();
void WriteIndexedPara();
// ONREAD, when given, hears the position of each element read.
void ReadIndexedParas(const std::function<void(size_t)>& onRead = {});
void ReadIndexedPara();

// The drive-information readers; in BatchMode they use the open link and leave the tool bar.
void ReadTypeData();
void ReadFaultLogs();
void ReadOperatingData();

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
