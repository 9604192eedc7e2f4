// Drive answers taken by the recorder over the serial line and the USB adapter, for
// channels set up from the input; then the recording's chart series, read-outs and the
// recording saved as a measurement file and read back.
#include "drive/drive_session.h"
#include "drive/recording.h"
#include "fake_drive.h"
#include "fuzz_support.h"
#include "model/global.h"
#include "monitor/channels.h"
#include "monitor/chart_data.h"
#include "monitor/mes_file.h"

#include <cstdlib>

using namespace vesk;

namespace {

// The window's side: checks what the recording hands over and stops it once the input is used
// up.
class Host {
 public:
  Host(FuzzedDataProvider& in, fuzz::FakeDrive& drive, Recording& r) : in_(in), drive_(drive), recording_(r) {}
  void show(const RecordingSnapshot& s) {
    for (size_t k = 1; k <= 8; ++k)
      if ((s.traced[k] || !s.readouts[k].empty()) && !CfgRec.CH[k].Aktiv) std::abort();
    if (s.nodeCount >= 0 && s.nodeCount != recording_.NodeCount) std::abort();
    // A missing USB answer: time runs on past the answer's deadline at once.
    if (s.answerAwaited && !drive_.deliver()) drive_.advance(CfgRec.Timeout + 1);
    if (in_.remaining_bytes() == 0 || ++shows_ > 2000) recording_.stop();
  }

 private:
  FuzzedDataProvider& in_;
  fuzz::FakeDrive& drive_;
  Recording& recording_;
  int shows_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::FreshState fresh;
  FuzzedDataProvider in(data, size);
  CfgRec.Min_Delay = 0;
  CfgRec.Timeout = in.ConsumeIntegralInRange<int32_t>(10, 2000);
  fuzz::FakeDrive drive(in);
  DriveView view;
  DriveSession session(drive, drive, view);
  drive.attach(session, in.ConsumeBool());
  for (size_t k = 1; k <= 8; ++k) {
    TKanal& ch = CfgRec.CH[k];
    ch.Aktiv = in.ConsumeBool();
    ch.PNum = in.ConsumeIntegralInRange<int32_t>(0, 8) == 0 ? in.ConsumeIntegral<int32_t>()
                                                            : in.ConsumeIntegralInRange<int32_t>(450, 453);
    ch.Adresse = in.ConsumeIntegral<uint8_t>();
    ch.Divisor = in.ConsumeIntegralInRange<int32_t>(0, 3) == 0 ? in.ConsumeIntegral<int32_t>() : 10;
    ch.Flag = in.ConsumeIntegral<uint8_t>();
    ch.Bit = in.ConsumeIntegral<uint8_t>();
  }

  Recording& recording = session.recording;
  Host host(in, drive, recording);
  session.Link.MessungAktiv = true;
  recording.run(Samples, [&host](const RecordingSnapshot& s) { host.show(s); });
  session.Link.MessungAktiv = false;

  std::array<bool, 9> shown{};
  for (size_t k = 1; k <= 8; ++k) shown[k] = CfgRec.CH[k].Aktiv;
  const ChartExtent series = BuildChartExtent(Samples.items(), CfgRec.CH, shown);
  ReadOutIndex readOut;
  for (double x : {series.tmin, series.tmax, (series.tmin + series.tmax) / 2}) {
    const auto values = readOut.query(Samples.items(), x);
    for (size_t k = 1; k <= 4; ++k)
      if (values[k]) FormatReadout(*values[k], CfgRec.CH[k].Flag, '.');
  }
  const std::string saved_file = fuzz::WorkDir() + "/rec.MES";
  std::string error;
  if (!WriteMesFile(saved_file, CfgRec.CH, Samples.items(), ',', &error)) std::abort();
  MesFileData again;
  if (!ReadMesFile(saved_file, CfgRec.CH, again, &error)) std::abort();
  if (again.samples.size() != Samples.size()) std::abort();
  return 0;
}
