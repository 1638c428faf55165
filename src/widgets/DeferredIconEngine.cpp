/*
 * Wraps a factory that makes a QIcon and calls it at most once per engine, on the first paint,
 * pixmap or size query. Each of these is then forwarded to the icon it made.
 */
#include "widgets/DeferredIconEngine.h"

#include <QPainter>

DeferredIconEngine::DeferredIconEngine(std::function<QIcon()> make) : m_make(std::move(make)) {}

const QIcon& DeferredIconEngine::icon() {
  if (!m_made) {
    // The flag is set before the factory runs, so an icon that comes back empty still counts as
    // made and is not asked for again.
    m_made = true;
    m_icon = m_make();
  }
  return m_icon;
}

void DeferredIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) {
  icon().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QPixmap DeferredIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
  return icon().pixmap(size, mode, state);
}

QPixmap DeferredIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) {
  // The scale goes to QIcon::pixmap as its device pixel ratio.
  return icon().pixmap(size, scale, mode, state);
}

QSize DeferredIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) {
  return icon().actualSize(size, mode, state);
}

QList<QSize> DeferredIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state) {
  return icon().availableSizes(mode, state);
}

QIconEngine* DeferredIconEngine::clone() const {
  // A clone shares the factory and takes the icon only if it is made already, so a copy taken
  // before the first draw makes its own icon later.
  auto* copy = new DeferredIconEngine(m_make);
  copy->m_icon = m_icon;
  copy->m_made = m_made;
  return copy;
}

QString DeferredIconEngine::key() const { return QStringLiteral("DeferredIconEngine"); }
