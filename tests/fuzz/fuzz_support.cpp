/*
 * Holds what the fuzz targets share: one scratch folder per process, writers that put an input or
 * a text there as a file, a reset of the program's globals, and two walks over a loaded set. The
 * folder lives under /dev/shm when that is a directory and under the system temp directory
 * otherwise. UseLoadedSet runs the lists, value texts, motor speed, speed limits and printout
 * layout. SaveAndLoadSet then writes the set, frees the descriptions, reads the file back and
 * aborts when the drive data differ.
 */
#include "drive/reset.h"
#include "fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "model/descriptions.h"
#include "model/global.h"
#include "model/text_file.h"
#include "param/param_files.h"
#include "param/param_set.h"
#include "param/print_list.h"

namespace vesk::fuzz {

namespace {
struct Folder {
  std::string path;
  Folder() {
    // Memory-backed where the machine has it: every input is written and read as a file.
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    std::string tmpl = (base / "vesk-fuzz-XXXXXX").string();
    // mkdtemp fills in the six X's in place, so tmpl must be a writable buffer; a failure throws
    // out of the first WorkDir call.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path = tmpl;
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};
}  // namespace

const std::string& WorkDir() {
  // Made on the first call and kept for the whole process; its destructor removes the tree at exit
  // and ignores errors.
  static Folder folder;
  return folder.path;
}

std::string WriteInput(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = WorkDir() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  // A zero size skips fwrite, so an empty input leaves an empty file rather than an abort.
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}

std::string WriteText(const std::string& name, const std::string& text) {
  return WriteInput(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void ResetState() { ResetGlobals(); }

void UseLoadedSet(const DriveInfo& info) {
  const ParamLists lists = BuildParamLists();
  ParamSet.ListHasRows = !lists.main.empty();
  for (TParamDesc& d : Descriptions.items()) {
    int selection = 0;
    BuildChoiceItems(d, "Werk", &selection);
    FormatParameterValue(d, false, d.FactoryValue);
    FormatParameterValue(d, true, d.Value1);
    FormatScaled(d, d.Value1);
    int64_t raw = 0;
    // Parses the very text FormatScaled produced, so each formatted value also passes through the
    // entry parser.
    ParseScaledEntry(d, FormatScaled(d, d.Value1), &raw);
  }
  ComputeMotorSpeed();
  ApplySpeedLimits();
  PrintSheet sheet;
  sheet.pageWidth = 4760;
  sheet.pageHeight = 6779;
  sheet.ppi = 600;
  sheet.date = "14.12.2026";
  LayoutPrintout(info, sheet);
}

void SaveAndLoadSet(DriveInfo& info) {
  // What must come back: a set with any record to write reads again, and the drive data
  // beside the values stay as they were. Bytes that would end or split a line are written as
  // blanks.
  const auto& items = Descriptions.items();
  const bool anyRecord =
      std::any_of(items.begin(), items.end(), [](const TParamDesc& d) { return (d.Flags & kFlagPresent) && d.Number != 0; });
  std::vector<std::string> typeValues;
  for (const TTyp& t : info.TypeData) {
    std::string v = t.Value;
    std::replace_if(v.begin(), v.end(), [](char c) { return c == '\r' || c == '\n' || c == '\x1A'; }, ' ');
    typeValues.push_back(v);
  }
  const auto operating = info.OperatingData;
  auto faults = info.FaultLog;
  for (size_t i = 10; i < faults.size(); ++i) faults[i].Value = 0;  // the ring keeps two numbers
  faults[20] = {};                                                    // and has twenty entries

  const std::string path = WorkDir() + "/saved.RXP";
  if (!WriteTextLines(path, ParameterSetFileLines(info))) std::abort();
  // Frees the descriptions before the read so that what comes back rests only on the saved file.
  FreeDescriptions();
  info = DriveInfo();
  const int code = ReadParameterSetFile(path, info);
  // A set without a present record of nonzero number need not read back, so for it only the write
  // and the read are run.
  if (!anyRecord) return;
  if (code != kFileOk) std::abort();
  for (size_t k = 0; k < info.TypeData.size(); ++k)
    if (info.TypeData[k].Value != typeValues[k]) std::abort();
  if (info.OperatingData != operating) std::abort();
  for (size_t i = 0; i < faults.size(); ++i)
    if (info.FaultLog[i].Code != faults[i].Code || info.FaultLog[i].Time != faults[i].Time || info.FaultLog[i].Value != faults[i].Value)
      std::abort();
}

}  // namespace vesk::fuzz
