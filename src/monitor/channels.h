// The measurement channels of the chart page: the active signal list, the combo texts built
// from it, the live channel table read from the page's controls, and the small rules every
// view of a channel shares (bit masks, digital track levels, read-out formats).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

// BitMask[k] marks channel k in a slot mask and selects bit k of a digital value (k = 1..8).
inline constexpr std::array<uint8_t, 9> BitMask = {0, 1, 2, 4, 8, 16, 32, 64, 128};
// The mask of bit number BIT; 0 for numbers outside 1..8, so such a bit always reads as clear.
// (Inline, as the ones below: the chart calls them for every digital sample it draws.)
inline uint8_t BitMaskOf(int bit) { return bit >= 1 && bit <= 8 ? BitMask[static_cast<size_t>(bit)] : 0; }

// Base level of digital channels 5..8 (index 1..4) on the digital layer (y 0..210); a set bit
// is drawn 10 above its base.
inline constexpr std::array<int32_t, 5> DigitalTrackBase = {0, 47, 33, 19, 5};

// Integer part of V toward zero, held in 64 bits (values beyond that range saturate).
inline int64_t TruncToInt64(double v) {
  if (v != v) return 0;  // NaN
  if (v >= 9.2e18) return INT64_MAX;
  if (v <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(v);
}
// Whether bit BIT (1..8) of the whole part of VALUE is set.
inline bool DigitalBitSet(double value, int bit) { return (TruncToInt64(value) & BitMaskOf(bit)) > 0; }
// Level of a digital sample on its track: base, or base + 10 when its bit is set.
inline double DigitalLevel(double value, int bit, int32_t base) {
  return DigitalBitSet(value, bit) ? base + 10 : base;
}

// V in fixed point with DECIMALS decimals (halves rounded away from zero) and SEP as decimal
// separator, right-aligned in WIDTH characters.
std::string FormatRounded(double v, int decimals, int width, char sep);
// The same text written to OUT, which has room for kFormatRoundedRoom characters (DECIMALS
// at most kMaxRoundedDecimals, WIDTH at most 255); returns the end of the text.
constexpr int kMaxRoundedDecimals = 64;
constexpr size_t kFormatRoundedRoom = 420 + kMaxRoundedDecimals + 256;
char* FormatRoundedTo(char* out, double v, int decimals, int width, char sep);

// The analog read-out: VALUE with 0, 1, 2 or 3 decimals (FLAG's high nibble; 3 and more give
// 3), right-aligned in 8 characters, with SEP as decimal separator.
std::string FormatReadout(double value, uint8_t flag, char sep);
// Keeps DECIMALS (at most 15) in FLAG's high nibble, where FormatReadout reads them; the low
// nibble stays as it was.
void SetReadoutDecimals(uint8_t& flag, int decimals);
// The user's decimal separator (from the C locale the program runs under).
char SystemDecimalSeparator();

// The combo texts of the active signal list.
struct SignalItems {
  std::vector<std::string> analog;   // one per analog record, in table order
  std::vector<std::string> digital;  // one per digital record, in table order
};
// Copies the chosen model's table into Recorder.Messwerte, numbers its records (analog 0, 1,
// ..., digital 1000, 1001, ...) and returns the item texts in the language column of SPRACHE.
SignalItems BuildSignalList(bool hydModus, int sprache);

// What the page's channel controls show.
struct ChannelControls {
  std::array<bool, 4> anaChecked{};
  std::array<bool, 4> digChecked{};
  std::array<int, 4> anaIndex{};  // ItemIndex of CB_A1..4 (-1: none)
  std::array<int, 4> digIndex{};  // ItemIndex of CB_D1..4
};
// Reads the controls into CfgRec.CH[1..8] and Recorder.ChannelShown. Returns, per channel,
// whether its combo matched a record of the active list (a channel without a match keeps
// parameter number 0 and its earlier name, unit, divisor and flags).
std::array<bool, 9> ReadChannels(const ChannelControls& c, int sprache);

}  // namespace vesk
