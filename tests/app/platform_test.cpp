#include <gtest/gtest.h>

#include <sys/stat.h>

#include "fixtures/temp_dir.h"
#include "platform/desktop.h"
#include "platform/paths.h"
#include "platform/skins.h"

namespace vesk {
namespace {

using test::TempDir;

TEST(OpenTarget, OnlyAddressesAndExistingDocuments) {
  TempDir d;
  d.write("Service.pdf", "%PDF-1.4\n");
  d.write("notes.txt", "hello");
  d.write("run.sh", "#!/bin/sh\necho hi\n");
  ::chmod(d.file("run.sh").c_str(), 0755);
  d.write("plain_script.sh", "#!/bin/sh\n");
  d.write("app.desktop", "[Desktop Entry]\nExec=rm -rf /\n");
  d.write("tool.exe", "MZ");
  const struct { std::string target; OpenTargetKind kind; } cases[] = {
      {"https://service.example.com/rx745", OpenTargetKind::Address},
      {"http://example.com", OpenTargetKind::Address},
      {"mailto:service@example.com", OpenTargetKind::Address},
      {"www.example.com", OpenTargetKind::Address},
      {"Service.pdf", OpenTargetKind::Document},
      {d.file("notes.txt"), OpenTargetKind::Document},
      {"run.sh", OpenTargetKind::Refused},
      {"plain_script.sh", OpenTargetKind::Refused},
      {"app.desktop", OpenTargetKind::Refused},
      {"tool.exe", OpenTargetKind::Refused},
      {"missing.pdf", OpenTargetKind::Refused},
      {"file:///etc/passwd", OpenTargetKind::Refused},
      {"javascript:alert(1)", OpenTargetKind::Refused},
      {"/bin/sh", OpenTargetKind::Refused},
      {"", OpenTargetKind::Refused},
      {".", OpenTargetKind::Refused},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyOpenTarget(c.target, d.path()), c.kind) << c.target;
}

TEST(Paths, NamesMatchWithoutCase) {
  TempDir d;
  d.write("SPRACHEN.lng", "x");
  EXPECT_EQ(ResolveNoCase(d.path(), "Sprachen.LNG"), d.file("SPRACHEN.lng"));
  EXPECT_TRUE(ExistsNoCase(d.path(), "sprachen.LNG"));
  EXPECT_FALSE(ExistsNoCase(d.path(), "Vesk.INI"));
  EXPECT_EQ(ResolveNoCase(d.path(), "Vesk.INI"), d.file("Vesk.INI"));
  EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
  EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
}

TEST(Paths, SettingsFolderIsCreatedUnderXdgConfig) {
  TempDir d;
  const QByteArray old = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(d.path()));
  const std::string folder = GetSettingsFolder();
  qputenv("XDG_CONFIG_HOME", old);
  EXPECT_EQ(folder, d.path() + "/orvanta-kembarune/");
  struct stat st;
  EXPECT_EQ(::stat(folder.c_str(), &st), 0);
}

TEST(Skins, LastChoiceMeansNoSkin) {
  EXPECT_GE(SkinCount(), 2);
  EXPECT_EQ(SkinNames().size(), SkinCount());
  for (int k = 0; k < SkinCount(); ++k) EXPECT_FALSE(SkinStyleSheet(k).isEmpty());
  EXPECT_TRUE(SkinStyleSheet(SkinCount()).isEmpty());
  EXPECT_TRUE(SkinStyleSheet(-1).isEmpty());
}

}  // namespace
}  // namespace vesk
