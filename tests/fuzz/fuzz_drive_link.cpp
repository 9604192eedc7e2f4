// Drive answers over the serial line and the USB adapter, taken by write all, read all and
// the drive-information readers on a small set of both models; then what the program does
// with what it read: the lists and value texts, the printout, and the set saved and loaded.
#include "fake_drive.h"
#include "fuzz_support.h"
#include "model/descriptions.h"
#include "model/global.h"
#include "model/message_types.h"
#include "param/param_files.h"
#include "param/param_set.h"
#include "drive/drive_session.h"
#include "drive/transfer.h"

#include <cstdlib>

using namespace vesk;

namespace {

// A few parameters of each kind the walks treat apart: the motor type, the speed limit and
// the speeds it limits, the write framing, a choice parameter, a read-only one and the
// elements of the model's indexed parameter.
const char* const kStandard =
    "**Fuzz RX745\r\n#110\r\nMotor\r\n@Asynchron\r\n@Synchron\r\n0\r\n0\r\n1\r\n1\r\n7\r\n"
    "#302\r\nRampe\r\n150\r\n1\r\n3000\r\n100\r\n15\r\n"
    "#1920\r\nVmax\r\n2000\r\n0\r\n4000\r\n1000\r\n15\r\n"
    "#1921\r\nV1\r\n1000\r\n0\r\n4000\r\n1000\r\n15\r\n"
    "#1950\r\nModus\r\n@Aus\r\n@Ein\r\n@Auto\r\n0\r\n-1\r\n2\r\n1\r\n7\r\n"
    "#1989\r\nRahmen\r\n0\r\n0\r\n65535\r\n1\r\n7\r\n"
    "#1540\r\nTyp\r\n0\r\n0\r\n99999\r\n1\r\n3\r\n"
    "#1978;1\r\nSBU 1\r\n5\r\n-100\r\n999\r\n1\r\n7\r\n"
    "#1978;2\r\nSBU 2\r\n6\r\n0\r\n999\r\n1\r\n7\r\n";
const char* const kHydraulic =
    "**Fuzz PNV745\r\n#3209\r\nHydraulik\r\n1\r\n0\r\n1\r\n1\r\n7\r\n"
    "#302\r\nRampe\r\n150\r\n1\r\n3000\r\n100\r\n15\r\n"
    "#1989\r\nRahmen\r\n0\r\n0\r\n65535\r\n1\r\n7\r\n"
    "#1987;1\r\nVentil 1\r\n5\r\n0\r\n999\r\n1\r\n7\r\n"
    "#1987;3\r\nVentil 3\r\n6\r\n0\r\n999\r\n1\r\n3\r\n";

std::vector<TParamDesc> loadSet(const char* name, const char* text) {
  fuzz::WriteText(name, text);
  if (!LoadMasterDescription(fuzz::WorkDir(), name).ok()) std::abort();
  MakeSetFromFactory();
  return Descriptions.items();
}

const int kAnswers[] = {mrCancel, mrOk, mrRetry, mrIgnore, mrYes, mrNo};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<TParamDesc> standard = loadSet("Std.RXV", kStandard);
  static const std::vector<TParamDesc> hydraulic = loadSet("Hyd.RXV", kHydraulic);
  const fuzz::FreshState fresh;
  FuzzedDataProvider in(data, size);
  CfgRec.Min_Delay = 0;
  // A short answer time-out keeps a silent drive cheap; the watchdogs still run their course.
  CfgRec.Timeout = in.ConsumeIntegralInRange<int32_t>(20, 1500);
  const bool hyd = in.ConsumeBool();
  const int operation = in.ConsumeIntegralInRange<int>(0, 6);
  fuzz::FakeDrive drive(in);
  DriveView view;
  DriveSession session(drive, drive, view);
  drive.attach(session, in.ConsumeBool());
  Descriptions.items() = hyd ? hydraulic : standard;
  Descriptions.last();
  ParamSet.HydMaster = hyd;
  ParamSet.MasterLoaded = ParamSet.ParamSetValid = true;
  BuildParamLists();
  if (operation == 6) {  // a value list in place of the set
    ParamSet.ValueListMode = true;
    for (size_t i = 0; i < 6; ++i)
      ParamSet.ValueList[i] = {in.ConsumeIntegralInRange<int32_t>(0, 4200), in.ConsumeIntegral<int32_t>()};
  }

  session.view.askRetry = [&in](const std::string&) {
    static const int kRetry[] = {mrCancel, mrRetry, mrIgnore};
    return in.PickValueInArray(kRetry);
  };
  session.view.message = [&in](const std::string&, TMsgDlgType, unsigned) { return in.PickValueInArray(kAnswers); };

  switch (operation) {
    case 0: case 6: session.WriteAll(ParamSet, Descriptions); break;
    case 1: session.ReadAll(ParamSet, Descriptions); break;
    case 2: session.ReadTypeData(); break;
    case 3: session.ReadFaultLogs(); break;
    case 4: session.ReadOperatingData(); break;
    case 5: session.DriveTypeTest(); break;
  }

  if (session.operation.transferRunning()) std::abort();  // every way out ends the operation
  session.view = {};
  // What came from the drive goes on: into the lists and value texts, and into a saved set.
  if (ParamSet.ValueListMode) {
    ValueListFileLines();
  } else if (ParamSet.ParamSetValid) {
    fuzz::UseLoadedSet(session.info);
    if (operation >= 1 && operation <= 4) fuzz::SaveAndLoadSet(session.info);
  }
  return 0;
}
