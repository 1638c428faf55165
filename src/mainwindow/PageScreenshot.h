#pragma once

#include <QObject>
#include <QString>

class QWidget;

// Saves what a browser area shows as a PNG named by date and time in the
// user's pictures folder ("Morvane" below it). The picture is taken on the
// UI thread (a copy of the pixels); encoding and writing happen on a worker
// thread, so timers such as the play aids keep their pace.
class PageScreenshot : public QObject {
  Q_OBJECT
 public:
  // The folder the pictures go to: $XDG_PICTURES_DIR/Morvane.
  static QString folder();

  // The longest the copy of a maximized page's pixels was seen to hold the
  // UI thread here (about 10 ms for 900 x 600, with a margin for larger).
  static constexpr int kMostGrabMs = 40;

  // Starts a save of `area`; saved() or failed() follows from the event loop.
  static PageScreenshot* save(QWidget* area, QObject* parent);

 signals:
  void saved(const QString& path);
  void failed(const QString& reason);

 private:
  using QObject::QObject;
};
