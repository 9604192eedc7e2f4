/*
 * Defines the model's shared state, the parameter-number tables and the helpers that empty or
 * reset them. DriveInfo::Empty marks or clears all its values together, and ResetModel restores
 * every shared struct and list to its start-up value.
 */
#include "model/global.h"

#include "model/reference_files.h"

namespace vesk {

FrameState Frame;
CursorList<TParamDesc> Descriptions;
CursorList<TMessPunkt> Samples;
ParamSetState ParamSet;
RecorderState Recorder;
const std::array<int32_t, 26> TypePnus = {1540, 1541, 1542, 1543, 1544, 1545, 1546, 1547, 1547,
                                          1549, 1550, 1551, 1553, 1560, 1561, 1562, 1563, 1570,
                                          1571, 1572, 1573, 1574, 1575, 1576, 1577, 1990};
const std::array<int32_t, 6> OperPnus = {1500, 1501, 1502, 1503, 1504, 1505};

void FirstDescription() { Descriptions.first(); }
void FirstSample() { Samples.first(); }
void FreeSamples() { Samples.clear(); }

std::string DriveInfo::TypeDataText(size_t row) const {
  if (row >= TypeData.size()) return {};
  return TypeData[row].NotRead ? Texts(kNotReadText) : TypeData[row].Value;
}

TFaultEntry UnreadFaultEntry(size_t r) {
  // Code and time are always marked; only entries 0 to 9 have a value field, so entry 12 gets 3
  // and entry 4 gets 7.
  return {0, 0, 0, static_cast<uint8_t>(kCodeNotRead | kTimeNotRead | (r < 10 ? kValueNotRead : 0))};
}

void DriveInfo::Empty(bool unread) {
  OperatingData.fill(0);
  OperatingNotRead.fill(unread);
  for (TTyp& t : TypeData) {
    t.Value.clear();
    t.NotRead = unread;
  }
  for (size_t r = 0; r < FaultLog.size(); ++r) FaultLog[r] = unread ? UnreadFaultEntry(r) : TFaultEntry{};
}

void DriveInfo::CaptionsFromLanguage() {
  // Row k takes text 226 + k, so row 25 takes 251.
  for (size_t k = 0; k < TypeData.size(); ++k) TypeData[k].Caption = Texts(226 + static_cast<int>(k));
}

void ResetModel() {
  Frame = {};
  Descriptions.clear();
  Samples.clear();
  ParamSet = {};
  Recorder = {};
  ResetSettings();
  Lang = {};
  Motors = {};
  HintPictures.clear();
  MesswerteStd.clear();
  MesswerteHyd.clear();
}

}  // namespace vesk
