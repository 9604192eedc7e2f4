#include "monitor/mes_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "model/conv.h"
#include "model/cp1252.h"
#include "model/text_file.h"
#include "model/language.h"
#include "monitor/channels.h"

namespace vesk {

std::array<std::string, kMesFields + 1> SplitMesLine(const std::string& line) {
  std::array<std::string, kMesFields + 1> f;
  std::string rest = line;
  for (int i = 1; i <= kMesFields; ++i) {
    const size_t semi = rest.find(';');
    if (semi == std::string::npos || i == kMesFields) {
      f[static_cast<size_t>(i)] = rest;
      break;
    }
    f[static_cast<size_t>(i)] = rest.substr(0, semi);
    rest = rest.substr(semi + 1, 1024);
  }
  return f;
}

std::string MesSampleLine(const TMessPunkt& p, const std::array<TKanal, 9>& channels, char sep) {
  const int decimals = p.Kanal >= 1 && p.Kanal <= 8 ? std::min(channels[p.Kanal].Flag >> 4, 3) : 0;
  // Whole numbers stand without padding; numbers with decimals fill 8 characters.
  const std::string value = FormatRounded(p.Value, decimals, decimals == 0 ? 0 : 8, sep);
  return std::to_string(p.Kanal) + ";" + FloatToStr43(p.Time) + ";" + value;
}

bool WriteMesFile(const std::string& path, const std::array<TKanal, 9>& channels,
                  const std::vector<TMessPunkt>& samples, char sep, std::string* error) {
  TextFileWriter w(path);
  w.line("//" + Texts(214));
  w.line("//" + Texts(180));
  for (size_t k = 1; k <= 8; ++k) {
    const TKanal& c = channels[k];
    w.line(std::string(c.Aktiv ? "@1" : "@0") + ";" + std::to_string(c.PNum) + ";" + std::to_string(c.Adresse) +
           ";" + c.Typ + ";" + c.Einheit + ";" + std::to_string(c.Bit));
  }
  w.line("// " + Texts(218));
  for (const TMessPunkt& p : samples) w.line(MesSampleLine(p, channels, sep));
  return w.commit(error);
}

void ReadMesChannelLine(const std::string& line, TKanal& c) {
  const auto f = SplitMesLine(line);
  c.Aktiv = f[1] == "@1";
  c.PNum = StrToIntLoose(f[2]);
  c.Adresse = static_cast<uint8_t>(StrToIntLoose(f[3]) & 0xFF);
  c.Typ = Cp1252ToUtf8(f[4]);
  c.Einheit = Cp1252ToUtf8(f[5]);
  c.Bit = static_cast<uint8_t>(StrToIntLoose(f[6]) & 0xFF);
}

namespace {

constexpr size_t kReadPiece = size_t{1} << 20;

// The fields of a sample line that the reader uses, split as SplitMesLine splits them: field 1
// up to the first ";", then each further field within the 1024 characters after a ";".
void SampleFields(std::string_view line, std::string_view (&f)[4]) {
  std::string_view rest = line;
  for (int i = 1; i <= 3; ++i) {
    const size_t semi = rest.find(';');
    if (semi == std::string_view::npos) {
      f[i] = rest;
      for (int j = i + 1; j <= 3; ++j) f[j] = {};
      return;
    }
    f[i] = rest.substr(0, semi);
    rest = rest.substr(semi + 1, 1024);
  }
}

// The digits after the decimal separator ("," or ".") of a written number.
int CarriedDecimals(std::string_view value) {
  const size_t sep = value.find_first_of(",.");
  if (sep == std::string_view::npos) return 0;
  int n = 0;
  for (size_t i = sep + 1; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) ++n;
  return n;
}

// Lines in the file at most (each CR, LF or CR LF ends one, and the last may have no end).
size_t CountLines(std::FILE* file, std::vector<char>& piece) {
  size_t cr = 0, lf = 0;
  for (;;) {
    const size_t got = std::fread(piece.data(), 1, piece.size(), file);
    if (got == 0) break;
    const char* const end = piece.data() + got;
    for (const char* c = piece.data(); (c = static_cast<const char*>(std::memchr(c, '\n', end - c))); ++c) ++lf;
    for (const char* c = piece.data(); (c = static_cast<const char*>(std::memchr(c, '\r', end - c))); ++c) ++cr;
  }
  return std::max(cr, lf) + 1;
}

}  // namespace

bool ReadMesFile(const std::string& path, const std::array<TKanal, 9>& base, MesFileData& out,
                 std::string* error, const MesProgress& progress, bool* cancelled, int64_t availableMemory) {
  out = {};
  out.channels = base;
  if (cancelled) *cancelled = false;
  // A device or a pipe is no recording; the size is judged by the memory it needs below.
  if (!CheckReadableFile(path, error, std::numeric_limits<int64_t>::max())) return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{file};
  auto failed = [&](int code) {
    out = {};
    out.channels = base;
    if (error) *error = std::strerror(code);
    return false;
  };

  std::vector<char> piece(kReadPiece);
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  const uint64_t total = size > 0 ? static_cast<uint64_t>(size) : 0;
  std::rewind(file);
  const size_t lines = CountLines(file, piece);
  if (std::ferror(file)) return failed(EIO);
  const double need = static_cast<double>(lines) * kMesLoadBytesPerSample;
  if (availableMemory >= 0 && need > static_cast<double>(availableMemory)) {
    // The largest file of such lines that would fit.
    if (error) *error = TooLargeFileText(static_cast<int64_t>(static_cast<double>(total) * availableMemory / need));
    return false;
  }
  // Sized once for every line, so a long file is not copied over and over as it grows.
  out.samples.reserve(lines);
  std::rewind(file);

  size_t channelLine = 1;
  auto takeLine = [&](std::string_view line) {
    if (line.size() <= 5 || line.substr(0, 2) == "//") return;
    if (line[0] == '@') {
      // The channel table has eight places; further channel lines are passed over.
      if (channelLine <= kMesChannelLines) {
        ReadMesChannelLine(std::string(line), out.channels[channelLine]);
        out.hasLine[channelLine] = true;
        ++channelLine;
      }
      return;
    }
    std::string_view f[4];
    SampleFields(line, f);
    const TMessPunkt& p = out.samples.emplace_back(TMessPunkt{StrToFloatComma(std::string(f[2])),
                                                              StrToFloatComma(std::string(f[3])),
                                                              static_cast<uint8_t>(StrToIntLoose(std::string(f[1])) & 0xFF)});
    if (p.Kanal >= 1 && p.Kanal <= 8) {
      int& d = out.decimals[p.Kanal];
      d = std::max(d, CarriedDecimals(f[3]));
    }
  };

  std::string carry;        // the start of a line that the previous piece cut
  bool skipLf = false;      // the previous piece ended on a CR: a LF first in this one is its end
  bool ended = false;       // an old end-of-file mark ends the text
  uint64_t done = 0;
  while (!ended) {
    const size_t got = std::fread(piece.data(), 1, piece.size(), file);
    if (got == 0) break;
    done += got;
    std::string_view text(piece.data(), got);
    if (const size_t z = text.find('\x1A'); z != std::string_view::npos) {
      text = text.substr(0, z);
      ended = true;
    }
    size_t pos = 0;
    if (skipLf && !text.empty() && text[0] == '\n') pos = 1;
    skipLf = false;
    while (pos < text.size()) {
      const size_t end = text.find_first_of("\r\n", pos);
      if (end == std::string_view::npos) {
        carry.append(text.substr(pos));
        break;
      }
      if (carry.empty()) {
        takeLine(text.substr(pos, end - pos));
      } else {
        carry.append(text.substr(pos, end - pos));
        takeLine(carry);
        carry.clear();
      }
      pos = end + 1;  // CR LF, LF or a lone CR ends a line
      if (text[end] == '\r') {
        if (pos < text.size()) {
          if (text[pos] == '\n') ++pos;
        } else {
          skipLf = true;
        }
      }
    }
    if (progress && !progress(done, total)) {
      out = {};
      out.channels = base;
      if (cancelled) *cancelled = true;
      return false;
    }
  }
  if (std::ferror(file)) return failed(EIO);
  if (!carry.empty()) takeLine(carry);
  return true;
}

}  // namespace vesk
