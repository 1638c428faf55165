#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/files/ShippedPath.h"

// The rule both the player's folder and the sound module are found by: the
// places are given relative to the executable's folder, as the program gives them.
TEST(ShippedPath, EnvironmentFirstThenTheInstalledPlaceUnlessOnlyTheBuildTreeHasIt) {
  QTemporaryDir dir;
  const QDir appDir(QCoreApplication::applicationDirPath());
  const QString installed = dir.filePath(QStringLiteral("installed"));
  const QString buildTree = dir.filePath(QStringLiteral("build"));
  const QString fromInstalled = appDir.relativeFilePath(installed);
  const QString fromBuildTree = appDir.relativeFilePath(buildTree);
  const auto make = [](const QString& path) { ASSERT_TRUE(QFile(path).open(QIODevice::WriteOnly)) << path.toStdString(); };
  qunsetenv("MORVANE_SHIPPED_TEST");

  EXPECT_EQ(shipped_path::locate("MORVANE_SHIPPED_TEST", fromInstalled, fromBuildTree), installed)
      << "neither exists: the installed place is the one to name as missing";
  make(buildTree);
  EXPECT_EQ(shipped_path::locate("MORVANE_SHIPPED_TEST", fromInstalled, fromBuildTree), buildTree);
  make(installed);
  EXPECT_EQ(shipped_path::locate("MORVANE_SHIPPED_TEST", fromInstalled, fromBuildTree), installed)
      << "an installed copy wins over a build tree";
  qputenv("MORVANE_SHIPPED_TEST", "/somewhere/else");
  EXPECT_EQ(shipped_path::locate("MORVANE_SHIPPED_TEST", fromInstalled, fromBuildTree), QStringLiteral("/somewhere/else"))
      << "the environment wins, whether or not its place exists";
  qunsetenv("MORVANE_SHIPPED_TEST");
}
