#pragma once

#include <QIcon>
#include <QIconEngine>
#include <functional>

// An icon made the first time it is drawn or measured, for icons a window
// asks for at once but rarely shows.
class DeferredIconEngine final : public QIconEngine {
 public:
  explicit DeferredIconEngine(std::function<QIcon()> make);

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
  QIconEngine* clone() const override;
  QString key() const override;
  bool isMade() const { return m_made; }

 private:
  const QIcon& icon();

  std::function<QIcon()> m_make;
  QIcon m_icon;
  bool m_made = false;
};
