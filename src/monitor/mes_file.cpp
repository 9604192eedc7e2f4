#include "monitor/mes_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

#include "base/conv.h"
#include "base/cp1252.h"
#include "base/memory.h"
#include "model/text_file.h"
#include "model/language.h"
#include "monitor/channels.h"
#include "monitor/chart_data.h"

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

void ReadMesChannelLine(const std::string& line, TKanal& c, bool utf8) {
  const auto f = SplitMesLine(line);
  c.Aktiv = f[1] == "@1";
  c.PNum = StrToIntLoose(f[2]);
  c.Adresse = static_cast<uint8_t>(StrToIntLoose(f[3]) & 0xFF);
  c.Typ = utf8 ? f[4] : Cp1252ToUtf8(f[4]);
  c.Einheit = utf8 ? f[5] : Cp1252ToUtf8(f[5]);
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

// Walks the lines of FILE from its start, a piece at a time (CR LF, LF or a lone CR ends a
// line; an old end-of-file mark ends the text), and hands each line to TAKE and each piece to
// PIECE (with the bytes done so far). False when PIECE says stop.
template <class Take, class Piece>
bool forEachLine(std::FILE* file, std::vector<char>& piece, Take&& take, Piece&& onPiece) {
  std::rewind(file);
  std::string carry;        // the start of a line that the previous piece cut
  bool skipLf = false;      // the previous piece ended on a CR: a LF first in this one is its end
  bool ended = false;
  bool first = true;
  uint64_t done = 0;
  while (!ended) {
    const size_t got = std::fread(piece.data(), 1, piece.size(), file);
    if (got == 0) break;
    done += got;
    std::string_view text(piece.data(), got);
    if (first && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // UTF-8's byte order mark
    first = false;
    if (const size_t z = text.find('\x1A'); z != std::string_view::npos) {
      text = text.substr(0, z);
      ended = true;
    }
    if (!onPiece(text, done)) return false;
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
        take(text.substr(pos, end - pos));
      } else {
        carry.append(text.substr(pos, end - pos));
        take(std::string_view(carry));
        carry.clear();
      }
      pos = end + 1;
      if (text[end] == '\r') {
        if (pos < text.size()) {
          if (text[pos] == '\n') ++pos;
        } else {
          skipLf = true;
        }
      }
    }
  }
  if (!carry.empty()) take(std::string_view(carry));
  return true;
}

bool isSampleLine(std::string_view line) { return line.size() > 5 && line.substr(0, 2) != "//" && line[0] != '@'; }

// Whether COUNT samples fit in AVAILABLE bytes (negative: the memory the program may still
// take), with their points in the chart built from them.
bool samplesFit(size_t count, int64_t available) {
  const double need = static_cast<double>(count) * kMesLoadBytesPerSample;
  const double room = available >= 0 ? static_cast<double>(available) : static_cast<double>(AvailableMemory());
  return need <= room;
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
    if (error) *error = SystemReasonText(errno);
    return false;
  }
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{file};
  auto failed = [&](int code) {
    out = {};
    out.channels = base;
    if (error) *error = SystemReasonText(code);
    return false;
  };

  std::vector<char> piece(kReadPiece);
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  const uint64_t total = size > 0 ? static_cast<uint64_t>(size) : 0;
  // A first walk counts the sample lines and learns the text's encoding, so the list is sized
  // once from what the file holds: a file of blank lines takes no room at all.
  size_t sampleLines = 0;
  Utf8Check utf8;
  forEachLine(
      file, piece, [&](std::string_view line) { sampleLines += isSampleLine(line); },
      [&](std::string_view text, uint64_t) {
        utf8.feed(text);
        return true;
      });
  if (std::ferror(file)) return failed(EIO);
  const bool isUtf8 = utf8.isUtf8();
  // A recording that would not fit beside the program is refused before it is read.
  try {
    if (!samplesFit(sampleLines, availableMemory)) throw std::bad_alloc();
    out.samples.reserve(sampleLines);
  } catch (const std::bad_alloc&) {
    out = {};
    out.channels = base;
    if (error) *error = OutOfMemoryText(sampleLines);
    return false;
  }

  size_t channelLine = 1;
  auto takeLine = [&](std::string_view line) {
    if (line.size() <= 5 || line.substr(0, 2) == "//") return;
    if (line[0] == '@') {
      // The channel table has eight places; further channel lines are passed over.
      if (channelLine <= kMesChannelLines) {
        ReadMesChannelLine(std::string(line), out.channels[channelLine], isUtf8);
        out.hasLine[channelLine] = true;
        ++channelLine;
      }
      return;
    }
    // Only as many samples as the first walk counted: a file that grew since takes no more room.
    if (out.samples.size() >= sampleLines) return;
    std::string_view f[4];
    SampleFields(line, f);
    const double time = StrToFloatComma(std::string(f[2]));
    if (!SampleTimeUsable(time)) ++out.unusableTimes;
    const TMessPunkt& p = out.samples.emplace_back(
        TMessPunkt{time, StrToFloatComma(std::string(f[3])), static_cast<uint8_t>(StrToIntLoose(std::string(f[1])) & 0xFF)});
    if (p.Kanal >= 1 && p.Kanal <= 8) {
      int& d = out.decimals[p.Kanal];
      d = std::max(d, CarriedDecimals(f[3]));
    }
  };
  const bool whole = forEachLine(file, piece, takeLine, [&](std::string_view, uint64_t done) {
    return !progress || progress(done, total);
  });
  if (!whole) {
    out = {};
    out.channels = base;
    if (cancelled) *cancelled = true;
    return false;
  }
  if (std::ferror(file)) return failed(EIO);
  return true;
}

}  // namespace vesk
