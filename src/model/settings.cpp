#include "model/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "model/texts.h"
#include "model/text_file.h"
#include "base/paths.h"

namespace vesk {

std::unique_ptr<IniFile> SettingsIni;

namespace {
// The record as this instance read it, or last wrote it: the save writes only the keys
// whose value differs from it, so a second instance's changes to other keys survive.
TCfgRec settingsBaseline;
}  // namespace

void ResetSettings() {
  CfgRec = {};
  SettingsIni.reset();
  settingsBaseline = {};
}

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

struct Reader {
  const IniFile& f;
  void operator()(const std::string& s, const char* k, int32_t& v, int32_t d) const { v = f.readInteger(s, k, d); }
  void operator()(const std::string& s, const char* k, bool& v, bool d) const { v = f.readBool(s, k, d); }
  void operator()(const std::string& s, const char* k, std::string& v, const std::string& d) const { v = f.readString(s, k, d); }
  // Byte fields keep the low 8 bits of what the file says.
  void operator()(const std::string& s, const char* k, uint8_t& v, uint8_t d) const {
    v = static_cast<uint8_t>(f.readInteger(s, k, d));
  }
};

// Writes a value that this instance changed since its baseline B, and any key the file
// lacks, so that a new file lists every key.
struct Writer {
  IniFile& f;
  template <class T>
  bool wanted(const std::string& s, const char* k, const T& v, const T& b) const {
    return !(v == b) || !f.hasKey(s, k);
  }
  void operator()(const std::string& s, const char* k, int32_t v, int32_t b) const {
    if (wanted(s, k, v, b)) f.writeInteger(s, k, v);
  }
  void operator()(const std::string& s, const char* k, bool v, bool b) const {
    if (wanted(s, k, v, b)) f.writeBool(s, k, v);
  }
  void operator()(const std::string& s, const char* k, const std::string& v, const std::string& b) const {
    if (wanted(s, k, v, b)) f.writeString(s, k, v);
  }
  void operator()(const std::string& s, const char* k, uint8_t v, uint8_t b) const {
    if (wanted(s, k, v, b)) f.writeInteger(s, k, v);
  }
};
}  // namespace


void LoadSettings(const std::string& folder) {
  SettingsIni = std::make_unique<IniFile>(folder.empty() ? std::string() : SettingsFilePath(folder));
  const TCfgRec defaults;
  TCfgRec& c = CfgRec;
  c = defaults;
  forEachKey(c, defaults, Reader{*SettingsIni});

  // A hand-edited file must not index tables out of range or stall the link.
  c.Baudrate = clampTo(c.Baudrate, 0, kBaudIndexMax);
  c.Sprache = clampTo(c.Sprache, 0, kLanguageSlots - 1);
  c.Port = clampTo(c.Port, 0, 99);
  c.Face = std::max(c.Face, 0);
  c.Min_Delay = kMinDelayRange.clamp(c.Min_Delay);
  c.Timeout = kTimeoutRange.clamp(c.Timeout);
  c.USB = kUsbIdRange.clamp(c.USB);
  for (int k = 1; k <= 8; ++k) {
    c.CH[k].Bit = std::min<uint8_t>(c.CH[k].Bit, 8);
    c.CH[k].Idx = std::max(c.CH[k].Idx, 0);
  }
  // The baseline is what the program took: a value it brought into range, or one that was no
  // number and gave the default, stays in the file as it was given until the user changes
  // that setting.
  settingsBaseline = c;
}

void KeepLanguageAsGiven(int32_t given) {
  if (settingsBaseline.Sprache == given) settingsBaseline.Sprache = CfgRec.Sprache;
}

bool SaveSettings(std::string* error) {
  if (!SettingsIni) {
    if (error) *error = "settings not loaded";
    return false;
  }
  // The file as it is on disk now: what another instance saved since this one read it stays,
  // unless this instance changed the same key.
  SettingsIni->reload();
  forEachKey(CfgRec, settingsBaseline, Writer{*SettingsIni});
  if (!SettingsIni->save(error)) return false;
  settingsBaseline = CfgRec;
  return true;
}

bool ApplyDefaultChannelColours(TCfgRec& cfg) {
  for (int k = 1; k <= 8; ++k)
    if (cfg.CH[k].Farbe != kNoColour) return false;
  static const int32_t defaults[9] = {0, 0x0000FF, 0xFF0000, 0x808000, 0x800080, 0, 0, 0, 0};
  for (int k = 1; k <= 8; ++k) cfg.CH[k].Farbe = defaults[k];
  return true;
}

std::string FileErrorText(int error, bool reading) {
  switch (error) {
    case EACCES:
    case EPERM:
      return reading ? InWindowLanguage("keine Leseberechtigung", "no permission to read it")
                     : InWindowLanguage("keine Schreibberechtigung", "no permission to write there");
    case EROFS: return InWindowLanguage("das Dateisystem ist schreibgeschützt", "the file system is read-only");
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

std::string DiagnoseSettingsRead(const std::string& path, const std::string& readError) {
  std::string why;
  errno = 0;
  if (CheckReadableFile(path, &why)) {
    const size_t colon = readError.find(": ");
    return colon == std::string::npos ? readError : readError.substr(colon + 2);
  }
  // The checker's own refusals come from the language file, loaded by now; the system's are
  // put into the window's language here.
  const int error = errno;
  return error != 0 && why == std::strerror(error) ? FileErrorText(error, true) : why;
}

namespace {
constexpr const char* kAcceptedName = "Disclaimer-accepted";
}  // namespace

namespace {
// The settings folders whose acceptance is kept aside, one a line.
std::vector<std::string> acceptedFolders(const std::string& stateFolder) {
  std::vector<std::string> lines;
  if (!stateFolder.empty()) ReadTextLines(JoinPath(stateFolder, kAcceptedName), lines);
  return lines;
}
}  // namespace

bool RecordAcceptanceAside(const std::string& settingsFolder) {
  const std::string folder = GetStateFolder();
  if (folder.empty() || settingsFolder.empty()) return false;
  std::vector<std::string> lines = acceptedFolders(folder);
  if (std::find(lines.begin(), lines.end(), settingsFolder) != lines.end()) return true;
  lines.push_back(settingsFolder);
  return WriteTextLines(JoinPath(folder, kAcceptedName), lines);
}

bool AcceptanceRememberedAside(const std::string& settingsFolder) {
  if (settingsFolder.empty()) return false;
  const std::vector<std::string> lines = acceptedFolders(GetStateFolder(false));
  return std::find(lines.begin(), lines.end(), settingsFolder) != lines.end();
}

}  // namespace vesk
