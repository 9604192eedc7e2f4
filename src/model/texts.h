// The texts of the loaded language, in which the program says everything. The language file
// that fills them is read by model/language.h, above the file readers; the readers, below it,
// say their own messages through this table.
#pragma once

#include <array>
#include <string>

namespace vesk {

constexpr int kTextSlots = 1000;
constexpr int kLanguageSlots = 21;
constexpr int kIoLabelSlots = 118;

struct LanguageState {
  std::array<std::string, kTextSlots> Texts{};
  std::array<std::string, kLanguageSlots> LanguageNames{};
  int LanguageCount = 0;
  std::array<std::string, kIoLabelSlots> IoLabelTexts{};
  std::string ModelTextStd, ModelTextHyd;
};

extern LanguageState Lang;

// Text n of the loaded language; empty for numbers outside the table.
const std::string& Texts(int n);

// The text shown and printed for a drive-information field that the last read did not get.
constexpr int kNotReadText = 571;
// Texts the window names literally in one language, in the window's language.
constexpr int kTextMotorCircuit = 600;  // the motor data dialog's equivalent-circuit group
constexpr int kTextMesFiles = 601;      // the title of the measurement files' dialogs
constexpr int kTextMesFile = 602;       // the measurement files' filter description

// Text N of the loaded language, or ENGLISH while none is loaded (the settings and the
// language file themselves are read before any).
std::string TextOr(int n, const char* english);

// For the few messages the language file has no text for: GERMAN when the window's language
// is the first one (as the message dialog's captions are German then), else ENGLISH.
std::string InWindowLanguage(const char* german, const char* english);

}  // namespace vesk
