#include "model/global.h"

namespace vesk {

FrameState Frame;
CursorList<TParamDesc> Descriptions;
CursorList<TMessPunkt> Samples;
ParamSetState ParamSet;
LinkState Link;
RecorderState Recorder;
std::array<TTyp, 26> TypeData;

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
  CfgRec = {};
  SettingsIni.reset();
  Lang = {};
}

}  // namespace vesk
