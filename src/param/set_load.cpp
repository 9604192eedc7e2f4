#include "param/set_load.h"

#include "base/conv.h"
#include "base/drive_rules.h"
#include "model/descriptions.h"
#include "model/global.h"
#include "model/text_file.h"
#include "param/param_set.h"

namespace vesk {

namespace {

bool isValueListName(const std::string& path) {
  const std::string lower = LowerCase(path);
  return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".olo") == 0;
}

// What a parameter-set read may change: taken after the set was cleared and put back when the
// read fails, so a half-read set can be neither saved nor written to a drive.
struct SetSnapshot {
  explicit SetSnapshot(DriveInfo& drive) : drive(drive), info(drive) {}
  DriveInfo& drive;
  ParamSetState set = ParamSet;
  CursorList<TParamDesc> descriptions = Descriptions;
  DriveInfo info;

  void restore() {
    ParamSet = std::move(set);
    Descriptions = std::move(descriptions);
    drive = std::move(info);
  }
};

}  // namespace

SetFileLoad LoadSetFile(const std::string& path, DriveInfo& drive) {
  SetFileLoad load;
  load.file = path;
  ForgetSetData(drive, true);
  // A set a file fills has read nothing from a drive yet: each table says so.
  drive.MarkUnread();
  ParamSet.ChangedOnly = false;

  if (isValueListName(path)) {
    load.valueList = true;
    ParamSet.ValueListMode = true;
    ParamSet.ListHasRows = false;  // the list shows the value list's rows, made from no description
    FreeSamples();
    if (!ReadValueListFile(path, load.rows, &load.report)) load.code = kFileCannotOpen;
    ParamSet.ParamSetValid = false;
    // The list shows the value list now: neither the set's file name nor its mark stay.
    if (load.ok()) load.captionFile = path;
    return load;
  }

  ParamSet.ValueListMode = false;
  // The old set is gone: no list or write all may offer it while the file is read.
  ParamSet.ParamSetValid = false;
  ParamSet.ListHasRows = false;
  SetSnapshot before(drive);
  load.code = ReadParameterSetFile(path, drive, &load.report);
  if (load.ok()) {
    ParamSet.HydMaster = IsHydraulicSet(Descriptions.items());
    ParamSet.CurrentFile = path;
    ParamSet.StampedFile = path;
    ParamSet.StampedAs = StampOf(path);
    ParamSet.ParamSetValid = true;
    load.captionFile = path;
  } else {
    before.restore();
  }
  ParamSet.ParamSetModified = false;
  return load;
}

}  // namespace vesk
