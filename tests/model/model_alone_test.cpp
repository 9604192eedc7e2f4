// The model on its own: this program links the model and the base and nothing above them,
// so a model that calls into the link, the transfers or the windows does not build.
#include <gtest/gtest.h>

#include <cstdio>

#include "model/global.h"

namespace vesk {
namespace {

TEST(ModelAlone, ResetModelRestoresTheStartUpState) {
  Frame.DumpOn = true;
  Frame.DumpFile = std::tmpfile();
  ParamSet.DescriptionTitle = "Test [x.RXV]";
  Samples.append();
  OperatingData[2] = 7;
  ResetModel();
  EXPECT_FALSE(Frame.DumpOn);
  EXPECT_EQ(Frame.DumpFile, nullptr);
  EXPECT_TRUE(ParamSet.DescriptionTitle.empty());
  EXPECT_EQ(Samples.size(), 0u);
  EXPECT_EQ(OperatingData[2], 0);
}

}  // namespace
}  // namespace vesk
