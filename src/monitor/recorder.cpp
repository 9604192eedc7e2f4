/*
 * Turns the active channels of CfgRec.CH into slots numbered from 1, each with a prebuilt read
 * telegram, a divisor and a channel mask, and writes each channel's slot back into CfgRec.CH.
 */
#include "monitor/recorder.h"

#include "link/telegram.h"
#include "model/global.h"
#include "monitor/channels.h"

namespace vesk {

SlotPlan AssignSlots() {
  SlotPlan plan;
  int n = 0;
  for (size_t k = 1; k <= 8; ++k) {
    TKanal& ch = CfgRec.CH[k];
    if (!ch.Aktiv) continue;
    size_t owner = 0;
    // The lookup relies on earlier channels already holding their slot: channels 2 and 5 with one
    // PNum both use channel 2's slot.
    for (size_t j = 1; j < k && owner == 0; ++j)
      if (CfgRec.CH[j].Aktiv && CfgRec.CH[j].PNum == ch.PNum) owner = j;
    if (owner != 0) {
      ch.Slot = CfgRec.CH[owner].Slot;
      plan.SlotMask[ch.Slot] |= BitMask[k];
      continue;
    }
    ++n;
    BuildTelegram(plan.MessTelegramme[static_cast<size_t>(n)], kCmdReadPara, ch.Adresse,
                  static_cast<uint16_t>(ch.PNum), 0, 0);
    ch.Slot = static_cast<uint8_t>(n);
    plan.MessDivisor[static_cast<size_t>(n)] = ch.Divisor;
    plan.SlotMask[static_cast<size_t>(n)] = BitMask[k];
  }
  plan.SlotCount = n;
  return plan;
}

}  // namespace vesk
