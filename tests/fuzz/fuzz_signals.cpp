// The measurement-signal list "_Messdata.csv" as the program reads it at start, then the
// signal combos of both models in both languages, every signal chosen for the channels,
// the recorder's slots and the read-out texts.
#include "fuzz_support.h"
#include "model/global.h"
#include "model/reference_files.h"
#include "monitor/channels.h"
#include "monitor/recorder.h"

#include <cstdlib>

using namespace vesk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::FreshState fresh;
  fuzz::WriteInput(kSignalFileName, data, size);
  LoadMeasurementSignals(fuzz::WorkDir());
  if (MesswerteStd.size() > kMaxSignals || MesswerteHyd.size() > kMaxSignals) std::abort();
  for (bool hyd : {false, true}) {
    for (int sprache : {0, 1, 20}) {
      const SignalItems items = BuildSignalList(hyd, sprache);
      const size_t most = std::max(items.analog.size(), items.digital.size());
      for (size_t i = 0; i < most && i < 64; ++i) {
        ChannelControls c;
        for (size_t j = 0; j < 4; ++j) {
          c.anaChecked[j] = c.digChecked[j] = true;
          c.anaIndex[j] = static_cast<int>((i + j) % (items.analog.size() + 1)) - 1;
          c.digIndex[j] = static_cast<int>((i + j) % (items.digital.size() + 1)) - 1;
        }
        ReadChannels(c, sprache);
        AssignSlots();
        for (size_t k = 1; k <= 4; ++k) FormatReadout(-12345.678, CfgRec.CH[k].Flag, ',');
        for (size_t k = 5; k <= 8; ++k) DigitalLevel(255, CfgRec.CH[k].Bit, DigitalTrackBase[k - 4]);
      }
    }
  }
  return 0;
}
