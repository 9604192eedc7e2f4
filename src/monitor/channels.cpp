/*
 * Formats read-out numbers and turns the chart page's channel controls into the channel table.
 * FormatRoundedTo rounds from a value's shortest exact decimal text, and the other formatters wrap
 * it. BuildSignalList must run before ReadChannels, which finds each combo's record by the numbers
 * BuildSignalList gave.
 */
#include "monitor/channels.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>

#include "base/conv.h"
#include "model/global.h"
#include "model/reference_files.h"
#include "model/settings.h"

namespace vesk {

char* FormatRoundedTo(char* out, double v, int decimals, int width, char sep) {
  // Decimals are capped so the digits fit in BODY; BODY[0] is kept for the sign and BODY[1] for a
  // carry digit.
  const size_t d = static_cast<size_t>(std::clamp(decimals, 0, kMaxRoundedDecimals));
  char body[420 + kMaxRoundedDecimals];  // sign, carry digit, the digits of a double, separator
  size_t n = 0;
  if (!std::isfinite(v)) {
    const char* t = std::isnan(v) ? "NAN" : v < 0 ? "-INF" : "INF";
    while (*t) body[n++] = *t++;
  } else {
    // Round the number as it is written (its shortest exact text), halves away from zero.
    char text[400];
    // The shortest fixed text of |V| that reads back as V, so rounding works on the digits as
    // written.
    const char* const end = std::to_chars(text, text + sizeof text, std::fabs(v), std::chars_format::fixed).ptr;
    const char* point = std::find(static_cast<const char*>(text), end, '.');
    const char* frac = point == end ? end : point + 1;
    const size_t fracLen = static_cast<size_t>(end - frac);
    // The digits, one place left free in front for a carry out of the first.
    char* const digits = body + 2;
    size_t len = 0;
    for (const char* c = text; c != point; ++c) digits[len++] = *c;
    for (size_t i = 0; i < d; ++i) digits[len++] = i < fracLen ? frac[i] : '0';
    char* first = digits;
    // Only the first dropped digit decides: -2.345 at 2 decimals gives digits 234, frac[2] is '5',
    // so 235 and then -2.35.
    if (fracLen > d && frac[d] >= '5') {
      size_t i = len;
      while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
      // All digits were 9: 9.96 at 1 decimal turns 99 into 00, and the 1 goes into the free place
      // before them, giving 10.0.
      if (i == 0) {
        *--first = '1';
        ++len;
      } else {
        ++digits[i - 1];
      }
    }
    // A value that rounds to all zeros, such as -0.004 at 2 decimals, is written without a minus
    // sign.
    bool zero = true;
    for (size_t i = 0; i < len; ++i) zero = zero && first[i] == '0';
    if (v < 0 && !zero) body[n++] = '-';
    const size_t whole = len - d;
    std::memmove(body + n, first, whole);
    n += whole;
    if (d > 0) {
      std::memmove(body + n + 1, first + whole, d);
      body[n] = sep;
      n += d + 1;
    }
  }
  for (int pad = width - static_cast<int>(n); pad > 0; --pad) *out++ = ' ';
  std::memcpy(out, body, n);
  return out + n;
}

std::string FormatRounded(double v, int decimals, int width, char sep) {
  char buf[kFormatRoundedRoom];
  // WIDTH is capped at 255 so the padding plus the longest body fit in kFormatRoundedRoom.
  return std::string(buf, FormatRoundedTo(buf, v, decimals, std::min(width, 255), sep));
}

std::string FormatReadout(double value, uint8_t flag, char sep) {
  return FormatRounded(value, std::min(flag >> 4, 3), 8, sep);
}

void SetReadoutDecimals(uint8_t& flag, int decimals) {
  // Flag 0x2F with 3 decimals becomes 0x3F; 20 decimals are stored as 15.
  flag = static_cast<uint8_t>((flag & 0x0F) | (std::clamp(decimals, 0, 15) << 4));
}

char SystemDecimalSeparator() {
  const std::lconv* lc = std::localeconv();
  return lc && lc->decimal_point && lc->decimal_point[0] ? lc->decimal_point[0] : '.';
}

SignalItems BuildSignalList(bool hydModus, int sprache) {
  Recorder.Messwerte = hydModus ? MesswerteHyd : MesswerteStd;
  const size_t column = sprache != 0 ? 1 : 0;
  SignalItems items;
  // Digital records start at 1000 so one ListIdx range tells them from analog ones; ReadChannels
  // adds 1000 to a digital combo index.
  int32_t a = 0, d = 1000;
  for (TMesswert& m : Recorder.Messwerte) {
    const std::string head = "P" + std::to_string(m.PNum) + "-" + m.Name[column];
    if (m.Bit == 0) {
      items.analog.push_back(head + " " + m.Einheit);
      m.ListIdx = a++;
    } else {
      items.digital.push_back(head);
      m.ListIdx = d++;
    }
  }
  return items;
}

std::array<bool, 9> ReadChannels(const ChannelControls& c, int sprache) {
  const size_t column = sprache != 0 ? 1 : 0;
  std::array<bool, 9> matched{};
  // All eight channels are cleared first; a channel whose combo matches nothing keeps parameter
  // number 0, index 0 and slot 0.
  for (int k = 1; k <= 8; ++k) {
    TKanal& ch = CfgRec.CH[static_cast<size_t>(k)];
    ch.Aktiv = false;
    ch.PNum = 0;
    ch.Idx = 0;
    ch.Slot = 0;
    Recorder.ChannelShown[static_cast<size_t>(k)] = false;
  }
  for (size_t j = 0; j < 4; ++j) {
    TKanal& ana = CfgRec.CH[j + 1];
    ana.Aktiv = c.anaChecked[j];
    ana.Adresse = 1;
    Recorder.ChannelShown[j + 1] = ana.Aktiv;
    for (const TMesswert& m : Recorder.Messwerte) {
      // Combo index -1 matches no record, since analog numbers start at 0.
      if (m.ListIdx != c.anaIndex[j]) continue;
      ana.PNum = m.PNum;
      ana.Typ = m.Name[column];
      ana.Einheit = m.Einheit;
      ana.Idx = m.ListIdx;
      ana.Divisor = m.Divisor;
      ana.Flag = m.Flag;
      ana.Bit = 0;
      matched[j + 1] = true;
    }
    TKanal& dig = CfgRec.CH[j + 5];
    dig.Aktiv = c.digChecked[j];
    dig.Adresse = 1;
    Recorder.ChannelShown[j + 5] = dig.Aktiv;
    for (const TMesswert& m : Recorder.Messwerte) {
      if (m.ListIdx != c.digIndex[j] + 1000) continue;
      dig.PNum = m.PNum;
      dig.Typ = m.Name[column];
      dig.Idx = m.ListIdx;
      dig.Divisor = m.Divisor;
      dig.Flag = m.Flag;
      dig.Bit = static_cast<uint8_t>(m.Bit);
      matched[j + 5] = true;
    }
  }
  return matched;
}

}  // namespace vesk
