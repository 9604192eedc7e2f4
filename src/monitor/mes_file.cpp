#include "monitor/mes_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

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

bool ReadMesFile(const std::string& path, const std::array<TKanal, 9>& base, MesFileData& out,
                 std::string* error) {
  out = {};
  out.channels = base;
  if (!CheckReadableFile(path, error)) return false;  // a device, a pipe or a huge file is no recording
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    if (error) *error = std::strerror(EIO);
    return false;
  }
  // An old end-of-file mark ends the text.
  if (const size_t z = data.find('\x1A'); z != std::string::npos) data.resize(z);

  size_t channelLine = 1;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t end = data.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = data.size();
    const std::string line = data.substr(pos, end - pos);
    pos = end + 1;  // CR LF, LF or a lone CR ends a line
    if (end < data.size() && data[end] == '\r' && pos < data.size() && data[pos] == '\n') ++pos;

    if (line.size() <= 5 || line.rfind("//", 0) == 0) continue;
    if (line[0] == '@') {
      // The channel table has eight places; further channel lines are passed over.
      if (channelLine <= kMesChannelLines) {
        ReadMesChannelLine(line, out.channels[channelLine]);
        out.hasLine[channelLine] = true;
        ++channelLine;
      }
      continue;
    }
    const auto f = SplitMesLine(line);
    out.samples.push_back({StrToFloatComma(f[2]), StrToFloatComma(f[3]),
                           static_cast<uint8_t>(StrToIntLoose(f[1]) & 0xFF)});
  }
  return true;
}

}  // namespace vesk
