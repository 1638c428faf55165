#include "mainwindow/TrayIcon.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QWidget>

TrayIcon::TrayIcon(QWidget* window) : QObject(window), icon_(new QSystemTrayIcon(this)) {
  icon_->setIcon(window->windowIcon().isNull() ? QApplication::windowIcon() : window->windowIcon());
  icon_->setToolTip(tip());
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // Qt reports the right-button press as a Context activation; the
    // release is watched for below, so the menu opens on the release.
    if (reason == QSystemTrayIcon::Context) {
      rightPressed_ = true;
      emit rightButtonPressed();
    }
  });
  qApp->installEventFilter(this);
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event) {
  if (rightPressed_ && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // The icon is drawn by a small widget of Qt's own; it is the one at the icon's place.
    if (mouse->button() == Qt::RightButton && widget && widget->isWindow() &&
        QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()) == icon_->geometry()) {
      rightPressed_ = false;
      emit rightButtonReleased();
    }
  }
  return false;
}

TrayIcon::~TrayIcon() { remove(); }

void TrayIcon::add() { icon_->show(); }

void TrayIcon::remove() { icon_->hide(); }

bool TrayIcon::isAdded() const { return icon_->isVisible(); }
