// The program's shared state, kept in a few plain structs that every subsystem reads and
// that tests reset with ResetGlobals() (drive/reset.h).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "model/text_file.h"
#include <vector>

#include "model/cursor_list.h"
#include "model/language.h"
#include "model/reference_files.h"
#include "model/settings.h"
#include "program_version.h"

namespace vesk {

constexpr const char* kBaseTitle = "Orvanta Kembarune RX745  " VESK_PROGRAM_VERSION;

// Frame: folders, title, first-run and trace switches.
struct FrameState {
  std::string BaseTitle;
  std::string WorkFolder;      // folder of the data files; never changes during a run
  std::string SettingsFolder;  // per-user folder of the settings file, ending in '/'
  std::string LastFolder;      // initial folder of the file dialogs
  bool DisclaimerAccepted = false;
  bool CustomLogo = false;
};
extern FrameState Frame;

// One choice text of a parameter description.
struct TChoiceText {
  std::string Text;
};

// One parameter description of the loaded master.
struct TParamDesc {
  uint16_t Number = 0;
  uint16_t Index = 0;
  std::string Name;
  std::vector<TChoiceText> Choices;  // choice k stands for the raw value Min + k
  int32_t Value1 = 0, Value2 = 0, Value3 = 0, Value4 = 0;
  int32_t FactoryValue = 0;
  int64_t Min = 0;
  int64_t Max = 0;
  uint32_t Divisor = 1;
  uint8_t Flags = 0;
};

// The description list; its cursor is the program's ParamCursor.
extern CursorList<TParamDesc> Descriptions;
void FirstDescription();

// One sample of a recording or a loaded measurement file.
struct TMessPunkt {
  double Time = 0;
  double Value = 0;
  uint8_t Kanal = 0;
};
// The sample list; its cursor is the program's MessCursor.
extern CursorList<TMessPunkt> Samples;
void FirstSample();
void FreeSamples();

// One entry of a set without descriptions.
struct TValueEntry {
  int32_t Number = 0;  // 0 marks a free slot
  int32_t Value = 0;
};

// The parameter set in memory.
struct ParamSetState {
  bool HydMaster = false;         // the set holds parameter 3209: hydraulic model
  bool ParamSetValid = false;     // a described set is present
  bool ValueListMode = false;     // the raw value list is the current set
  bool ParamSetModified = false;
  bool ListHasRows = false;       // the main list holds rows made from descriptions
  bool MasterLoaded = false;
  bool MotorTypeFlag = false;     // parameter 110 equals 1
  bool ChangedOnly = false;       // the main list shows changed values only
  bool MotorChanged = false;
  int32_t MaxSpeedValue = 0;      // value of 1920, the limit of 1921, 1922, 1924, 1925
  std::string CurrentFile;
  std::string StampedFile;        // the set file this program last read or wrote, and its stamp then
  FileStamp StampedAs;
  std::string MasterSelection;    // file chosen in the master selection; empty = none
  std::string DescriptionTitle;   // title of the loaded master with its file name
  std::string InfoText;
  std::string SelectedMotorName;
  std::array<TValueEntry, 201> ValueList{};
  // After a read all that ended early: 1 at the position of each description whose value did
  // not come from the drive. Empty when every value is the drive's or the set's own.
  std::vector<uint8_t> NotFromDrive;
};
extern ParamSetState ParamSet;

// The channels of the measurement page (what the chart shows and how it is read is the
// chart's own; the recording's run state is the recording's).
struct RecorderState {
  bool HydModus = false;
  bool DatenVorhanden = false;

  // Measurement page: channels, recorder and chart (index 1..8 = channel, 1..8 = slot).
  std::vector<TMesswert> Messwerte;           // the active signal list, ListIdx assigned
  std::array<TKanal, 9> DateiKanal{};         // the channels of a loaded measurement file
  std::array<bool, 9> ChannelShown{};         // channel k is drawn
};
extern RecorderState Recorder;

// One type-data row of the drive information.
struct TTyp {
  int32_t Nummer = 0;
  std::string Caption;
  std::string Value;
  bool NotRead = false;  // the last read from the drive did not get this row
};

// Operating data (parameters 1500 to 1505) and the fault log of the drive information.
struct TFaultEntry {
  int32_t Code = 0;
  int32_t Time = 0;
  int32_t Value = 0;
  uint8_t NotRead = 0;  // kCodeNotRead and the like: fields the last read did not get
};
constexpr uint8_t kCodeNotRead = 1, kTimeNotRead = 2, kValueNotRead = 4;
// Fault-log entry R as no read has got it: its fields marked (the ring's entries, from 10 on,
// have no value field).
TFaultEntry UnreadFaultEntry(size_t r);
// Parameter numbers of the type-data rows (1547 stands twice, 1548 not at all) and of the
// operating data.
extern const std::array<int32_t, 26> TypePnus;
extern const std::array<int32_t, 6> OperPnus;

// What the drive told about itself, read from it or loaded with a set file: its type data, its
// operating data and its fault logs. The drive session holds it; nothing is read at the start.
struct DriveInfo {
  DriveInfo() { MarkUnread(); }
  std::array<TTyp, 26> TypeData;
  std::array<int32_t, 6> OperatingData{};
  std::array<bool, 6> OperatingNotRead{};  // values the last read did not get
  std::array<TFaultEntry, 21> FaultLog{};

  // The value of type-data row ROW as shown and printed: its text, or the not-read text.
  std::string TypeDataText(size_t row) const;
  // Every value as never read, so each table says so (the type-data captions stay).
  void MarkUnread() { Empty(true); }
  // Every value empty and none marked (a new set, a read all starting): the captions stay.
  void Forget() { Empty(false); }
  // The type-data rows' captions in the loaded language.
  void CaptionsFromLanguage();

 private:
  void Empty(bool unread);
};

// Resets the model's shared structs to their start-up state (closing an open trace file);
// ResetGlobals() adds the layers above.
void ResetModel();

}  // namespace vesk
