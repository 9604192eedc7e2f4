#include "link/serial_settings.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace vesk {

namespace {

constexpr int kChecked = 92;   // columns covered by the check field
constexpr int kLineLength = 95;

void putNumber(char* buf, int64_t value, int width, int col) {
  // Zeros go between the sign and the digits, so the reader takes a negative field back.
  std::string t = std::to_string(value < 0 ? -value : value);
  while (static_cast<int>(t.size()) < width - (value < 0 ? 1 : 0)) t = "0" + t;
  if (value < 0) t = "-" + t;
  std::memcpy(buf + col, t.data(), static_cast<size_t>(width));  // a longer text keeps its first characters
}

uint8_t xorOf(const char* buf, int n) {
  uint8_t x = 0;
  for (int i = 0; i < n; ++i) x ^= static_cast<uint8_t>(buf[i]);
  return x;
}

// The field's characters as a signed decimal; false unless the whole field converts to a
// 32-bit integer, as the class library's conversion demands (a wider value is refused, not
// wrapped).
bool getNumber(const char* buf, int width, int col, int64_t& v) {
  int i = col, end = col + width;
  while (i < end && buf[i] == ' ') ++i;
  bool neg = false;
  if (i < end && (buf[i] == '+' || buf[i] == '-')) neg = buf[i++] == '-';
  if (i >= end) return false;
  int64_t x = 0;
  for (; i < end; ++i) {
    if (buf[i] < '0' || buf[i] > '9') return false;
    x = x * 10 + (buf[i] - '0');
    if (x > int64_t(INT32_MAX) + (neg ? 1 : 0)) return false;
  }
  v = neg ? -x : x;
  return true;
}

}  // namespace

std::string SettingsToString(const TSerialSettings& s) {
  if (!s.Valid) return {};
  char b[128] = {};
  std::memcpy(b, "QMS1", 4);
  putNumber(b, s.COMPort, 3, 4);
  putNumber(b, s.Baudrate, 6, 7);
  putNumber(b, s.DataBits, 1, 13);
  putNumber(b, s.ParityBit, 1, 14);
  putNumber(b, s.StopBits, 1, 15);
  putNumber(b, s.BufSizeTrm, 8, 16);
  putNumber(b, s.BufSizeRec, 8, 24);
  putNumber(b, s.HandshakeRtsCts, 1, 32);
  putNumber(b, s.HandshakeDtrDsr, 1, 33);
  putNumber(b, s.HandshakeXOnXOff, 1, 34);
  putNumber(b, s.RTSActive, 1, 35);
  putNumber(b, s.DTRActive, 1, 36);
  putNumber(b, s.XOnChar, 3, 37);
  putNumber(b, s.XOffChar, 3, 40);
  putNumber(b, s.XOffLimit, 8, 43);
  putNumber(b, s.XOnLimit, 8, 51);
  putNumber(b, s.ErrorChar, 3, 59);
  putNumber(b, s.EofChar, 3, 62);
  putNumber(b, s.EventChar, 3, 65);
  putNumber(b, s.ContinueOnXOff, 1, 68);
  putNumber(b, s.UseErrorChar, 1, 69);
  putNumber(b, s.EliminateNullChar, 1, 70);
  putNumber(b, s.AbortOnError, 1, 71);
  putNumber(b, s.RecTimeOut, 10, 72);
  putNumber(b, s.TrmTimeOut, 10, 82);
  putNumber(b, xorOf(b, kChecked), 3, kChecked);
  return std::string(b, kLineLength);
}

TSerialSettings StringToSettings(const std::string& line, const TSerialSettings& current) {
  TSerialSettings s = current;
  s.Valid = false;
  if (line.size() <= 4) return s;
  char b[128] = {};
  std::memcpy(b, line.data(), std::min<size_t>(line.size(), 127));
  if (std::memcmp(b, "QMS1", 4) != 0) return s;
  int64_t v;
  if (!getNumber(b, 3, kChecked, v) || v != xorOf(b, kChecked)) return s;

  // Each field is taken as soon as it is accepted; the first refused one ends the read.
  auto num = [&](int width, int col, int64_t lo, int64_t hi, auto store) {
    if (!getNumber(b, width, col, v) || v < lo || v > hi) return false;
    store(v);
    return true;
  };
  constexpr int64_t kAny = INT64_MAX, kNone = INT64_MIN;
  auto boolean = [](bool& f) { return [&f](int64_t x) { f = x > 0; }; };
  // Character fields are never refused: a field that does not convert counts as 0.
  auto chr = [&](int col, uint8_t& f) {
    f = static_cast<uint8_t>(getNumber(b, 3, col, v) ? v : 0);
    return true;
  };
  auto int32 = [](int32_t& f) { return [&f](int64_t x) { f = static_cast<int32_t>(x); }; };
  const bool ok =
      num(3, 4, kNone, kAny, int32(s.COMPort)) && num(6, 7, 50, 921600, int32(s.Baudrate)) &&
      num(1, 13, kNone, 4, [&](int64_t x) { s.DataBits = static_cast<TDataBits>(x); }) &&
      num(1, 14, kNone, 4, [&](int64_t x) { s.ParityBit = static_cast<TParityBit>(x); }) &&
      num(1, 15, kNone, 2, [&](int64_t x) { s.StopBits = static_cast<TStopBits>(x); }) &&
      num(8, 16, kNone, kAny, int32(s.BufSizeTrm)) && num(8, 24, kNone, kAny, int32(s.BufSizeRec)) &&
      num(1, 32, kNone, kAny, boolean(s.HandshakeRtsCts)) && num(1, 33, kNone, kAny, boolean(s.HandshakeDtrDsr)) &&
      num(1, 34, kNone, kAny, boolean(s.HandshakeXOnXOff)) && num(1, 35, kNone, kAny, boolean(s.RTSActive)) &&
      num(1, 36, kNone, kAny, boolean(s.DTRActive)) && chr(37, s.XOnChar) &&
      chr(40, s.XOffChar) && num(8, 43, kNone, kAny, int32(s.XOffLimit)) &&
      num(8, 51, kNone, kAny, int32(s.XOnLimit)) && chr(59, s.ErrorChar) &&
      chr(62, s.EofChar) && chr(65, s.EventChar) &&
      num(1, 68, kNone, kAny, boolean(s.ContinueOnXOff)) && num(1, 69, kNone, kAny, boolean(s.UseErrorChar)) &&
      num(1, 70, kNone, kAny, boolean(s.EliminateNullChar)) && num(1, 71, kNone, kAny, boolean(s.AbortOnError)) &&
      num(10, 72, kNone, kAny, int32(s.RecTimeOut)) && num(10, 82, kNone, kAny, int32(s.TrmTimeOut));
  s.Valid = ok;
  return s;
}

}  // namespace vesk
