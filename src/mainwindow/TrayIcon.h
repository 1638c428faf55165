#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <functional>

class QSystemTrayIcon;
class QWidget;

// A main window's icon in the notification area, tip "Tovik工作室". It only
// offers the menu: a right click raises the window (press) and asks for the
// tray menu (release); left and double clicks do nothing. On an XEmbed tray
// the press and release are real mouse events; on a StatusNotifier host the
// host's one context-menu call stands for both.
class TrayIcon : public QObject {
  Q_OBJECT
 public:
  explicit TrayIcon(QWidget* window);
  ~TrayIcon() override;

  static QString tip() { return QStringLiteral("Tovik工作室"); }
  // The tip gets a line while the page sound is muted.
  void setMutedShown(bool muted);
  // The tip names the stored account whose window it is (empty: none).
  void setAccountShown(const QString& account);

  // On a StatusNotifier host, the host draws the menu itself from one we
  // export: the items of the menu `source` gives (the same actions, so each
  // acts as in ours), asked again each time the host opens it and when that
  // menu goes (its window closed), so the export never stands empty.
  // Elsewhere nothing changes.
  void exportMenu(std::function<QMenu*()> source);

  void add();
  // Safe to call more than once.
  void remove();
  bool isAdded() const;
  QSystemTrayIcon* icon() const { return m_icon; }

  // Sees every event of the application (through the session's one filter)
  // for the release of a right click on an XEmbed icon. Never consumes one.
  void applicationEvent(QObject* watched, QEvent* event);

 signals:
  void rightButtonPressed();
  void rightButtonReleased();

 private:
  QSystemTrayIcon* m_icon;
  // Without a parent (the host shows it, not a window of ours), so it is a
  // top-level widget that the end of a run may delete before this icon.
  QPointer<QMenu> m_exported;
  std::function<QMenu*()> m_source;
  QPointer<QMenu> m_exportedFrom;
  void refreshExport();
  bool m_rightPressed = false;
  void refreshTip();
  bool m_mutedShown = false;
  QString m_accountShown;
};
