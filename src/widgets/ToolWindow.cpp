#include "widgets/ToolWindow.h"

#include <QLabel>
#include <QMenuBar>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/desktop/CjkFont.h"

namespace tool_window {

void makeTopmost(QWidget* window) {
  if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return;
  const bool wasVisible = window->isVisible();
  window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  if (wasVisible) window->show();
}

void bringForward(QWidget* window) {
  window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  window->show();
  window->raise();
  window->activateWindow();
}

QLabel* label(QWidget* parent, const QString& text, const QRect& geometry, const QFont& font,
              const QColor& foreground, const QColor& background) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(geometry);
  l->setFont(font);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, foreground);
  if (background.isValid()) {
    p.setColor(QPalette::Window, background);
    l->setAutoFillBackground(true);
  }
  l->setPalette(p);
  return l;
}

void stackMenuAndClient(QWidget* window, QMenuBar* menu, QWidget* client) {
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(menu);
  layout->addWidget(client);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void paintBackground(QWidget* widget, const QColor& color) {
  QPalette p = widget->palette();
  p.setColor(QPalette::Window, color);
  widget->setPalette(p);
  widget->setAutoFillBackground(true);
}

}  // namespace tool_window
