#include "model/global.h"

#include "model/reference_files.h"

namespace vesk {

FrameState Frame;
CursorList<TParamDesc> Descriptions;
CursorList<TMessPunkt> Samples;
ParamSetState ParamSet;
LinkState Link;
RecorderState Recorder;
std::array<TTyp, 26> TypeData;
std::array<int32_t, 6> OperatingData;
std::array<TFaultEntry, 21> FaultLog;

void FirstDescription() { Descriptions.first(); }
void FirstSample() { Samples.first(); }
void FreeSamples() { Samples.clear(); }

void ResetGlobals() {
  if (Frame.DumpFile) std::fclose(Frame.DumpFile);
  Frame = {};
  Descriptions.clear();
  Samples.clear();
  ParamSet = {};
  Link = {};
  Recorder = {};
  TypeData = {};
  OperatingData = {};
  FaultLog = {};
  CfgRec = {};
  SettingsIni.reset();
  Lang = {};
  Motors = {};
  HintPictures.clear();
  MesswerteStd.clear();
  MesswerteHyd.clear();
}

}  // namespace vesk
