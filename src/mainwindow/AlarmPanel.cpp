#include "mainwindow/AlarmPanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <utility>

#include "aids/AlarmController.h"
#include "core/MorvanePaths.h"
#include "formats/WinPath.h"
#include "platform/desktop/DesktopNotifier.h"
#include "platform/desktop/MessageBox.h"
#include "platform/sound/SoundPlayer.h"

namespace {
const QString kStart = QStringLiteral("开始定时");
const QString kCancel = QStringLiteral("取消定时");
const QString kDue = QStringLiteral("Tovik提醒您：定时提醒到时！");
}  // namespace

AlarmPanel::AlarmPanel(const Controls& controls, QWidget* window, Clock& clock, std::function<QSystemTrayIcon*()> trayIcon)
    : QObject(window), m_controls(controls), m_window(window), m_trayIcon(std::move(trayIcon)) {
  auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
  for (QLineEdit* box : m_controls.inputs) box->setValidator(digits);
  m_controller = new AlarmController(&clock, this);
  connect(m_controller, &AlarmController::display, this, [this](const QString& h, const QString& m, const QString& s) {
    m_controls.remaining[0]->setText(h);
    m_controls.remaining[1]->setText(m);
    m_controls.remaining[2]->setText(s);
  });
  connect(m_controller, &AlarmController::due, this, &AlarmPanel::due);
  m_sound = new SoundPlayer(this);
  connect(m_sound, &SoundPlayer::failed, this, [this](const QString& reason) {
    if (m_reminding) {
      m_soundFailure = reason;
      return;
    }
    tellSoundFailure(reason);
  });
}

void AlarmPanel::startOrCancel() {
  if (m_controls.button->text() != kStart) {
    m_controller->cancel();
    showInputs();
    return;
  }
  auto& [hours, minutes, seconds] = m_controls.inputs;
  const AlarmCountdown::StartResult result = m_controller->start(hours->text(), minutes->text(), seconds->text());
  if (!result.ok) {
    msgbox::show(result.message, m_window);
    return;
  }
  hours->setText(result.hoursText);
  minutes->setText(result.minutesText);
  seconds->setText(result.secondsText);
  for (QLabel* l : m_controls.remaining) l->show();
  for (QLineEdit* t : m_controls.inputs) t->hide();
  m_controls.button->setText(kCancel);
}

void AlarmPanel::showInputs() {
  for (QLabel* l : m_controls.remaining) l->hide();
  for (QLineEdit* t : m_controls.inputs) {
    t->show();
    t->clear();
  }
  m_controls.button->setText(kStart);
}

void AlarmPanel::setShown(bool shown) {
  for (QLabel* l : m_controls.captions) l->setVisible(shown);
  for (QLineEdit* t : m_controls.inputs) t->setVisible(shown);
  m_controls.button->setVisible(shown);
}

void AlarmPanel::due() {
  // The reminder comes first, also where the window is hidden or minimized
  // (the desktop says it); a sound that cannot play is told after it, never before.
  desktop_notifier::notify(QStringLiteral("Morvane"), kDue, m_trayIcon());
  m_reminding = true;
  m_sound->play(WinPath::toLocal(paths::alarmSoundFile()));
  msgbox::show(kDue, m_window);
  m_reminding = false;
  showInputs();
  if (!m_soundFailure.isEmpty()) tellSoundFailure(std::exchange(m_soundFailure, QString()));
}

void AlarmPanel::tellSoundFailure(const QString& reason) {
  msgbox::show(QStringLiteral("无法播放提醒声音：%1").arg(reason), m_window);
}
