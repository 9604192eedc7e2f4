#include "model/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "model/language.h"
#include "model/text_file.h"
#include "platform/paths.h"

namespace vesk {

TCfgRec CfgRec;
std::unique_ptr<IniFile> SettingsIni;

namespace {
constexpr int kBaudIndexMax = 8;

std::string channelSection(int k) { return "CH" + std::to_string(k); }

template <class T>
T clampTo(T v, T lo, T hi) { return std::min(std::max(v, lo), hi); }
}  // namespace

std::string SettingsFilePath(const std::string& folder) {
  return ResolveNoCase(folder, kSettingsFileName);
}

namespace {
// Every key of the file in its order, bound to its field (and the field's default). Reading
// and writing walk the same list, so a new file lists sections and keys in this order.
template <class F>
void forEachKey(TCfgRec& c, const TCfgRec& d, F&& f) {
  f("GLOBAL", "Sprache", c.Sprache, d.Sprache);
  f("GLOBAL", "Master", c.Master, d.Master);
  f("GLOBAL", "Hilfen", c.Hilfen, d.Hilfen);
  f("GLOBAL", "Seite", c.Seite, d.Seite);
  f("GLOBAL", "Face", c.Face, d.Face);
  f("GLOBAL", "Status", c.Status, d.Status);
  f("GLOBAL", "Einzel", c.Einzel, d.Einzel);
  f("COM", "USB", c.USB, d.USB);
  f("COM", "Port", c.Port, d.Port);
  f("COM", "Baudrate", c.Baudrate, d.Baudrate);
  f("COM", "Min_Delay", c.Min_Delay, d.Min_Delay);
  f("COM", "Timeout", c.Timeout, d.Timeout);
  for (int k = 1; k <= 8; ++k) {
    const std::string s = channelSection(k);
    TKanal& ch = c.CH[k];
    const TKanal& dk = d.CH[k];
    f(s, "Aktiv", ch.Aktiv, dk.Aktiv);
    f(s, "Adresse", ch.Adresse, dk.Adresse);
    f(s, "PNum", ch.PNum, dk.PNum);
    f(s, "Idx", ch.Idx, dk.Idx);
    f(s, "Typ", ch.Typ, dk.Typ);
    f(s, "Flag", ch.Flag, dk.Flag);
    f(s, "Bit", ch.Bit, dk.Bit);
    f(s, "Farbe", ch.Farbe, dk.Farbe);
  }
}

// A value of the file that the program cannot use as it stands: one brought into range, or
// one that is no number and gives the default. The file keeps the value as it was given as
// long as nobody changes the setting: a save writes it back unchanged.
struct KeptAsGiven {
  std::string section, key, given;
  std::function<bool()> unchanged;  // the setting still holds the value the program took
};
std::vector<KeptAsGiven> keptAsGiven;

struct Reader {
  const IniFile& f;
  // A number field whose value is no number the reader takes keeps that value in the file.
  template <class T>
  void keepUnread(const std::string& s, const char* k, T& v) const {
    if (f.hasKey(s, k) && !f.holdsInteger(s, k))
      keptAsGiven.push_back({s, k, f.readString(s, k, ""), [&v, used = v] { return v == used; }});
  }
  void operator()(const std::string& s, const char* k, int32_t& v, int32_t d) const {
    v = f.readInteger(s, k, d);
    keepUnread(s, k, v);
  }
  void operator()(const std::string& s, const char* k, bool& v, bool d) const {
    v = f.readBool(s, k, d);
    keepUnread(s, k, v);
  }
  void operator()(const std::string& s, const char* k, std::string& v, const std::string& d) const { v = f.readString(s, k, d); }
  // Byte fields keep the low 8 bits of what the file says.
  void operator()(const std::string& s, const char* k, uint8_t& v, uint8_t d) const {
    v = static_cast<uint8_t>(f.readInteger(s, k, d));
    keepUnread(s, k, v);
  }
};

struct Writer {
  IniFile& f;
  void operator()(const std::string& s, const char* k, int32_t v, int32_t) const { f.writeInteger(s, k, v); }
  void operator()(const std::string& s, const char* k, bool v, bool) const { f.writeBool(s, k, v); }
  void operator()(const std::string& s, const char* k, const std::string& v, const std::string&) const { f.writeString(s, k, v); }
  void operator()(const std::string& s, const char* k, uint8_t v, uint8_t) const { f.writeInteger(s, k, v); }
};
}  // namespace


void LoadSettings(const std::string& folder) {
  SettingsIni = std::make_unique<IniFile>(folder.empty() ? std::string() : SettingsFilePath(folder));
  const TCfgRec defaults;
  TCfgRec& c = CfgRec;
  c = defaults;
  keptAsGiven.clear();
  forEachKey(c, defaults, Reader{*SettingsIni});

  // A hand-edited file must not index tables out of range or stall the link.
  const auto bring = [&](const std::string& section, const char* key, auto& field, auto used) {
    if (field == used) return;
    field = used;
    keptAsGiven.push_back({section, key, SettingsIni->readString(section, key, ""),
                           [&field, used] { return field == used; }});
  };
  bring("COM", "Baudrate", c.Baudrate, clampTo(c.Baudrate, 0, kBaudIndexMax));
  bring("GLOBAL", "Sprache", c.Sprache, clampTo(c.Sprache, 0, kLanguageSlots - 1));
  bring("COM", "Port", c.Port, clampTo(c.Port, 0, 99));
  bring("GLOBAL", "Face", c.Face, std::max(c.Face, 0));
  bring("COM", "Min_Delay", c.Min_Delay, kMinDelayRange.clamp(c.Min_Delay));
  bring("COM", "Timeout", c.Timeout, kTimeoutRange.clamp(c.Timeout));
  bring("COM", "USB", c.USB, kUsbIdRange.clamp(c.USB));
  for (int k = 1; k <= 8; ++k) {
    bring(channelSection(k), "Bit", c.CH[k].Bit, std::min<uint8_t>(c.CH[k].Bit, 8));
    bring(channelSection(k), "Idx", c.CH[k].Idx, std::max(c.CH[k].Idx, 0));
  }
}

bool SaveSettings(std::string* error) {
  if (!SettingsIni) {
    if (error) *error = "settings not loaded";
    return false;
  }
  SettingsIni->reload();  // keep what others wrote to the file since it was read
  forEachKey(CfgRec, CfgRec, Writer{*SettingsIni});
  for (const KeptAsGiven& k : keptAsGiven)
    if (k.unchanged()) SettingsIni->writeString(k.section, k.key, k.given);
  return SettingsIni->save(error);
}

bool ApplyDefaultChannelColours(TCfgRec& cfg) {
  for (int k = 1; k <= 8; ++k)
    if (cfg.CH[k].Farbe != kNoColour) return false;
  static const int32_t defaults[9] = {0, 0x0000FF, 0xFF0000, 0x808000, 0x800080, 0, 0, 0, 0};
  for (int k = 1; k <= 8; ++k) cfg.CH[k].Farbe = defaults[k];
  return true;
}

std::string FileErrorText(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return InWindowLanguage("keine Schreibberechtigung", "no permission to write there");
    case ENOTDIR: return InWindowLanguage("ist kein Ordner", "is not a folder");
    case EEXIST: return InWindowLanguage("ein Eintrag dieses Namens ist im Weg", "something of that name is in the way");
    default: return SystemReasonText(error);
  }
}

SettingsProblem DiagnoseSettingsWrite(const std::string& folder, const std::string& writeError) {
  if (folder.empty()) {
    const FolderFailure& f = SettingsFolderFailure();
    return {f.folder, FileErrorText(f.error ? f.error : ENOENT)};
  }
  const std::string file = SettingsFilePath(folder);
  struct stat st;
  if (::stat(file.c_str(), &st) == 0 && (st.st_mode & 0222) == 0)
    return {file, InWindowLanguage("die Datei ist schreibgeschützt", "the file is read-only")};
  // A file made and removed again in the folder tells what keeps the settings out.
  std::string probe = JoinPath(folder, ".Vesk.probe.XXXXXX");
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return {folder, FileErrorText(errno)};
  ::close(fd);
  ::unlink(probe.c_str());
  return {file, writeError};
}

namespace {
constexpr const char* kAcceptedName = "Disclaimer-accepted";
}  // namespace

bool RecordAcceptanceAside() {
  const std::string folder = GetStateFolder();
  return !folder.empty() && WriteTextLines(JoinPath(folder, kAcceptedName), {"1"});
}

bool AcceptanceRememberedAside() {
  const std::string folder = GetStateFolder(false);
  return !folder.empty() && FileExists(JoinPath(folder, kAcceptedName));
}

}  // namespace vesk
