#include "aids/AlarmController.h"

AlarmController::AlarmController(const Clock* clock, QObject* parent) : QObject(parent), m_countdown(clock) {
  m_timer.setSingleShot(true);
  m_timer.setTimerType(Qt::PreciseTimer);
  connect(&m_timer, &QTimer::timeout, this, &AlarmController::onTimer);
}

AlarmCountdown::StartResult AlarmController::start(const QString& hours, const QString& minutes,
                                                    const QString& seconds) {
  auto result = m_countdown.start(hours, minutes, seconds);
  if (!result.ok) return result;
  emit display(m_countdown.hoursCaption(), m_countdown.minutesCaption(), m_countdown.secondsCaption());
  arm();
  return result;
}

void AlarmController::cancel() {
  m_timer.stop();
  m_countdown.cancel();
}

void AlarmController::arm() { m_timer.start(int(m_countdown.msUntilNextTick())); }

void AlarmController::onTimer() {
  if (!m_countdown.isRunning()) return;
  const qint64 before = m_countdown.stepsDone();
  if (m_countdown.catchUp()) {
    // Stop before anyone reacts, so a modal reminder cannot let another step in.
    m_timer.stop();
    emit due();
    return;
  }
  if (m_countdown.stepsDone() != before)
    emit display(m_countdown.hoursCaption(), m_countdown.minutesCaption(), m_countdown.secondsCaption());
  arm();
}
