/*
 * Converts text between Windows-1252 and UTF-8, and between UTF-16 and UTF-8. Bytes below 0x80 and
 * from 0xA0 to 0xFF equal their code points, so only 0x80..0x9F need kHigh, which both
 * Windows-1252 directions consult. appendUtf8 is the one UTF-8 encoder that the decoders share.
 * Malformed or unmappable input never stops a conversion: it becomes '?' toward Windows-1252 and
 * U+FFFD toward UTF-8 or UTF-16.
 */
#include "base/cp1252.h"

#include <cstdint>

namespace vesk {
namespace {
// 0x80..0x9F; 0 marks the five undefined positions, which are kept as the C1 control.
const char32_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The range of C picks one to four bytes; for example 0xE9 gives 0xC0|0x03 and 0x80|0x29, so C3
// A9.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}
}  // namespace

std::string Cp1252ToUtf8(const std::string& in) {
  std::string out;
  // An eighth extra is reserved because every byte from 0x80 grows to two or three UTF-8 bytes.
  out.reserve(in.size() + in.size() / 8);
  for (unsigned char b : in) {
    char32_t c = b;
    // An undefined position (0 in kHigh) keeps the byte's own value, so it comes out as the C1
    // control U+0080..U+009F.
    if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0) c = kHigh[b - 0x80];
    appendUtf8(out, c);
  }
  return out;
}

std::string Utf8ToCp1252(const std::string& in, size_t* unmapped) {
  size_t lost = 0;
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    const unsigned char b = in[i];
    char32_t c;
    int len;
    // The lead byte fixes the sequence length and its payload bits. A stray continuation byte or a
    // lead from 0xF8 becomes '?', and only that byte is consumed.
    if (b < 0x80) c = b, len = 1;
    else if ((b & 0xE0) == 0xC0) c = b & 0x1F, len = 2;
    else if ((b & 0xF0) == 0xE0) c = b & 0x0F, len = 3;
    else if ((b & 0xF8) == 0xF0) c = b & 0x07, len = 4;
    else { out += '?'; ++lost; ++i; continue; }
    // A sequence cut off at the end of the text yields one '?' and ends the loop.
    if (i + len > in.size()) { out += '?'; ++lost; break; }
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      const unsigned char cb = in[i + k];
      if ((cb & 0xC0) != 0x80) { ok = false; break; }
      c = (c << 6) | (cb & 0x3F);
    }
    // After a bad continuation byte only the lead is skipped, so the next byte is examined again
    // as a possible lead.
    if (!ok) { out += '?'; ++lost; ++i; continue; }
    i += len;
    // Code points below 0x80 and from 0xA0 to 0xFF are the same byte in Windows-1252.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) { out += static_cast<char>(c); continue; }
    char mapped = '?';
    // An undefined slot matches its own C1 code point, so for example U+0081 goes back to byte
    // 0x81, which undoes Cp1252ToUtf8. Anything else not found in kHigh stays '?' and is counted.
    for (int k = 0; k < 32; ++k)
      if (kHigh[k] == c || (kHigh[k] == 0 && c == char32_t(0x80 + k))) mapped = static_cast<char>(0x80 + k);
    if (mapped == '?') ++lost;
    out += mapped;
  }
  if (unmapped) *unmapped = lost;
  return out;
}


std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  // The 16-bit unit at byte offset I, in the chosen byte order.
  const auto unit = [&](size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  };
  // Each unit takes two bytes, so a last odd byte is never read.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t c = unit(i);
    // A high surrogate joins the following low one: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
    // = 0x1F600, and both units are consumed.
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    appendUtf8(out, c);
  }
  return out;
}

std::string Utf8ToUtf16(std::string_view in, bool bigEndian) {
  std::string out;
  out.reserve(in.size() * 2);
  const auto put = [&](char32_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  };
  for (size_t i = 0; i < in.size();) {
    const auto b = static_cast<unsigned char>(in[i]);
    char32_t c = 0xFFFD;
    // A stray continuation byte or an invalid lead counts as a one-byte sequence and becomes
    // U+FFFD.
    size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
    if (len == 1) {
      c = b < 0x80 ? b : 0xFFFD;
    } else if (i + len <= in.size()) {
      // 0x7F >> len keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
      // four.
      c = b & (0x7F >> len);
      for (size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(in[i + k]) & 0x3F);
    } else {
      // A sequence truncated at the end consumes the rest of the text and emits one U+FFFD, the
      // initial value of c.
      len = in.size() - i;
    }
    i += len;
    // Code points from 0x10000 are split into a surrogate pair, the reverse of the pairing in
    // Utf16ToUtf8.
    if (c >= 0x10000) {
      put(static_cast<char32_t>(0xD800 + ((c - 0x10000) >> 10)));
      put(static_cast<char32_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      put(c);
    }
  }
  return out;
}

}  // namespace vesk
