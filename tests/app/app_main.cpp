#include <QApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "fixtures/test_state.h"

int main(int argc, char** argv) {
  // The offscreen platform's screen is as large as a technician's usual one (its own default
  // of 800 x 600 would make the main window shrink to it and scroll).
  const QString config = QDir::temp().filePath(QString("vesk-offscreen-%1.json").arg(QCoreApplication::applicationPid()));
  QFile f(config);
  if (f.open(QIODevice::WriteOnly))
    f.write(R"({"screens": [{"name": "main", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96}]})");
  f.close();
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
  QApplication app(argc, argv);
  QFile::remove(config);
  ::testing::InitGoogleTest(&argc, argv);
  vesk::test::InstallStartUpStateGuard();
  return RUN_ALL_TESTS();
}
