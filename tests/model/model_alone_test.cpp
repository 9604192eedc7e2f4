// The model on its own: this program links the model and the base and nothing above them,
// so a model that calls into the link, the transfers or the windows does not build.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/paths.h"
#include "fixtures/test_guard.h"
#include "model/global.h"

namespace vesk {
namespace {

TEST(ModelAlone, ResetModelRestoresTheStartUpState) {
  Frame.CustomLogo = true;
  ParamSet.DescriptionTitle = "Test [x.RXV]";
  Samples.append();
  ResetModel();
  EXPECT_FALSE(Frame.CustomLogo);
  EXPECT_TRUE(ParamSet.DescriptionTitle.empty());
  EXPECT_EQ(Samples.size(), 0u);
}

// Nothing is read from a drive when the program starts; a new set empties the values without
// marking them; the captions follow the language.
TEST(ModelAlone, DriveInformationStartsUnreadAndForgets) {
  DriveInfo info;
  for (size_t k = 0; k < info.OperatingNotRead.size(); ++k) EXPECT_TRUE(info.OperatingNotRead[k]) << k;
  for (const TTyp& t : info.TypeData) EXPECT_TRUE(t.NotRead);
  for (size_t r = 0; r < info.FaultLog.size(); ++r) EXPECT_EQ(info.FaultLog[r].NotRead, UnreadFaultEntry(r).NotRead) << r;
  EXPECT_EQ(info.FaultLog[9].NotRead, kCodeNotRead | kTimeNotRead | kValueNotRead);
  EXPECT_EQ(info.FaultLog[10].NotRead, kCodeNotRead | kTimeNotRead);  // the ring has no value field
  info.OperatingData[2] = 7;
  info.TypeData[3] = {1543, "caption", "value", false};
  info.FaultLog[4].Code = 99;
  info.Forget();
  EXPECT_EQ(info.OperatingData[2], 0);
  EXPECT_FALSE(info.OperatingNotRead[2]);
  EXPECT_EQ(info.TypeData[3].Value, "");
  EXPECT_EQ(info.TypeData[3].Caption, "caption");
  EXPECT_FALSE(info.TypeData[3].NotRead);
  EXPECT_EQ(info.FaultLog[4].Code, 0);
  EXPECT_EQ(info.FaultLog[4].NotRead, 0);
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
