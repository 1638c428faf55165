#include "mainwindow/TrayIcon.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QWidget>

#include "platform/StatusNotifierHost.h"

TrayIcon::TrayIcon(QWidget* window) : QObject(window), m_icon(new QSystemTrayIcon(this)) {
  m_icon->setIcon(window->windowIcon().isNull() ? QApplication::windowIcon() : window->windowIcon());
  m_icon->setToolTip(tip());
  connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // Qt reports the right-button press as a Context activation; the
    // release is watched for below, so the menu opens on the release.
    if (reason != QSystemTrayIcon::Context) return;
    emit rightButtonPressed();
    // A StatusNotifier host (KDE, GNOME, Xfce panels) sends one ContextMenu
    // call and no mouse events, and its icon has no geometry of ours: the
    // call is the whole click, so the menu opens at once.
    if (m_icon->geometry().isEmpty()) {
      QMetaObject::invokeMethod(this, &TrayIcon::rightButtonReleased, Qt::QueuedConnection);
      return;
    }
    m_rightPressed = true;
  });
}

void TrayIcon::applicationEvent(QObject* watched, QEvent* event) {
  if (m_rightPressed && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // The icon is drawn by a small widget of Qt's own; it is the one at the icon's place.
    if (mouse->button() == Qt::RightButton && widget && widget->isWindow() &&
        QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()) == m_icon->geometry()) {
      m_rightPressed = false;
      emit rightButtonReleased();
    }
  }
}

TrayIcon::~TrayIcon() {
  remove();
  delete m_exported.data();
}

void TrayIcon::exportMenu(QMenu* menu) {
  if (!status_notifier::hostPresent()) return;
  if (!m_exported) m_exported = new QMenu();
  m_exported->clear();
  m_exported->addActions(menu->actions());
  // The host opening the menu is the right click: the window comes up as with a press.
  connect(m_exported, &QMenu::aboutToShow, this, &TrayIcon::rightButtonPressed, Qt::UniqueConnection);
  m_icon->setContextMenu(m_exported);
}

void TrayIcon::add() { m_icon->show(); }

void TrayIcon::setMutedShown(bool muted) {
  m_icon->setToolTip(muted ? tip() + QStringLiteral("\n网页声音已关闭 (Ctrl+M)") : tip());
}

void TrayIcon::remove() { m_icon->hide(); }

bool TrayIcon::isAdded() const { return m_icon->isVisible(); }
