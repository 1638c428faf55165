#pragma once

#include <QObject>

class QSystemTrayIcon;
class QWidget;

// A main window's icon in the notification area, tip "Tovik工作室". It only
// offers the menu: a right click raises the window (press) and asks for the
// tray menu (release); left and double clicks do nothing.
class TrayIcon : public QObject {
  Q_OBJECT
 public:
  explicit TrayIcon(QWidget* window);
  ~TrayIcon() override;

  static QString tip() { return QStringLiteral("Tovik工作室"); }

  void add();
  // Safe to call more than once.
  void remove();
  bool isAdded() const;
  QSystemTrayIcon* icon() const { return icon_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  void rightButtonPressed();
  void rightButtonReleased();

 private:
  QSystemTrayIcon* icon_;
  bool rightPressed_ = false;
};
