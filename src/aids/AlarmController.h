#pragma once

#include <QObject>
#include <QTimer>

#include "aids/AlarmCountdown.h"

// Drives an AlarmCountdown with a timer that re-arms against the deadline,
// so the alarm does not drift by the time each tick arrives late. The timer
// never waits more than one step: the system's timers stand still while the
// machine sleeps, so the first tick comes within a second of a resume, and it
// rings at once when the deadline passed in the meantime. One per main window.
class AlarmController : public QObject {
  Q_OBJECT
 public:
  explicit AlarmController(const Clock* clock = nullptr, QObject* parent = nullptr);

  // Starts the countdown from the input texts; on success emits display() with
  // the first captions before returning. On refusal nothing runs and the
  // result carries the message to show.
  AlarmCountdown::StartResult start(const QString& hours, const QString& minutes, const QString& seconds);
  void cancel();
  bool isRunning() const { return m_countdown.isRunning(); }
  const AlarmCountdown& countdown() const { return m_countdown; }

  // Time until the armed timer fires; -1 when not armed.
  int armedIntervalMs() const { return m_timer.isActive() ? m_timer.interval() : -1; }

 public slots:
  // The timer's handler: runs the steps that fell due, then re-arms or reports due().
  void onTimer();

 signals:
  // New captions for the remaining hours, minutes and seconds labels.
  void display(const QString& hours, const QString& minutes, const QString& seconds);
  // The alarm is due; the countdown has stopped and the captions still show zeros.
  void due();

 private:
  void arm();

  AlarmCountdown m_countdown;
  QTimer m_timer;
};
