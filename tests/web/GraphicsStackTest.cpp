#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "web/GraphicsStack.h"

#include "support/OwnNamespaces.h"

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using graphics_stack::Drawing;

TEST(GraphicsStack, TheSettingDecidesAndWithoutItAGpu) {
  struct Case {
    const char* setting;
    bool gpu;
    Drawing expected;
  };
  const Case cases[] = {
      {"", true, Drawing::OpenGL},          {"", false, Drawing::Software},
      {"opengl", false, Drawing::OpenGL},   {"OpenGL", false, Drawing::OpenGL},
      {"software", true, Drawing::Software}, {"SOFTWARE", true, Drawing::Software},
      {"vulkan", false, Drawing::Software},  {"vulkan", true, Drawing::OpenGL},  // not a choice: the machine decides
  };
  for (const Case& c : cases)
    EXPECT_EQ(graphics_stack::decide(QString::fromLatin1(c.setting), c.gpu), c.expected)
        << "setting '" << c.setting << "', gpu " << c.gpu;
}

// The devices a machine shows, as empty files in a folder standing for /dev.
TEST(GraphicsStack, OnlyARenderNodeOrAnNvidiaCardCountsAsAGpu) {
  struct Case {
    QStringList devices;
    bool expected;
  };
  const Case cases[] = {
      {{}, false},
      {{"dri/card0"}, false},  // the firmware frame buffer: display only
      {{"dri/card0", "dri/renderD128"}, true},
      {{"dri/renderD129"}, true},
      {{"nvidiactl", "nvidia-modeset", "nvidia-uvm"}, false},
      {{"nvidiactl", "nvidia0"}, true},
      {{"fb0", "tty0", "null"}, false},
  };
  for (const Case& c : cases) {
    QTemporaryDir dev;
    ASSERT_TRUE(dev.isValid());
    for (const QString& name : c.devices) {
      ASSERT_TRUE(QDir(dev.path()).mkpath(QFileInfo(dev.filePath(name)).path()));
      QFile file(dev.filePath(name));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    }
    EXPECT_EQ(graphics_stack::gpuDevicePresent(dev.path()), c.expected) << c.devices.join(' ').toStdString();
  }
}

// Asked as an ordinary user: root may open any node, so as root the probe
// runs in a child that has become "nobody".
bool gpuSeenByOrdinaryUser(const QString& devFolder) {
  if (::geteuid() != 0) return graphics_stack::gpuDevicePresent(devFolder);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(graphics_stack::gpuDevicePresent(devFolder) ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "could not become an ordinary user";
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

// A render node of a group the user is not in: the driver could not open it either.
TEST(GraphicsStack, ARenderNodeTheUserMayNotOpenIsNoGpu) {
  QTemporaryDir dev;
  ASSERT_TRUE(QDir(dev.path()).mkpath(QStringLiteral("dri")));
  const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                        QFileDevice::ExeOther;
  ASSERT_TRUE(QFile::setPermissions(dev.path(), everyone));
  ASSERT_TRUE(QFile::setPermissions(dev.filePath(QStringLiteral("dri")), everyone));
  QFile node(dev.filePath(QStringLiteral("dri/renderD128")));
  ASSERT_TRUE(node.open(QIODevice::WriteOnly));
  node.close();
  const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadOther;
  ASSERT_TRUE(node.setPermissions(readOnly));
  EXPECT_FALSE(gpuSeenByOrdinaryUser(dev.path()));
  ASSERT_TRUE(node.setPermissions(readOnly | QFileDevice::WriteOwner | QFileDevice::WriteOther));
  EXPECT_TRUE(gpuSeenByOrdinaryUser(dev.path()));
}

// A desktop that has barred Qt's OpenGL (QT_XCB_GL_INTEGRATION=none) gets
// software drawing even on a machine with a GPU. Asked in a child of its own
// namespaces, with a folder holding a render node mounted over /dev.
TEST(GraphicsStack, ADesktopThatBarredOpenGlGetsSoftwareEvenWithAGpu) {
  QTemporaryDir dev;
  ASSERT_TRUE(dev.isValid());
  ASSERT_TRUE(QDir(dev.path()).mkpath(QStringLiteral("dri")));
  QFile node(dev.filePath(QStringLiteral("dri/renderD128")));
  ASSERT_TRUE(node.open(QIODevice::WriteOnly));
  node.close();
  const struct {
    const char* setting;      // MORVANE_GRAPHICS (null: unset)
    const char* integration;  // QT_XCB_GL_INTEGRATION (null: unset)
    Drawing expected;
  } cases[] = {
      {nullptr, nullptr, Drawing::OpenGL},  // the GPU decides
      {nullptr, "none", Drawing::Software},
      {nullptr, "xcb_egl", Drawing::OpenGL},  // another integration is no bar
      {"", "none", Drawing::Software},
      {"opengl", "none", Drawing::OpenGL},  // the user's setting still wins
      {"software", nullptr, Drawing::Software},
  };
  const QByteArray folder = dev.path().toLocal8Bit();
  for (const auto& c : cases) {
    std::string why;
    const int got = own_namespaces::run(
        [&] {
          if (::mount(folder.constData(), "/dev", nullptr, MS_BIND, nullptr) != 0) return 3;
          if (!graphics_stack::gpuDevicePresent()) return 4;  // the fake /dev is not in place
          if (c.setting) qputenv("MORVANE_GRAPHICS", c.setting); else qunsetenv("MORVANE_GRAPHICS");
          if (c.integration) qputenv("QT_XCB_GL_INTEGRATION", c.integration); else qunsetenv("QT_XCB_GL_INTEGRATION");
          return graphics_stack::choose() == Drawing::OpenGL ? 1 : 0;
        },
        &why);
    if (got < 0) GTEST_SKIP() << "no namespaces of its own: " << why;
    ASSERT_TRUE(got == 0 || got == 1) << "the child failed with " << got;
    EXPECT_EQ(got == 1 ? Drawing::OpenGL : Drawing::Software, c.expected)
        << "MORVANE_GRAPHICS " << (c.setting ? c.setting : "unset") << ", QT_XCB_GL_INTEGRATION "
        << (c.integration ? c.integration : "unset");
  }
}
