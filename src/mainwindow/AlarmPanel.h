#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <functional>

class AlarmController;
class Clock;
class QLabel;
class QLineEdit;
class QPushButton;
class QSystemTrayIcon;
class QWidget;
class SoundPlayer;

// The alarm in a main window: its row of controls (the three time boxes,
// their captions, the countdown labels and the start/cancel button), the
// countdown that drives them, and the sound, desktop notice and message
// when it is due.
class AlarmPanel : public QObject {
  Q_OBJECT
 public:
  struct Controls {
    std::array<QLineEdit*, 3> inputs;     // hours, minutes, seconds (Text01 to Text03)
    std::array<QLabel*, 3> remaining;     // the countdown (Label02 to Label04)
    std::array<QLabel*, 3> captions;      // "小时：", "分：", "秒：" (Label1)
    QPushButton* button;                  // Command01
  };
  // `window` parents the messages; `trayIcon` gives the icon the notice
  // names, or null. Counts on `clock`, which must outlive the panel.
  AlarmPanel(const Controls& controls, QWidget* window, Clock& clock, std::function<QSystemTrayIcon*()> trayIcon);

  // The button: starts the countdown from the boxes, or cancels it.
  void startOrCancel();
  // The settings dialog's switch: shows or hides the boxes, captions and button.
  void setShown(bool shown);

  const SoundPlayer* sound() const { return m_sound; }

 private:
  void due();
  void showInputs();
  void tellSoundFailure(const QString& reason);

  Controls m_controls;
  QWidget* m_window;
  std::function<QSystemTrayIcon*()> m_trayIcon;
  AlarmController* m_controller;
  SoundPlayer* m_sound;
  // While the reminder is up, a sound that cannot play waits to be told after it.
  bool m_reminding = false;
  QString m_soundFailure;
};
