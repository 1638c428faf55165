#include "widgets/OverlayLookCache.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDataStream>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QWidget>

OverlayLookCache::OverlayLookCache(QObject* parent) : QObject(parent) {}

void OverlayLookCache::watch(QWidget* control) {
  if (m_pictures.contains(control)) return;
  m_pictures.insert(control, Picture{});
  control->installEventFilter(this);
  connect(control, &QObject::destroyed, this, [this, control] { m_pictures.remove(control); });
}

qint64 OverlayLookCache::picturesLaid(const QWidget* control) const {
  const auto found = m_pictures.constFind(control);
  return found == m_pictures.cend() ? 0 : found->laid;
}

QByteArray OverlayLookCache::lookOf(const QWidget* control) {
  QByteArray look;
  QDataStream out(&look, QIODevice::WriteOnly);
  // What any control's drawing reads: size, scale, state, the window's
  // activity (the palette's colour group), hover, focus, palette, style. A
  // new font always comes with an event of the control's own.
  out << control->size() << control->devicePixelRatioF() << control->isEnabled() << control->isActiveWindow()
      << control->underMouse() << control->hasFocus() << control->palette().cacheKey() << quintptr(control->style())
      << int(control->layoutDirection());
  if (auto* box = qobject_cast<const QLineEdit*>(control)) {
    if (box->hasFocus()) return {};  // its cursor blinks
    out << box->displayText() << box->cursorPosition() << box->selectionStart() << box->selectionLength()
        << box->isReadOnly() << int(box->alignment()) << box->placeholderText() << box->hasFrame() << int(box->echoMode())
        << box->textMargins().left() << box->textMargins().top() << box->textMargins().right()
        << box->textMargins().bottom();
  } else if (auto* button = qobject_cast<const QAbstractButton*>(control)) {
    out << button->text() << button->isChecked() << button->isDown() << button->icon().cacheKey() << button->iconSize();
    if (auto* check = qobject_cast<const QCheckBox*>(control)) out << int(check->checkState());
    if (auto* push = qobject_cast<const QPushButton*>(control)) out << push->isDefault() << push->isFlat();
  } else if (auto* label = qobject_cast<const QLabel*>(control)) {
    if (label->movie()) return {};  // it moves on its own
    out << label->text() << label->pixmap().cacheKey() << int(label->alignment()) << label->wordWrap() << label->indent() << label->margin()
        << int(label->textFormat());
  } else {
    return {};
  }
  return look;
}

bool OverlayLookCache::eventFilter(QObject* watched, QEvent* event) {
  auto* control = static_cast<QWidget*>(watched);
  const auto found = m_pictures.find(control);
  if (found == m_pictures.end() || control == m_drawing) return false;
  Picture& picture = *found;
  if (event->type() != QEvent::Paint) {
    // Whatever happens to the control may change its look.
    picture.look.clear();
    return false;
  }
  const QByteArray look = lookOf(control);
  if (!look.isEmpty() && look == picture.look) {
    QPainter painter(control);
    painter.drawPixmap(0, 0, picture.pixels);
    ++picture.laid;
    return true;
  }
  picture.look.clear();
  if (!look.isEmpty() && !picture.drawQueued) {
    // After this paint: a widget is not drawn again from inside its own paint.
    picture.drawQueued = true;
    QTimer::singleShot(0, this, [this, control] { draw(control); });
  }
  return false;
}

void OverlayLookCache::draw(QWidget* control) {
  const auto found = m_pictures.find(control);
  if (found == m_pictures.end()) return;
  found->drawQueued = false;
  const QByteArray look = lookOf(control);
  if (look.isEmpty() || !control->isVisible()) return;
  const qreal scale = control->devicePixelRatioF();
  QPixmap pixels(control->size() * scale);
  pixels.setDevicePixelRatio(scale);
  pixels.fill(Qt::transparent);
  // The control alone, without a background: Qt fills a control's
  // background itself before its paint, and its child widgets paint themselves.
  m_drawing = control;
  control->render(&pixels, QPoint(), QRegion(), QWidget::RenderFlags());
  m_drawing = nullptr;
  found->pixels = pixels;
  found->look = look;
}
