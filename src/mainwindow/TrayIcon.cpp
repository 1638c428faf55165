#include "mainwindow/TrayIcon.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QWidget>

#include "platform/StatusNotifierHost.h"

TrayIcon::TrayIcon(QWidget* window) : QObject(window), icon_(new QSystemTrayIcon(this)) {
  icon_->setIcon(window->windowIcon().isNull() ? QApplication::windowIcon() : window->windowIcon());
  icon_->setToolTip(tip());
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // Qt reports the right-button press as a Context activation; the
    // release is watched for below, so the menu opens on the release.
    if (reason != QSystemTrayIcon::Context) return;
    emit rightButtonPressed();
    // A StatusNotifier host (KDE, GNOME, Xfce panels) sends one ContextMenu
    // call and no mouse events, and its icon has no geometry of ours: the
    // call is the whole click, so the menu opens at once.
    if (icon_->geometry().isEmpty()) {
      QMetaObject::invokeMethod(this, &TrayIcon::rightButtonReleased, Qt::QueuedConnection);
      return;
    }
    rightPressed_ = true;
  });
}

void TrayIcon::applicationEvent(QObject* watched, QEvent* event) {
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
}

TrayIcon::~TrayIcon() {
  remove();
  delete exported_;
}

void TrayIcon::exportMenu(QMenu* menu) {
  if (!status_notifier::hostPresent()) return;
  if (!exported_) exported_ = new QMenu();
  exported_->clear();
  exported_->addActions(menu->actions());
  // The host opening the menu is the right click: the window comes up as with a press.
  connect(exported_, &QMenu::aboutToShow, this, &TrayIcon::rightButtonPressed, Qt::UniqueConnection);
  icon_->setContextMenu(exported_);
}

void TrayIcon::add() { icon_->show(); }

void TrayIcon::setMutedShown(bool muted) {
  icon_->setToolTip(muted ? tip() + QStringLiteral("\n网页声音已关闭 (Ctrl+M)") : tip());
}

void TrayIcon::remove() { icon_->hide(); }

bool TrayIcon::isAdded() const { return icon_->isVisible(); }
