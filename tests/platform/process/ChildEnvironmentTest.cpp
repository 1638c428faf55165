#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QTemporaryDir>

#include "platform/process/ChildEnvironment.h"
#include "platform/process/ProcessStarter.h"

// What the program sets for itself stays out of what the programs it starts
// see: a variable it had is given back with its old value, one it had not is left out.
TEST(ChildEnvironment, ProgramsStartedGetTheEnvironmentAsTheUserGaveIt) {
  qputenv("MORVANE_CHILD_HAD", "user's");
  qunsetenv("MORVANE_CHILD_NEW");
  child_environment::setForThisProcess("MORVANE_CHILD_HAD", "ours");
  child_environment::setForThisProcess("MORVANE_CHILD_NEW", "ours");
  child_environment::setForThisProcess("MORVANE_CHILD_NEW", "ours again");

  EXPECT_EQ(qgetenv("MORVANE_CHILD_HAD"), "ours");
  EXPECT_EQ(qgetenv("MORVANE_CHILD_NEW"), "ours again");
  const QProcessEnvironment env = child_environment::forChildren();
  EXPECT_EQ(env.value(QStringLiteral("MORVANE_CHILD_HAD")), QStringLiteral("user's"));
  EXPECT_FALSE(env.contains(QStringLiteral("MORVANE_CHILD_NEW")));
  EXPECT_EQ(env.value(QStringLiteral("HOME")), qEnvironmentVariable("HOME")) << "the rest is passed on";

  // A real program started the way the program starts the desktop's helpers.
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("env.txt"));
  QString error;
  ASSERT_TRUE(process::startDetached(QStringLiteral("sh"),
                                     {QStringLiteral("-c"),
                                      QStringLiteral("echo \"had=$MORVANE_CHILD_HAD new=${MORVANE_CHILD_NEW-unset}\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0\""), out},
                                     &error))
      << error.toStdString();
  const QDeadlineTimer deadline(10000);
  while (!QFile::exists(out) && !deadline.hasExpired()) QThread::msleep(10);
  QFile file(out);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().trimmed().toStdString(), "had=user's new=unset");
}
