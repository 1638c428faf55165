#include "web/GraphicsStack.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QQuickWindow>

#include "platform/process/ChildEnvironment.h"

namespace graphics_stack {

Drawing decide(QStringView setting, bool gpuPresent) {
  if (setting.compare(QLatin1String("opengl"), Qt::CaseInsensitive) == 0) return Drawing::OpenGL;
  if (setting.compare(QLatin1String("software"), Qt::CaseInsensitive) == 0) return Drawing::Software;
  return gpuPresent ? Drawing::OpenGL : Drawing::Software;
}

namespace {
// A device this user may open: one in a group the user is not in leaves the
// driver to fall back to the software rasterizer all the same.
bool usable(const QDir& folder, const QString& name) {
  const QFileInfo device(folder.filePath(name));
  return device.isReadable() && device.isWritable();
}
}  // namespace

bool gpuDevicePresent(const QString& deviceFolder) {
  const QDir dri(QDir(deviceFolder).filePath(QStringLiteral("dri")));
  for (const QString& name : dri.entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files))
    if (usable(dri, name)) return true;
  // nvidia0, nvidia1 …: the cards; nvidiactl and nvidia-modeset are not.
  const QDir dev(deviceFolder);
  for (const QString& name : dev.entryList({QStringLiteral("nvidia*")}, QDir::System | QDir::Files)) {
    bool isNumber = false;
    (void)QStringView(name).mid(6).toUInt(&isNumber);
    if (isNumber && usable(dev, name)) return true;
  }
  return false;
}

Drawing choose() {
#if defined(Q_OS_LINUX)
  // A desktop that has already barred Qt's OpenGL gets software drawing too:
  // the engine's views would otherwise find no OpenGL and stay blank.
  const bool barred = qEnvironmentVariable("QT_XCB_GL_INTEGRATION") == QLatin1String("none");
  return decide(qEnvironmentVariable("MORVANE_GRAPHICS"), gpuDevicePresent() && !barred);
#else
  // Elsewhere the system's OpenGL (or its Direct3D translation) is what Qt draws with.
  return decide(qEnvironmentVariable("MORVANE_GRAPHICS"), true);
#endif
}

void prepare(Drawing drawing) {
  if (drawing == Drawing::OpenGL) {
    // The engine draws pages in a context shared with the windows'.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return;
  }
  // The engine then hands its pages to the views as images (without this it
  // would expect OpenGL and crash).
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  // Qt's window-system plug-ins load OpenGL as soon as anything asks what it
  // can do, and the engine asks; these names, which Qt reads only from the
  // environment, keep them from loading it. Each plug-in then says once that
  // it has no OpenGL (the engine still tries one shared context): that is this.
  child_environment::setForThisProcess("QT_XCB_GL_INTEGRATION", "none");
  child_environment::setForThisProcess("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none");
}

}  // namespace graphics_stack
