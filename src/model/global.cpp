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
std::array<bool, 6> OperatingNotRead;
const std::array<int32_t, 26> TypePnus = {1540, 1541, 1542, 1543, 1544, 1545, 1546, 1547, 1547,
                                          1549, 1550, 1551, 1553, 1560, 1561, 1562, 1563, 1570,
                                          1571, 1572, 1573, 1574, 1575, 1576, 1577, 1990};
const std::array<int32_t, 6> OperPnus = {1500, 1501, 1502, 1503, 1504, 1505};
std::array<TFaultEntry, 21> FaultLog;

void FirstDescription() { Descriptions.first(); }
void FirstSample() { Samples.first(); }
void FreeSamples() { Samples.clear(); }

std::string TypeDataText(size_t row) {
  if (row >= TypeData.size()) return {};
  return TypeData[row].NotRead ? Texts(kNotReadText) : TypeData[row].Value;
}

void ResetModel() {
  if (Frame.DumpFile) std::fclose(Frame.DumpFile);
  Frame = {};
  Descriptions.clear();
  Samples.clear();
  ParamSet = {};
  Link = {};
  Recorder = {};
  TypeData = {};
  OperatingData = {};
  OperatingNotRead = {};
  FaultLog = {};
  ResetSettings();
  Lang = {};
  Motors = {};
  HintPictures.clear();
  MesswerteStd.clear();
  MesswerteHyd.clear();
}

}  // namespace vesk
