// The recorder's slots: one prebuilt read telegram per distinct parameter of the active
// channels, which the recording (drive/recording.h) sends in turn.
#pragma once

#include <array>
#include <cstdint>

namespace vesk {

// The slots of a recording: slot 1..SlotCount holds its prebuilt request, its divisor and the
// channels it serves (as BitMask bits).
struct SlotPlan {
  int SlotCount = 0;
  std::array<std::array<uint8_t, 16>, 9> MessTelegramme{};
  std::array<int32_t, 9> MessDivisor{};
  std::array<uint8_t, 9> SlotMask{};
};

// Builds the slots of the active channels of CfgRec.CH (noting each channel's slot there):
// channels that name the same parameter share the slot of the first of them (and its divisor).
SlotPlan AssignSlots();

}  // namespace vesk
