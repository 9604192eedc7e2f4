// The language file as the program reads it at start and at every language switch, then
// the texts where the program puts them: the label tables, the messages and the files it
// writes with them.
#include "fuzz_support.h"
#include "link/clock.h"
#include "link/exchange.h"
#include "link/telegram.h"
#include "model/descriptions.h"
#include "model/global.h"
#include "model/language.h"
#include "model/text_file.h"
#include "param/param_files.h"

#include <cstdlib>

using namespace vesk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::FreshState fresh;
  DriveInfo info;
  fuzz::WriteInput(kLanguageFileName, data, size);
  Lang.LanguageCount = ReadLanguageNames(fuzz::WorkDir());
  if (Lang.LanguageCount < 0 || Lang.LanguageCount > kLanguageSlots) std::abort();
  for (int index = 0; index < Lang.LanguageCount; ++index) {
    LoadLanguageSection(fuzz::WorkDir(), index);
    FillLanguageTables();
    info.CaptionsFromLanguage();
    for (const ParamFileFailure& f : kParamFileFailures) ParamFileMessage(f.code, "/x/Set.RXP");
  }
  // The messages of a link of its own; its clock is never asked.
  DriveView view;
  TCOMManager ports;  // no port is present
  DriveLink link(SystemClock(), view, ports);
  for (int status : {kCommTimeout, kCommBcc, kCommEcho, kCommErrorAnswer, kCommUsbWrite, kCommPortClosed, kCommLineLost}) {
    link.Link.CommStatus = status;
    for (uint8_t error : {0, 5, 17, 131, 200}) {
      link.Link.RecvBuf[10] = error;
      link.CommErrorMessage();
    }
  }
  // The texts that go into a saved set must not break it, nor move the values beside them.
  // A set needs a parameter to be one.
  TParamDesc& d = Descriptions.append();
  d.Number = 300;
  d.Name = "W";
  d.Flags = kFlagPresent;
  d.Divisor = 1;
  d.Max = 10;
  for (size_t k = 0; k < info.TypeData.size(); ++k) info.TypeData[k].Value = "W" + std::to_string(k);
  for (size_t k = 0; k < info.OperatingData.size(); ++k) info.OperatingData[k] = 7000 + static_cast<int32_t>(k);
  const std::string saved = fuzz::WorkDir() + "/saved.RXP";
  if (!WriteTextLines(saved, ParameterSetFileLines(info))) std::abort();
  info = DriveInfo();
  if (ReadParameterSetFile(saved, info) != kFileOk) std::abort();
  for (size_t k = 0; k < info.TypeData.size(); ++k)
    if (info.TypeData[k].Value != "W" + std::to_string(k)) std::abort();
  for (size_t k = 0; k < info.OperatingData.size(); ++k)
    if (info.OperatingData[k] != 7000 + static_cast<int32_t>(k)) std::abort();
  return 0;
}
