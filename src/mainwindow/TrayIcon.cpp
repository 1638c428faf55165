#include "mainwindow/TrayIcon.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QWidget>

TrayIcon::TrayIcon(QWidget* window) : QObject(window), icon_(new QSystemTrayIcon(this)) {
  icon_->setIcon(window->windowIcon().isNull() ? QApplication::windowIcon() : window->windowIcon());
  icon_->setToolTip(tip());
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // The tray host reports a right click as one Context activation.
    if (reason == QSystemTrayIcon::Context) {
      emit rightButtonPressed();
      emit rightButtonReleased();
    }
  });
}

TrayIcon::~TrayIcon() { remove(); }

void TrayIcon::add() { icon_->show(); }

void TrayIcon::remove() { icon_->hide(); }

bool TrayIcon::isAdded() const { return icon_->isVisible(); }
