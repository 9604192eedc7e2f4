// A master description (*.RXV) as the program reads it when a new set is made, then the new
// set's lists, value texts, printout and the saved file read back.
#include "fuzz_support.h"
#include "model/descriptions.h"
#include "model/global.h"
#include "param/param_set.h"

using namespace vesk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::FreshState fresh;
  fuzz::WriteInput("Master.RXV", data, size);
  int selection = 0;
  ListMasterFiles(fuzz::WorkDir(), "Master.RXV", &selection);
  if (!LoadMasterDescription(fuzz::WorkDir(), "Master.RXV").ok()) return 0;
  ParamSet.MasterLoaded = true;
  MakeSetFromFactory();
  ParamSet.ParamSetValid = true;
  DriveInfo info;
  fuzz::UseLoadedSet(info);
  fuzz::SaveAndLoadSet(info);
  return 0;
}
