// The recorder's slots: one prebuilt read telegram per distinct parameter of the active
// channels, which the recording (drive/recording.h) sends in turn.
#pragma once

namespace vesk {

// Builds the slots of the active channels of CfgRec.CH: channels that name the same
// parameter share the slot of the first of them (and its divisor). Returns the slot count.
int AssignSlots();

}  // namespace vesk
