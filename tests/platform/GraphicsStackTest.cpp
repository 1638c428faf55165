#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/GraphicsStack.h"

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
