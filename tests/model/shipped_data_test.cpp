// The data folder the program ships must load cleanly: both sample masters and the
// reference files.
#include <gtest/gtest.h>

#include "drive/reset.h"
#include "fixtures/temp_dir.h"
#include "model/descriptions.h"
#include "model/global.h"
#include "model/reference_files.h"
#include "param/param_set.h"

namespace vesk {
namespace {

TEST(ShippedData, SampleMastersLoad) {
  // Each master is listed with whether it is hydraulic and the number the first indexed parameter
  // must show.
  const struct { const char* file; bool hydraulic; uint16_t indexed; } masters[] = {
      {"RX745_Standard.RXV", false, 1978}, {"PNV745_Hydraulik.RXV", true, 1987}};
  for (const auto& m : masters) {
    // Globals are reset before each master so the descriptions and set of the one before cannot
    // count for this one.
    ResetGlobals();
    const auto r = LoadMasterDescription(test::DataFolder(), m.file);
    // On failure the message names the file and the line reported in the result.
    ASSERT_TRUE(r.ok()) << m.file << " line " << r.line;
    EXPECT_GT(Descriptions.size(), 200u) << m.file;
    // The set is made from the loaded descriptions first, because HydMaster and the lists below
    // are read from it.
    MakeSetFromFactory();
    EXPECT_EQ(ParamSet.HydMaster, m.hydraulic) << m.file;
    const ParamLists lists = BuildParamLists();
    EXPECT_GT(lists.main.size(), 100u) << m.file;
    EXPECT_GT(lists.indexed.size(), 1u) << m.file;
    EXPECT_EQ(lists.indexed.front().number, std::to_string(m.indexed));
    // Every description must have a number and a factory value within its Min and Max.
    for (const TParamDesc& d : Descriptions.items()) {
      EXPECT_NE(d.Number, 0) << m.file << ' ' << d.Name;
      EXPECT_LE(d.Min, d.FactoryValue) << m.file << ' ' << d.Number;
      EXPECT_GE(d.Max, d.FactoryValue) << m.file << ' ' << d.Number;
    }
  }
  // The reset leaves no master loaded for the tests that follow.
  ResetGlobals();
}

TEST(ShippedData, ReferenceFilesLoad) {
  EXPECT_GT(LoadMotorData(test::DataFolder()), 1);
  EXPECT_GT(LoadHintPictures(test::DataFolder()), 1);
  EXPECT_GT(LoadMeasurementSignals(test::DataFolder()), 0);
  EXPECT_GT(MesswerteStd.size(), 4u);
  EXPECT_GT(MesswerteHyd.size(), 4u);
}

}  // namespace
}  // namespace vesk
