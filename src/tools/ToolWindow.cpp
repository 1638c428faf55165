/*
 * Small helpers shared by the tool windows: keeping a window on top, restoring and raising it,
 * making coloured labels and filling a widget's background.
 */
#include "tools/ToolWindow.h"

#include "platform/CjkFont.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace tool_window {

void makeTopmost(QWidget* window) {
  // The early return matters because changing a window flag hides a visible widget.
  if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return;
  const bool wasVisible = window->isVisible();
  window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // The window is shown again only if it was visible before the flag change.
  if (wasVisible) window->show();
}

void bringForward(QWidget* window) {
  // Clears the minimised state first, so that the later raise and activate act on a restored
  // window.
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
  // With an invalid background the label stays transparent; auto-fill is needed for the Window
  // colour to be painted.
  if (background.isValid()) {
    p.setColor(QPalette::Window, background);
    l->setAutoFillBackground(true);
  }
  l->setPalette(p);
  return l;
}

void paintBackground(QWidget* widget, const QColor& color) {
  QPalette p = widget->palette();
  p.setColor(QPalette::Window, color);
  widget->setPalette(p);
  widget->setAutoFillBackground(true);
}

}  // namespace tool_window
