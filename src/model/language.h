// The language file "Sprachen.LNG": one section per language, one text per line as
// number "|" text. The loaded texts live in Lang (model/texts.h) for the whole run.
#pragma once

#include <string>
#include <vector>

#include "model/texts.h"

namespace vesk {

constexpr const char* kLanguageFileName = "Sprachen.LNG";
constexpr size_t kMaxTextLength = 1000;

// Lists the section names of the language file in FOLDER into Lang.LanguageNames and returns
// their number (at most 21). A missing file returns 0 and leaves the names unchanged.
int ReadLanguageNames(const std::string& folder);

// What a section load met.
struct LanguageLoad {
  bool found = false;          // the file and the section are there
  int texts = 0;               // text lines taken (with a number and "|")
  std::vector<int> withoutBar; // line numbers of lines without "|" (they went to text 0)
};

// Loads the section named Lang.LanguageNames[index] from the language file in FOLDER into
// Lang.Texts. Texts the section leaves out keep their earlier content. A header is matched
// with blanks around it ignored. Returns false when the file or the section is missing, or
// when the section holds no text line (nothing changes then); REPORT says which.
bool LoadLanguageSection(const std::string& folder, int index, LanguageLoad* report = nullptr);

// Fills the tables that are built from texts: the status-monitor labels and the captions of
// the model switch.
void FillLanguageTables();

}  // namespace vesk
