#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPixmap>

class QWidget;

// Controls that lie over a page are painted again with every frame the page
// draws beneath them, though their own look has not changed. Each watched
// control is drawn once into a transparent picture; while its look stays the
// same (its state, text, font, palette, size, hover and focus), a repaint lays
// that picture over the page instead of running the control's paint code.
// A control with anything of its own going on (an event, a style's animation,
// a focused text box's blinking cursor) paints as usual until it settles.
class OverlayLookCache : public QObject {
 public:
  explicit OverlayLookCache(QObject* parent = nullptr);

  // Buttons, check boxes, text boxes and labels; other widgets paint as usual.
  void watch(QWidget* control);

  // The state a control's drawing reads, or empty while it must paint as usual.
  static QByteArray lookOf(const QWidget* control);

  // How many of the control's repaints were answered with its picture.
  qint64 picturesLaid(const QWidget* control) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Picture {
    QPixmap pixels;
    QByteArray look;  // empty: no valid picture
    bool drawQueued = false;
    qint64 laid = 0;
  };
  void draw(QWidget* control);

  QHash<const QWidget*, Picture> m_pictures;
  const QWidget* m_drawing = nullptr;  // the control being drawn into its picture
};
