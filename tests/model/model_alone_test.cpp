// The model on its own: this program links the model and the base and nothing above them,
// so a model that calls into the link, the transfers or the windows does not build.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/paths.h"
#include "fixtures/test_guard.h"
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

// A settings folder that could not be made is forgotten by the base's reset, so the next run
// does not name an old folder's failure.
TEST(ModelAlone, ResetBaseForgetsTheLastFolderFailure) {
  char name[] = "/tmp/vesk-not-a-folder-XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  {
    test::ScopedVariable config("XDG_CONFIG_HOME", name);  // a file where the folder's parent should be
    EXPECT_TRUE(GetSettingsFolder().empty());
    EXPECT_NE(SettingsFolderFailure().error, 0);
    ResetBase();
    EXPECT_EQ(SettingsFolderFailure().error, 0);
    EXPECT_TRUE(SettingsFolderFailure().folder.empty());
  }
  ::close(fd);
  ::unlink(name);
}

}  // namespace
}  // namespace vesk

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Of the program only the model and the base are here: their resets are its start-up state.
  vesk::test::InstallTestGuard([] {}, [] {
    vesk::ResetBase();
    vesk::ResetModel();
  });
  return RUN_ALL_TESTS();
}
