// The language file "Sprachen.LNG": one section per language, one text per line as
// number "|" text. The loaded texts live in Lang for the whole run.
#pragma once

#include <array>
#include <string>

namespace vesk {

constexpr const char* kLanguageFileName = "Sprachen.LNG";
constexpr int kTextSlots = 1000;
constexpr int kLanguageSlots = 21;
constexpr int kIoLabelSlots = 118;
constexpr size_t kMaxTextLength = 1000;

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

// The value of type-data row ROW as shown and printed: its text, or the not-read text.
std::string TypeDataText(size_t row);

// Lists the section names of the language file in FOLDER into Lang.LanguageNames and returns
// their number (at most 21). A missing file returns 0 and leaves the names unchanged.
int ReadLanguageNames(const std::string& folder);

// Loads the section named Lang.LanguageNames[index] from the language file in FOLDER into
// Lang.Texts. Texts the section leaves out keep their earlier content. Returns false when the
// file or the section is missing (nothing changes then).
bool LoadLanguageSection(const std::string& folder, int index);

// Text N of the loaded language, or ENGLISH while none is loaded (the settings and the
// language file themselves are read before any).
std::string TextOr(int n, const char* english);

// For the few messages the language file has no text for: GERMAN when the window's language
// is the first one (as the message dialog's captions are German then), else ENGLISH.
std::string InWindowLanguage(const char* german, const char* english);

// Fills the tables that are built from texts: the status-monitor labels and the captions of
// the model switch.
void FillLanguageTables();

}  // namespace vesk
