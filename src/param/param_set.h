// The parameter set in memory: new sets from a master, the lists' rows, the motor speed,
// the speed limits and the value edit. Plain logic; the windows show what it computes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/drive_rules.h"
#include "model/global.h"

namespace vesk {

// --- New sets and master files ---

// Walks the freshly loaded master: hydraulic model, every data set := factory value, the
// speed limits of 1921, 1922, 1924 and 1925 follow 1920.
void MakeSetFromFactory();

// Forgets the file name, info text and drive information of the previous set; with
// FREEDESCRIPTIONS also the description list.
void ForgetSetData(DriveInfo& info, bool freeDescriptions);
// What of SET and INFO belongs to the set's file and to one drive goes: the file name, the info
// text, the motor name, the marks of values not from the drive and the drive information; the
// set counts as unchanged. Its descriptions stay.
void ForgetSetFile(ParamSetState& set, DriveInfo& info);

struct MasterEntry {
  std::string text;      // title line, " [", file name, "]"
  std::string fileName;
};
// The master files (*.RXV, any letter case) of FOLDER with their title lines, and the position
// of CONFIGURED among them (0 when it is not there).
std::vector<MasterEntry> ListMasterFiles(const std::string& folder, const std::string& configured,
                                         int* selection);
// The file name between the first "[" and the first "]" of an entry text; empty when none.
std::string MasterFileOfEntry(const std::string& text);

// --- List rows ---

struct ListRow {
  std::string number;  // the row's caption
  std::string index;   // indexed lists only
  std::string name;
  std::string value;   // mark and value text
  size_t desc = 0;     // position in the description list
  bool notFromDrive = false;  // a read all that ended early left the set's earlier value
};

struct ParamLists {
  std::vector<ListRow> main;      // LV
  std::vector<ListRow> indexed;   // LV_SBU (standard) or LV_Hydr (hydraulic)
  bool showSbu = false;
  bool showHydr = false;
};

// Builds the rows of the three lists from the description list; sets MotorTypeFlag.
ParamLists BuildParamLists();

// "* " when data set 1 differs from the factory value, else two blanks, then the value text.
std::string RowValueText(const TParamDesc& d, bool includeNotEditable);

// --- Motor speed ---

struct MotorSpeed {
  bool shown = false;
  int32_t rpm = 0;
  bool tooHigh = false;  // above the motor's rated speed (parameter 125): shown red
};
MotorSpeed ComputeMotorSpeed();

// --- Motor database ---

// A field of a motor that was not taken: the column's parameter and the field's text.
struct RefusedMotorField {
  int32_t param = 0;
  std::string text;
};
// Applies a motor database line: its name becomes SelectedMotorName, and each non-empty field
// of a header column sets all four data sets of the first description of the column's
// parameter. A field that is not wholly one 32-bit integer (such as "5,5" or "ca. 400") is
// not taken, never read as 0 or as its leading digits: it is returned, so the user is told.
std::vector<RefusedMotorField> ApplyMotorLine(const std::string& line);

// --- Editing ---

// Positions the description cursor on the first description NUMBER (and INDEX when
// MATCHINDEX); without one on the last. Returns false when no description matched.
bool FindDescription(int32_t number, int32_t index, bool matchIndex);

// Applies MaxSpeedValue to 1921, 1922, 1924 and 1925; returns the positions of the
// descriptions whose value was lowered.
std::vector<size_t> ApplySpeedLimits();

// The value of D divided by its divisor, with the decimals its divisor implies.
std::string FormatScaled(const TParamDesc& d, double raw);

struct ChoiceItem {
  std::string text;
  int64_t value;
};
// The offered choices of a text parameter ("MM_NONE" left out), the factory value marked
// with FACTORYMARK, and the position of the current value (0 when it is not offered).
std::vector<ChoiceItem> BuildChoiceItems(const TParamDesc& d, const std::string& factoryMark, int* selection);

// Takes a typed entry in display units ("," or "." as the decimal point): the rounded raw
// value, or why it is refused. An empty entry or one that is not wholly a number is no value.
enum class EntryCheck { Ok, NotANumber, OutOfRange };
EntryCheck ParseScaledEntry(const TParamDesc& d, const std::string& text, int64_t* raw);

// Stores RAW in all four data sets and marks the set modified.
void StoreValue(TParamDesc& d, int64_t raw);

}  // namespace vesk
