#include "monitor/mes_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <cstdio>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

#include "base/conv.h"
#include "base/cp1252.h"
#include "base/memory.h"
#include "model/text_file.h"
#include "model/texts.h"
#include "model/language.h"
#include "monitor/channels.h"
#include "monitor/chart_data.h"

namespace vesk {

namespace {

// The separator of a line: ";" as the program writes it; a spreadsheet's export of the same
// columns has tabs or commas instead (commas only when the line has neither of the others).
char separatorOf(std::string_view line) {
  if (std::memchr(line.data(), ';', line.size())) return ';';
  if (std::memchr(line.data(), '\t', line.size())) return '\t';
  return ',';
}

// The fields 1..7 of LINE (index 0 unused), split at SEP as SplitMesLine describes. A field
// that starts with a double quote is the text up to its closing quote (a doubled quote inside
// stays doubled here); text between the closing quote and the separator makes the field
// MALFORMED. Returns the number of fields the line has.
int splitFields(std::string_view line, char sep, std::string_view (&f)[kMesFields + 1], bool* malformed) {
  for (auto& x : f) x = {};
  std::string_view rest = line;
  for (int i = 1; i <= kMesFields; ++i) {
    if (!rest.empty() && rest[0] == '"' && i < kMesFields) {
      size_t q = 1;
      for (;;) {
        q = rest.find('"', q);
        if (q == std::string_view::npos || q + 1 >= rest.size() || rest[q + 1] != '"') break;
        q += 2;
      }
      if (q == std::string_view::npos) {  // no closing quote: the rest is the field
        f[i] = rest.substr(1);
        if (malformed) *malformed = true;
        return i;
      }
      f[i] = rest.substr(1, q - 1);
      const size_t semi = rest.find(sep, q + 1);
      const std::string_view after = rest.substr(q + 1, semi == std::string_view::npos ? std::string_view::npos : semi - q - 1);
      if (after.find_first_not_of(" \t") != std::string_view::npos && malformed) *malformed = true;
      if (semi == std::string_view::npos) return i;
      rest = rest.substr(semi + 1, 1024);
      continue;
    }
    const size_t semi = rest.find(sep);
    if (semi == std::string_view::npos || i == kMesFields) {
      f[i] = rest;
      return i;
    }
    f[i] = rest.substr(0, semi);
    rest = rest.substr(semi + 1, 1024);
  }
  return kMesFields;
}

std::string unquoted(std::string_view field) {
  std::string s(field);
  for (size_t q = s.find("\"\""); q != std::string::npos; q = s.find("\"\"", q + 1)) s.erase(q, 1);
  return s;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A field that must be wholly one integer from LO to HI (blanks around it allowed); an empty
// field is EMPTYVALUE when that is given.
bool wholeInt(std::string_view s, int64_t lo, int64_t hi, int64_t& v, std::optional<int64_t> emptyValue = {}) {
  s = trimmed(s);
  if (s.empty()) {
    if (!emptyValue) return false;
    v = *emptyValue;
    return true;
  }
  const bool neg = s[0] == '-';
  if (neg || s[0] == '+') s.remove_prefix(1);
  if (s.empty() || s.size() > 18) return false;
  int64_t x = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    x = x * 10 + (c - '0');
  }
  v = neg ? -x : x;
  return v >= lo && v <= hi;
}

// A field that must be wholly one finite number: optional sign, digits with "," or "." as
// the decimal point, an optional exponent; blanks around it allowed. Parsed in place: a number
// written with "." (as times always are) is not copied.
bool wholeNumber(std::string_view s, double& v) {
  s = trimmed(s);
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  const size_t body = !s.empty() && s[0] == '-' ? 1 : 0;
  // from_chars would take "inf" and "nan" too; a number starts with a digit or its point.
  if (s.size() <= body || !((s[body] >= '0' && s[body] <= '9') || s[body] == '.' || s[body] == ',')) return false;
  const size_t comma = s.find(',');
  std::from_chars_result r;
  if (comma == std::string_view::npos) {
    r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ptr != s.data() + s.size()) return false;
  } else {
    if (s.find(',', comma + 1) != std::string_view::npos || s.find('.') != std::string_view::npos) return false;
    char small[64];
    std::string large;
    char* text = small;
    if (s.size() > sizeof small) {
      large.resize(s.size());
      text = large.data();
    }
    std::memcpy(text, s.data(), s.size());
    text[comma] = '.';
    r = std::from_chars(text, text + s.size(), v);
    if (r.ptr != text + s.size()) return false;
  }
  return r.ec == std::errc() && std::isfinite(v);
}

}  // namespace

std::array<std::string, kMesFields + 1> SplitMesLine(const std::string& line) {
  std::string_view f[kMesFields + 1];
  // The program's own form: every field as it stands, quotes included.
  std::string_view rest = line;
  for (int i = 1; i <= kMesFields; ++i) {
    const size_t semi = rest.find(';');
    if (semi == std::string_view::npos || i == kMesFields) {
      f[i] = rest;
      break;
    }
    f[i] = rest.substr(0, semi);
    rest = rest.substr(semi + 1, 1024);
  }
  std::array<std::string, kMesFields + 1> out;
  for (int i = 1; i <= kMesFields; ++i) out[static_cast<size_t>(i)] = std::string(f[i]);
  return out;
}

std::string MesSampleLine(const TMessPunkt& p, const std::array<TKanal, 9>& channels, char sep) {
  char buf[kMesSampleLineRoom];
  return std::string(buf, WriteMesSampleLine(buf, p, channels, sep));
}

char* WriteMesSampleLine(char* out, const TMessPunkt& p, const std::array<TKanal, 9>& channels, char sep) {
  const int decimals = p.Kanal >= 1 && p.Kanal <= 8 ? std::min(channels[p.Kanal].Flag >> 4, 3) : 0;
  out = std::to_chars(out, out + 4, unsigned{p.Kanal}).ptr;
  *out++ = ';';
  // The time as FloatToStr43 writes it: three decimals, at least four characters.
  char time[400];
  const char* end = std::to_chars(time, time + sizeof time, p.Time, std::chars_format::fixed, 3).ptr;
  for (auto pad = 4 - (end - time); pad > 0; --pad) *out++ = ' ';
  std::memcpy(out, time, static_cast<size_t>(end - time));
  out += end - time;
  *out++ = ';';
  // Whole numbers stand without padding; numbers with decimals fill 8 characters.
  return FormatRoundedTo(out, p.Value, decimals, decimals == 0 ? 0 : 8, sep);
}

bool WriteMesFile(const std::string& path, const std::array<TKanal, 9>& channels,
                  const std::vector<TMessPunkt>& samples, char sep, std::string* error) {
  TextFileWriter w(path);
  w.line("//" + Texts(214));
  w.line("//" + Texts(180));
  // A text that would split the line or read as a quoted field is written in quotes, as a
  // spreadsheet would; every other text stands as it is.
  const auto text = [](const std::string& t) {
    if (t.find(';') == std::string::npos && (t.empty() || t[0] != '"')) return t;
    std::string q = "\"";
    for (char c : t) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
  };
  for (size_t k = 1; k <= 8; ++k) {
    const TKanal& c = channels[k];
    w.line(std::string(c.Aktiv ? "@1" : "@0") + ";" + std::to_string(c.PNum) + ";" + std::to_string(c.Adresse) +
           ";" + text(c.Typ) + ";" + text(c.Einheit) + ";" + std::to_string(c.Bit));
  }
  w.line("// " + Texts(218));
  // The sample lines are ASCII: formed in place, a block at a time.
  std::vector<char> block(size_t{1} << 16);
  char* at = block.data();
  char* const full = block.data() + block.size() - kMesSampleLineRoom;
  for (const TMessPunkt& p : samples) {
    at = WriteMesSampleLine(at, p, channels, sep);
    *at++ = '\r';
    *at++ = '\n';
    if (at >= full) {
      w.raw(std::string_view(block.data(), static_cast<size_t>(at - block.data())));
      at = block.data();
    }
  }
  w.raw(std::string_view(block.data(), static_cast<size_t>(at - block.data())));
  return w.commit(error);
}

namespace {

// Fills C from the fields of a channel line; false when a number field is not wholly a number
// in its range (an empty one is 0, as a line of too few fields has them).
bool readChannelFields(const std::string_view (&f)[kMesFields + 1], TKanal& c, bool utf8) {
  int64_t pnum, address, bit;
  if (!wholeInt(f[2], INT32_MIN, INT32_MAX, pnum, 0) || !wholeInt(f[3], 0, 255, address, 0) ||
      !wholeInt(f[6], 0, 255, bit, 0))
    return false;
  c.Aktiv = trimmed(f[1]) == "@1";
  c.PNum = static_cast<int32_t>(pnum);
  c.Adresse = static_cast<uint8_t>(address);
  c.Typ = utf8 ? unquoted(f[4]) : Cp1252ToUtf8(unquoted(f[4]));
  c.Einheit = utf8 ? unquoted(f[5]) : Cp1252ToUtf8(unquoted(f[5]));
  c.Bit = static_cast<uint8_t>(bit);
  return true;
}

}  // namespace

bool ReadMesChannelLine(const std::string& line, TKanal& c, bool utf8) {
  std::string_view f[kMesFields + 1];
  bool malformed = false;
  splitFields(line, separatorOf(line), f, &malformed);
  return !malformed && readChannelFields(f, c, utf8);
}

namespace {

constexpr size_t kReadPiece = size_t{1} << 20;

// The digits after the decimal separator ("," or ".") of a written number.
int CarriedDecimals(std::string_view value) {
  const size_t sep = value.find_first_of(",.");
  if (sep == std::string_view::npos) return 0;
  int n = 0;
  for (size_t i = sep + 1; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) ++n;
  return n;
}

// Whether COUNT samples fit in AVAILABLE bytes (negative: the memory the program may still
// take), with their points in the chart built from them.
bool samplesFit(size_t count, int64_t available) {
  const double need = static_cast<double>(count) * kMesLoadBytesPerSample;
  const double room = available >= 0 ? static_cast<double>(available) : static_cast<double>(AvailableMemory());
  return need <= room;
}

// A line as the user may find it in an editor: its start, without what cannot be shown.
std::string lineExcerpt(std::string_view line) {
  std::string s;
  for (char c : line.substr(0, 60)) s += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  if (line.size() > 60) s += "...";
  return Cp1252ToUtf8(s);
}

// A line with nothing but separators, quotes and blanks: an empty row of a spreadsheet.
bool emptyRow(std::string_view line) { return line.find_first_not_of(";,\t\" ") == std::string_view::npos; }

// A sample line as the program writes it ("1;0.250;   12.50"), read in place: the channel,
// ";", the time with ".", ";", the value with "." after blanks; nothing else but blanks and
// further fields after it. False for every other line, which the full reading then takes.
bool programSampleLine(std::string_view line, int64_t& channel, double& time, double& value, std::string_view& valueText) {
  const char* p = line.data();
  const char* const end = p + line.size();
  if (p + 1 >= end || *p < '1' || *p > '8' || p[1] != ';') return false;
  channel = *p - '0';
  p += 2;
  const auto number = [&](double& v) {
    while (p < end && *p == ' ') ++p;
    const char* start = p;
    if (p < end && *p == '-') ++p;
    if (p == end || !((*p >= '0' && *p <= '9') || *p == '.')) return false;
    const auto r = std::from_chars(start, end, v);
    if (r.ec != std::errc() || !std::isfinite(v)) return false;
    p = r.ptr;
    return true;
  };
  if (!number(time) || p == end || *p != ';') return false;
  ++p;
  const char* valueStart = p;
  if (!number(value)) return false;
  valueText = std::string_view(valueStart, static_cast<size_t>(p - valueStart));
  while (p < end && *p == ' ') ++p;
  return p == end || *p == ';';
}

}  // namespace

std::string MesBadLineText(uint64_t lineNumber, std::string_view line) {
  return TextOr(702, "The file is not read: this line is not a line of a measurement file. Line:") + " " +
         std::to_string(lineNumber) + "\r" + lineExcerpt(line);
}

std::string MesLongLineText(uint64_t lineNumber) {
  return TextOr(703, "The file is not read: a line is longer than any line of a measurement file (characters at "
                     "most:") + " " + std::to_string(kMesMaxLine) + "). " + TextOr(704, "Line:") + " " +
         std::to_string(lineNumber);
}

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
  const auto refuse = [&](std::string why) {
    out = {};
    out.channels = base;
    if (error) *error = std::move(why);
    return false;
  };

  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::rewind(file);
  const uint64_t total = size > 0 ? static_cast<uint64_t>(size) : 0;
  std::vector<char> piece(kReadPiece);

  // One walk over the file. Channel lines keep their texts until the end, when the file's
  // encoding is known (their lines and the comments are the only ones that can hold more than
  // ASCII: a sample line is numbers).
  struct ChannelText {
    std::string line;
    uint64_t number;
  };
  std::vector<ChannelText> channelLines;
  Utf8Check utf8;
  uint64_t lineNumber = 0;
  std::string bad;            // the refusal, once a line is refused
  size_t counted = 0;         // sample lines, counted on when they no longer fit
  bool full = false;          // the samples no longer fit: the rest is only counted
  uint64_t done = 0;

  uint64_t at = 0;            // bytes of the file up to the end of the current line
  uint64_t sampleBytes = 0;   // bytes of the sample lines so far, their line ends included
  // The mean length of the lines in the file's last 64 KiB (0: not known).
  double endLineBytes = 0;
  if (total > (uint64_t{1} << 20)) {
    std::vector<char> tail(size_t{1} << 16);
    if (std::fseek(file, static_cast<long>(total - tail.size()), SEEK_SET) == 0 &&
        std::fread(tail.data(), 1, tail.size(), file) == tail.size()) {
      const auto ends = std::count(tail.begin(), tail.end(), '\n');
      if (ends > 1) endLineBytes = static_cast<double>(tail.size()) / static_cast<double>(ends);
    }
    std::rewind(file);
  }
  const auto growFor = [&]() {
    // Room for the lines still to come, judged by the sample lines so far once there are a
    // few thousand (a file of one kind of line gets the room it needs in one step); each line
    // has at least seven bytes (more than five characters and a line end). When that guess
    // would not fit, smaller steps are tried, so only samples that are there can be refused.
    const uint64_t left = total > at ? total - at : 0;
    const size_t have = out.samples.size();
    const size_t most = have + static_cast<size_t>(left / 7) + 1;
    size_t guess = std::min<size_t>(most, 4096);
    if (have >= 4096) {
      // Lines grow longer as a recording goes on (its times get more digits): the longer of
      // the lines read so far and those at the file's end count.
      const double perLine =
          std::max({static_cast<double>(sampleBytes) / static_cast<double>(have), endLineBytes, 7.0});
      guess = std::min(most, have + static_cast<size_t>(static_cast<double>(left) / perLine * 1.04) + 16);
    }
    for (size_t want = std::max(guess, have + 1); want > have; want = have + (want - have) / 2) {
      if (!samplesFit(want, availableMemory)) continue;
      try {
        out.samples.reserve(want);
        return true;
      } catch (const std::bad_alloc&) {
      }
    }
    return false;
  };

  const auto take = [&](std::string_view line) {
    ++lineNumber;
    if (line.size() <= 5) {
      utf8.feed(line);
      return;
    }
    const std::string_view head = line[0] == '"' ? line.substr(1) : line;
    if (head.substr(0, 2) == "//") {
      utf8.feed(line);
      return;
    }
    if (head[0] == '@') {
      utf8.feed(line);
      // The channel table has eight places; further channel lines are passed over.
      if (channelLines.size() < kMesChannelLines) channelLines.push_back({std::string(line), lineNumber});
      return;
    }
    int64_t channel;
    double time, value;
    std::string_view valueText;
    if (!programSampleLine(line, channel, time, value, valueText)) {
      // Any other form: a spreadsheet's separators or quotes, a decimal comma, blanks.
      if (emptyRow(line)) return;
      std::string_view f[kMesFields + 1];
      bool malformed = false;
      splitFields(line, separatorOf(line), f, &malformed);
      if (malformed || !wholeInt(f[1], 1, 8, channel) || !wholeNumber(f[2], time) || !wholeNumber(f[3], value)) {
        bad = MesBadLineText(lineNumber, line);
        return;
      }
      valueText = f[3];
    }
    if (full) {
      ++counted;
      return;
    }
    if (out.samples.size() == out.samples.capacity() && !growFor()) {
      full = true;
      counted = out.samples.size() + 1;
      out.samples = {};
      return;
    }
    if (!SampleTimeUsable(time)) ++out.unusableTimes;
    sampleBytes += line.size() + 2;
    out.samples.push_back(TMessPunkt{time, value, static_cast<uint8_t>(channel)});
    int& d = out.decimals[static_cast<size_t>(channel)];
    d = std::max(d, CarriedDecimals(valueText));
  };

  std::string carry;        // the start of a line that the previous piece cut
  bool skipLf = false;      // the previous piece ended on a CR: a LF first in this one is its end
  bool ended = false;
  bool first = true;
  while (!ended && bad.empty()) {
    const size_t got = std::fread(piece.data(), 1, piece.size(), file);
    if (got == 0) break;
    const uint64_t pieceStart = done;
    done += got;
    std::string_view text(piece.data(), got);
    if (first) {
      first = false;
      if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") return refuse(Utf16RefusalText());
      if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        utf8.feed(text.substr(0, 3));  // UTF-8's byte order mark: the file is UTF-8
        text.remove_prefix(3);
      }
    }
    if (const void* z = std::memchr(text.data(), '\x1A', text.size())) {
      text = text.substr(0, static_cast<size_t>(static_cast<const char*>(z) - text.data()));
      ended = true;
    }
    if (progress && !progress(done, total)) {
      out = {};
      out.channels = base;
      if (cancelled) *cancelled = true;
      return false;
    }
    const char* p = text.data();
    const char* const end = p + text.size();
    if (skipLf && p < end && *p == '\n') ++p;
    skipLf = false;
    while (p < end && bad.empty()) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      const char* segEnd = nl ? nl : end;
      const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(segEnd - p)));
      const char* lineEnd = cr ? cr : nl;
      if (!lineEnd) {
        // The line goes on in the next piece; a line longer than any valid one is refused
        // here, before it takes more memory.
        if (carry.size() + static_cast<size_t>(end - p) > kMesMaxLine) bad = MesLongLineText(lineNumber + 1);
        else carry.append(p, static_cast<size_t>(end - p));
        break;
      }
      std::string_view line(p, static_cast<size_t>(lineEnd - p));
      if (!carry.empty()) {
        carry.append(line);
        line = carry;
      }
      if (line.size() > kMesMaxLine) {
        bad = MesLongLineText(lineNumber + 1);
        break;
      }
      at = pieceStart + static_cast<uint64_t>(lineEnd - piece.data()) + 1;
      take(line);
      carry.clear();
      p = lineEnd + 1;
      if (*lineEnd == '\r') {
        if (p < end) {
          if (*p == '\n') ++p;
        } else {
          skipLf = true;
        }
      }
    }
  }
  at = total;
  if (bad.empty() && !carry.empty()) take(carry);
  if (!bad.empty()) return refuse(bad);
  if (std::ferror(file)) return refuse(SystemReasonText(EIO));
  if (full) return refuse(OutOfMemoryText(counted));

  const bool isUtf8 = utf8.isUtf8();
  size_t n = 1;
  for (const ChannelText& c : channelLines) {
    if (!ReadMesChannelLine(c.line, out.channels[n], isUtf8)) return refuse(MesBadLineText(c.number, c.line));
    out.hasLine[n] = true;
    ++n;
  }
  // A file read in one walk may have been given more room than its samples need; a little
  // more stays (giving it back would copy every sample once more).
  if (out.samples.capacity() > out.samples.size() + out.samples.size() / 8 + 64) out.samples.shrink_to_fit();
  return true;
}

bool IsMesFileName(const std::string& path) {
  const size_t dot = path.rfind('.');
  return dot != std::string::npos && path.find('/', dot) == std::string::npos && UpperCase(path.substr(dot)) == ".MES";
}

std::string MesFileLoad::failureMessage(const std::string& path) const {
  return Texts(kFailureText) + ": " + path + "\r" + error;
}

MesFileLoad LoadMesFile(const std::string& path, const MesProgress& progress, int64_t availableMemory) {
  MesFileLoad load;
  std::array<TKanal, 9> base = Recorder.DateiKanal;
  for (size_t k = 1; k <= 8; ++k) {
    base[k].Aktiv = false;
    base[k].PNum = 0;
    base[k].Adresse = 1;
    base[k].Typ = "--";
    base[k].Einheit.clear();
    base[k].Bit = 0;
  }
  MesFileData data;
  if (!ReadMesFile(path, base, data, &load.error, progress, &load.cancelled, availableMemory)) return load;
  load.read = true;
  load.hasLine = data.hasLine;
  load.count = data.samples.size();
  load.unusableTimes = data.unusableTimes;
  Recorder.DateiKanal = data.channels;
  // The file keeps no decimals of its channels but in its values: the read-outs show as many.
  for (size_t k = 1; k <= 4; ++k) SetReadoutDecimals(Recorder.DateiKanal[k].Flag, data.decimals[k]);
  for (size_t k = 1; k <= 8; ++k) Recorder.ChannelShown[k] = data.hasLine[k] && Recorder.DateiKanal[k].Aktiv;
  FreeSamples();
  Samples.items() = std::move(data.samples);
  Samples.last();
  Recorder.DatenVorhanden = load.count > 0;
  return load;
}

}  // namespace vesk
