// The recorder's slots; the recording itself is tested in tests/drive/recording_test.cpp.
#include <gtest/gtest.h>

#include "drive/reset.h"
#include "fixtures/sim_link.h"
#include "monitor/channels.h"
#include "monitor/recorder.h"

namespace vesk {
namespace {

using sim::DriveSim;
using test::SimLink;

void channel(int k, int32_t pnum, int32_t divisor, uint8_t flag = 0, uint8_t bit = 0) {
  TKanal& c = CfgRec.CH[static_cast<size_t>(k)];
  c.Aktiv = true;
  c.PNum = pnum;
  c.Adresse = 1;
  c.Divisor = divisor;
  c.Flag = flag;
  c.Bit = bit;
}

class RecorderTest : public ::testing::Test {
 protected:
  RecorderTest() : link(sim) { CfgRec.Port = 0; }
  DriveSim sim;
  SimLink link;
};

TEST_F(RecorderTest, ChannelsOfOneParameterShareASlot) {
  struct Case {
    std::vector<std::pair<int, int32_t>> active;  // channel, parameter
    std::array<int, 9> slot;
    std::vector<uint8_t> masks;                  // per slot
  };
  const Case cases[] = {
      {{{1, 3458}}, {0, 1}, {0x01}},
      {{{1, 1992}, {5, 1992}}, {0, 1, 0, 0, 0, 1}, {0x11}},
      {{{2, 3458}, {3, 1614}, {6, 3440}, {7, 3440}, {8, 3458}}, {0, 0, 1, 2, 0, 0, 3, 3, 1}, {0x82, 0x04, 0x60}},
  };
  SlotPlan plan;
  for (const Case& c : cases) {
    ResetGlobals();
    int divisor = 10;
    for (auto [k, p] : c.active) channel(k, p, divisor++);
    plan = AssignSlots();
    const int n = plan.SlotCount;
    ASSERT_EQ(n, static_cast<int>(c.masks.size()));
    for (auto [k, p] : c.active) EXPECT_EQ(CfgRec.CH[static_cast<size_t>(k)].Slot, c.slot[static_cast<size_t>(k)]) << k;
    for (int s = 1; s <= n; ++s) EXPECT_EQ(plan.SlotMask[static_cast<size_t>(s)], c.masks[static_cast<size_t>(s - 1)]);
    // A shared slot reads with the divisor of the channel that opened it.
    EXPECT_EQ(plan.MessDivisor[1], 10);
  }
  const auto& t = plan.MessTelegramme[1];  // of the last case
  EXPECT_EQ(t[2], 0x81);                // the recorder's address form
  EXPECT_EQ(t[3], 0x10 | (3458 >> 8));  // read command above the parameter number
  EXPECT_EQ(t[4], 3458 & 0xFF);
  EXPECT_EQ(t[15], Bcc(t.data(), 15));
}

}  // namespace
}  // namespace vesk
