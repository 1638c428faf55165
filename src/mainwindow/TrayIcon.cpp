#include "mainwindow/TrayIcon.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include "platform/desktop/StatusNotifierHost.h"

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

void TrayIcon::exportMenu(std::function<QMenu*()> source) {
  if (!status_notifier::hostPresent()) return;
  m_source = std::move(source);
  if (!m_exported) {
    m_exported = new QMenu();
    // The host opening the menu is the right click: the items as they are
    // now, and the window comes up as with a press.
    connect(m_exported, &QMenu::aboutToShow, this, [this] {
      refreshExport();
      emit rightButtonPressed();
    });
  }
  refreshExport();
  m_icon->setContextMenu(m_exported);
}

void TrayIcon::refreshExport() {
  QMenu* from = m_source ? m_source() : nullptr;
  if (!m_exported || !from) return;
  if (from != m_exportedFrom) {
    if (m_exportedFrom) disconnect(m_exportedFrom, &QObject::destroyed, this, nullptr);
    m_exportedFrom = from;
    // Its window went: the items come from whichever window is the default next.
    connect(from, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, &TrayIcon::refreshExport); });
  }
  // Unchanged items are left alone: a host rebuilds a menu it is showing
  // when the exported one changes.
  if (m_exported->actions() == from->actions()) return;
  m_exported->clear();
  m_exported->addActions(from->actions());
}

void TrayIcon::add() { m_icon->show(); }

void TrayIcon::setMutedShown(bool muted) {
  m_mutedShown = muted;
  refreshTip();
}

void TrayIcon::setAccountShown(const QString& account) {
  m_accountShown = account;
  refreshTip();
}

void TrayIcon::refreshTip() {
  QString text = tip();
  if (!m_accountShown.isEmpty()) text += QLatin1Char('\n') + m_accountShown;
  if (m_mutedShown) text += QStringLiteral("\n网页声音已关闭 (Ctrl+M)");
  m_icon->setToolTip(text);
}

void TrayIcon::remove() { m_icon->hide(); }

bool TrayIcon::isAdded() const { return m_icon->isVisible(); }
