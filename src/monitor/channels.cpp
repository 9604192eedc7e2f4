#include "monitor/channels.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>

#include "base/conv.h"
#include "model/global.h"
#include "model/reference_files.h"
#include "model/settings.h"

namespace vesk {

std::string FormatRounded(double v, int decimals, int width, char sep) {
  if (!std::isfinite(v)) return PadString(std::isnan(v) ? "NAN" : v < 0 ? "-INF" : "INF", width, true, " ");
  // Round the number as it is written (its shortest exact text), halves away from zero.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed);
  const std::string text(buf, r.ptr);
  const size_t point = text.find('.');
  std::string whole = text.substr(0, point);
  std::string frac = point == std::string::npos ? std::string() : text.substr(point + 1);
  const size_t d = static_cast<size_t>(std::max(decimals, 0));
  const bool up = frac.size() > d && frac[d] >= '5';
  frac.resize(d, '0');
  std::string digits = whole + frac;
  if (up) {
    size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) digits.insert(0, 1, '1');
    else ++digits[i - 1];
  }
  if (d > 0) digits.insert(digits.size() - d, 1, sep);
  const bool zero = digits.find_first_not_of(std::string("0") + sep) == std::string::npos;
  return PadString((v < 0 && !zero ? "-" : "") + digits, width, true, " ");
}

std::string FormatReadout(double value, uint8_t flag, char sep) {
  return FormatRounded(value, std::min(flag >> 4, 3), 8, sep);
}

void SetReadoutDecimals(uint8_t& flag, int decimals) {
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
