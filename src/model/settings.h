// The user settings file "Vesk.INI" in the per-user settings folder, which holds the settings
// record (model/settings_record.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/ini_file.h"
#include "model/settings_record.h"

namespace vesk {

// The ranges the link can work with. The loader brings values from the file back into them,
// and the settings dialog refuses typed values outside them.
struct SettingRange {
  int32_t lo, hi;
  bool holds(int64_t v) const { return v >= lo && v <= hi; }
  int32_t clamp(int32_t v) const { return v < lo ? lo : v > hi ? hi : v; }
};
constexpr SettingRange kMinDelayRange{0, 1000};   // pause before a serial send, ms
constexpr SettingRange kTimeoutRange{10, 60000};  // answer time-out, ms
constexpr SettingRange kUsbIdRange{0, 65535};     // USB product id, 16 bits

extern std::unique_ptr<IniFile> SettingsIni;

// Drops the settings record, the settings-file object and the record as last read or written.
void ResetSettings();

constexpr const char* kSettingsFileName = "Vesk.INI";

// The settings file's path in FOLDER (an existing file is matched without letter case).
std::string SettingsFilePath(const std::string& folder);

// Reads the settings file in FOLDER into CfgRec. A missing file gives the defaults; values
// outside what the program can use are brought back into range.
void LoadSettings(const std::string& folder);

// The language setting GIVEN names no language of the language file and the program uses
// another: the file keeps GIVEN until the user chooses a language.
void KeepLanguageAsGiven(int32_t given);

// Writes CfgRec through the settings-file object; keys and sections of others survive.
// False (with the platform's reason) when the file cannot be written.
bool SaveSettings(std::string* error = nullptr);

// Why the settings file in FOLDER (empty: the folder could not be made) cannot be written:
// the folder or file in the way and the reason, in the window's language. WRITEERROR is
// what the write itself reported, used when nothing more precise is found.
struct SettingsProblem {
  std::string where;
  std::string reason;
};
SettingsProblem DiagnoseSettingsWrite(const std::string& folder, const std::string& writeError);

// An errno value as the user should read it, in the window's language; READING: the file was
// to be read, not written.
std::string FileErrorText(int error, bool reading = false);

// Why the settings file PATH was not read at start, in the window's language (its texts are
// loaded only after the file was read): READERROR, what the reader said then, serves where
// nothing more precise is found now.
std::string DiagnoseSettingsRead(const std::string& path, const std::string& readError);

// The disclaimer's acceptance, kept beside the settings when the settings file itself cannot
// be written, so that the disclaimer is not asked again at every start. It stands only for
// the settings folder SETTINGSFOLDER it was given for: another folder without a settings
// file still shows the disclaimer. Recorded returns whether it was kept; Remembered whether
// it was kept for that folder in an earlier run.
bool RecordAcceptanceAside(const std::string& settingsFolder);
bool AcceptanceRememberedAside(const std::string& settingsFolder);

// Gives the eight channels their default colours when none of them has a colour.
// Returns true when it did.
bool ApplyDefaultChannelColours(TCfgRec& cfg);

}  // namespace vesk
