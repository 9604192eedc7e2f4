/*
 * Checks that the monitor's signal tables become the analog and digital pick lists, that the
 * channel controls' ticks and list positions fill CfgRec.CH, and how readouts and digital track
 * levels are formed. SetUp fills MesswerteStd with four signals and MesswerteHyd with one, and
 * BuildSignalList leaves its chosen table in Recorder.Messwerte. ReadChannels reads the control
 * positions against that table, so the list is built first.
 */
#include <gtest/gtest.h>

#include "drive/reset.h"
#include "model/global.h"
#include "monitor/channels.h"

namespace vesk {
namespace {

// The divisor comes from the high nibble of the flag, so 0x21 takes PowersOfTen[2]. The name pair
// is German first, then English.
TMesswert signal(uint16_t pnum, uint8_t flag, const char* unit, int bit, const char* de, const char* en) {
  TMesswert m;
  m.PNum = pnum;
  m.Flag = flag;
  m.Divisor = PowersOfTen[(flag >> 4) & 0x0F];
  m.Einheit = unit;
  m.Bit = bit;
  m.Name = {de, en};
  return m;
}

class Channels : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    // Signals of Bit 0 go to the analog list and the others to the digital list, each in table
    // order.
    MesswerteStd = {signal(3458, 0x21, "mm/s", 0, "Istgeschwindigkeit", "Actual speed"),
                    signal(3440, 0, "", 1, "E1 Freigabe", "I1 Enable"),
                    signal(1612, 0, "", 0, "Zwischenkreis", "DC link"),
                    signal(1992, 0, "", 6, "Status frei", "Status enabled")};
    MesswerteHyd = {signal(1618, 0x10, "bar", 0, "Druck", "Pressure")};
  }
  void TearDown() override { ResetGlobals(); }
};

TEST_F(Channels, SignalListItemsAndNumbers) {
  for (int sprache : {0, 3}) {
    const SignalItems items = BuildSignalList(false, sprache);
    if (sprache == 0) {
      // Language 0 takes the first name and the others shown take the second. An empty unit still
      // leaves the trailing space.
      EXPECT_EQ(items.analog, (std::vector<std::string>{"P3458-Istgeschwindigkeit mm/s", "P1612-Zwischenkreis "}));
      EXPECT_EQ(items.digital, (std::vector<std::string>{"P3440-E1 Freigabe", "P1992-Status frei"}));
    } else {
      EXPECT_EQ(items.analog[0], "P3458-Actual speed mm/s");
      EXPECT_EQ(items.digital[1], "P1992-Status enabled");
    }
  }
  std::vector<int32_t> idx;
  for (const TMesswert& m : Recorder.Messwerte) idx.push_back(m.ListIdx);
  // Analog entries are numbered from 0 and digital ones from 1000, in table order: 3458, 3440,
  // 1612, 1992.
  EXPECT_EQ(idx, (std::vector<int32_t>{0, 1000, 1, 1001}));
  EXPECT_EQ(BuildSignalList(true, 0).analog, (std::vector<std::string>{"P1618-Druck bar"}));
  // Building the hydraulic list replaces Recorder.Messwerte with its single signal.
  EXPECT_EQ(Recorder.Messwerte.size(), 1u);
}

TEST_F(Channels, ControlsIntoChannelTable) {
  BuildSignalList(false, 1);
  // These values are set in advance to show what ReadChannels keeps: an unmatched channel keeps
  // Typ and Divisor, and Slot is cleared.
  CfgRec.CH[2].Typ = "kept";
  CfgRec.CH[2].Divisor = 7;
  CfgRec.CH[3].Slot = 4;
  ChannelControls c;
  c.anaChecked = {true, true, false, false};
  // Channels 1 to 4 take the analog controls and 5 to 8 the digital ones, so digital position 1
  // fills CH[6].
  c.anaIndex = {1, 5, 0, -1};  // channel 2's position matches no record
  c.digChecked = {false, true, false, false};
  c.digIndex = {0, 1, 0, 0};
  const auto matched = ReadChannels(c, 1);

  const TKanal& a1 = CfgRec.CH[1];
  EXPECT_TRUE(a1.Aktiv);
  EXPECT_EQ(a1.PNum, 1612);
  EXPECT_EQ(a1.Typ, "DC link");
  EXPECT_EQ(a1.Idx, 1);
  EXPECT_EQ(a1.Divisor, 1);
  EXPECT_EQ(a1.Bit, 0);
  EXPECT_TRUE(matched[1]);

  const TKanal& a2 = CfgRec.CH[2];
  EXPECT_TRUE(a2.Aktiv);
  EXPECT_FALSE(matched[2]);
  EXPECT_EQ(a2.PNum, 0);
  EXPECT_EQ(a2.Typ, "kept");
  EXPECT_EQ(a2.Divisor, 7);

  EXPECT_FALSE(CfgRec.CH[3].Aktiv);
  EXPECT_EQ(CfgRec.CH[3].PNum, 3458);  // unchecked channels still follow their combo
  EXPECT_EQ(CfgRec.CH[3].Slot, 0);

  const TKanal& d2 = CfgRec.CH[6];
  EXPECT_TRUE(d2.Aktiv);
  EXPECT_EQ(d2.PNum, 1992);
  EXPECT_EQ(d2.Bit, 6);
  EXPECT_EQ(d2.Idx, 1001);
  EXPECT_EQ(d2.Typ, "Status enabled");
  // Shown is set for exactly the ticked channels, including channel 2 though it matched nothing.
  EXPECT_EQ(Recorder.ChannelShown, (std::array<bool, 9>{false, true, true, false, false, false, true, false, false}));
}

TEST(ChannelRules, ReadoutFormats) {
  struct Case { double v; uint8_t flag; char sep; const char* text; };
  // The high nibble of the flag gives the decimals, at most three, as 0x51 shows. Text is
  // right-aligned to eight places and never cut. Halves round away from zero, and -0.04 shows
  // without a sign.
  const Case cases[] = {
      {12.345, 0x00, '.', "      12"}, {12.345, 0x10, '.', "    12.3"}, {-12.345, 0x20, ',', "  -12,35"},
      {12.3456, 0x30, '.', "  12.346"}, {1.5, 0x51, '.', "   1.500"},   {123456789.0, 0x10, '.', "123456789.0"},
      {2.5, 0x00, '.', "       3"},   {-2.5, 0x00, '.', "      -3"},  {9.995, 0x20, '.', "   10.00"},
      {1.005, 0x20, '.', "    1.01"},  {-0.04, 0x10, '.', "     0.0"},  {0.0004, 0x30, ',', "   0,000"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatReadout(c.v, c.flag, c.sep), c.text) << c.v << " " << int(c.flag);
}

TEST(ChannelRules, ReadoutDecimalsGoToTheFlagsHighNibble) {
  struct Case { uint8_t flag; int decimals; uint8_t kept; const char* shown; };
  const Case cases[] = {{0x05, 2, 0x25, "    1.50"}, {0xF3, 0, 0x03, "       2"},
                        {0x01, 20, 0xF1, "   1.500"}, {0x3A, -1, 0x0A, "       2"}};
  for (const Case& c : cases) {
    uint8_t flag = c.flag;
    // The decimals are clamped to 0..15 in the high nibble and the low nibble is kept. For
    // example, 20 on 0x01 gives 0xF1.
    SetReadoutDecimals(flag, c.decimals);
    EXPECT_EQ(flag, c.kept) << int(c.flag) << " " << c.decimals;
    EXPECT_EQ(FormatReadout(1.5, flag, '.'), c.shown) << int(c.flag) << " " << c.decimals;
  }
}

TEST(ChannelRules, DigitalLevels) {
  struct Case { double value; int bit; double level; };
  // Bits count from 1 for the lowest bit, so 0x20 has bit 6 set. A set bit gives the base plus 10,
  // bit 0 always gives the base, and the fraction is dropped, so 128.9 still has bit 8.
  const Case cases[] = {
      {0x20, 6, 57}, {0x20, 5, 47}, {0x21, 1, 57}, {-1, 8, 57},  // -1 has every bit set
      {255, 0, 47},  {255, 9, 47},  {1e300, 1, 57}, {0x80 + 0.9, 8, 57},
  };
  for (const Case& c : cases) EXPECT_EQ(DigitalLevel(c.value, c.bit, 47), c.level) << c.value << " bit " << c.bit;
}

}  // namespace
}  // namespace vesk
