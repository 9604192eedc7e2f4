// The help-picture list "_AddHelp.csv" as the program reads it at start, then the picture
// lookup of a right click on a parameter row, in every language.
#include "fuzz_support.h"
#include "base/conv.h"
#include "model/global.h"
#include "model/reference_files.h"
#include "model/text_file.h"
#include "base/paths.h"

#include <cstdlib>

using namespace vesk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool pictures = [] {
    // The pictures the shipped list names, so its lines are taken.
    for (const char* name : {"Hilfe_Aufhaengung.bmp", "Hilfe_Bremse_de.bmp", "Hilfe_Bremse_en.bmp",
                             "Hilfe_Fahrkurve_de.bmp", "Hilfe_Fahrkurve_en.bmp", "Hilfe_Treibscheibe.bmp",
                             "Hilfe_Ventile.bmp", "a.bmp"})
      fuzz::WriteText(name, "BM");
    return true;
  }();
  (void)pictures;
  const fuzz::FreshState fresh;
  fuzz::WriteInput(kHelpFileName, data, size);
  const int count = LoadHintPictures(fuzz::WorkDir());
  if (count > kMaxHintPictures || count != static_cast<int>(HintPictures.size())) std::abort();
  for (const char* language : {"DEUTSCH", "ENGLISH", ""}) {
    for (const THintBilder& wanted : HintPictures) {
      const THintBilder* inLanguage = nullptr;
      const THintBilder* general = nullptr;
      for (const THintBilder& h : HintPictures) {
        if (h.Nummer != wanted.Nummer) continue;
        if (h.Sprache.empty()) general = &h;
        else if (UpperCase(h.Sprache) == language) inLanguage = &h;
      }
      const THintBilder* pick = inLanguage ? inLanguage : general;
      if (pick && !FileExists(ResolveNoCase(fuzz::WorkDir(), pick->Datei))) std::abort();
    }
  }
  return 0;
}
