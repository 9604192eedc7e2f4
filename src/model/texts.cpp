/*
 * Holds the loaded language's texts; lookups outside the table give an empty text, and TextOr
 * falls back to the English when a slot is empty.
 */
#include "model/texts.h"

#include "model/settings_record.h"

namespace vesk {

LanguageState Lang;

const std::string& Texts(int n) {
  static const std::string empty;
  return n >= 0 && n < kTextSlots ? Lang.Texts[n] : empty;
}

std::string TextOr(int n, const char* english) {
  const std::string& t = Texts(n);
  return t.empty() ? english : t;
}

std::string InWindowLanguage(const char* german, const char* english) {
  return CfgRec.Sprache == 0 ? german : english;
}

}  // namespace vesk
