#include "mainwindow/PageScreenshot.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>

#include "platform/files/XdgUserDirs.h"
#include "platform/process/ThreadPriority.h"

QString PageScreenshot::folder() {
  return xdg_user_dirs::picturesFolder() + QStringLiteral("/Morvane");
}

PageScreenshot* PageScreenshot::save(QWidget* area, QObject* parent) {
  auto* job = new PageScreenshot(parent);
  // Device pixels: the grab carries the screen's scale.
  const QImage image = area->grab().toImage();
  const QString dir = folder();
  const QString name = QStringLiteral("Morvane-%1.png").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
  QPointer<PageScreenshot> guard(job);
  // A pool of its own: its one thread runs at a low priority, which must not
  // spread to Qt's shared pool.
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool(qApp);
    p->setMaxThreadCount(1);
    return p;
  }();
  pool->start([image, dir, name, guard] {
    thread_priority::lowerCurrentThread();
    QString error;
    const QString path = dir + QLatin1Char('/') + name;
    if (!QDir().mkpath(dir)) {
      error = QStringLiteral("无法创建文件夹 %1").arg(dir);
    } else {
      QImageWriter writer(path, "png");
      writer.setQuality(90);  // light compression: quick to write, still lossless
      if (!writer.write(image)) error = path + QStringLiteral("：") + writer.errorString();
    }
    QMetaObject::invokeMethod(qApp, [guard, path, error] {  // back on the UI thread
      if (!guard) return;
      if (error.isEmpty()) emit guard->saved(path);
      else emit guard->failed(error);
      guard->deleteLater();
    }, Qt::QueuedConnection);
  });
  return job;
}
