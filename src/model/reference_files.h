// The reference files read at start: motor database "_Motordaten.csv", help pictures
// "_AddHelp.csv" and measurement signals "_Messdata.csv".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

constexpr const char* kMotorFileName = "_Motordaten.csv";
constexpr const char* kHelpFileName = "_AddHelp.csv";
constexpr const char* kSignalFileName = "_Messdata.csv";

struct MotorTable {
  std::vector<std::string> MotorLines;      // motor lines in file order, kept whole
  int32_t MotorCount = 0;
  std::array<int32_t, 50> MotorColumnParam{}; // parameter number of each column; 0 = name
  int32_t MotorHeaderCount = 0;             // columns after the name column
};
extern MotorTable Motors;

struct THintBilder {
  int32_t Nummer = 0;
  std::string Sprache;  // language name; empty = every language
  std::string Datei;    // picture file, relative to the work folder
};
constexpr int kMaxHintPictures = 300;
extern std::vector<THintBilder> HintPictures;  // at most 300

struct TMesswert {
  uint16_t PNum = 0;
  uint8_t Flag = 0;       // high nibble: number of decimals
  int32_t Divisor = 1;
  std::string Einheit;
  int32_t Bit = 0;        // 0: analog; else the bit that forms a digital signal
  std::array<std::string, 2> Name;
  int32_t ListIdx = 0;
};
constexpr int kMaxSignals = 255;
extern std::vector<TMesswert> MesswerteStd;  // section "RX745"
extern std::vector<TMesswert> MesswerteHyd;  // section "PNV745"
extern const std::array<int32_t, 16> PowersOfTen;

// Each loader reads its file from FOLDER and returns its count; 0 when the file is missing.
int LoadMotorData(const std::string& folder);
// BLANKNAMES, when given, gets the picture names that are not found only because of blanks
// around them (the file format takes a name as it stands).
int LoadHintPictures(const std::string& folder, std::vector<std::string>* blankNames = nullptr);
// The product of the two sections' counts: above 0 only when both models have signals.
int LoadMeasurementSignals(const std::string& folder);

// Splits at every ";" into at most MAXFIELDS fields (the rest of the line is dropped).
std::vector<std::string> SplitFields(const std::string& line, size_t maxFields);
// The fields of a motor database line as SplitFields makes them, except that a field a
// spreadsheet put in double quotes is read as its content (a ";" inside it stays in the field,
// a doubled quote is one quote), and blanks around a field's text do not count.
std::vector<std::string> SplitMotorFields(const std::string& line, size_t maxFields);
// Reads one signal record line; false when its number or flags field is not a number.
bool ParseMesswertLine(const std::string& line, TMesswert& out);

}  // namespace vesk
