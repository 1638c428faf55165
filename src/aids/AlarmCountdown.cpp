#include "aids/AlarmCountdown.h"

#include <chrono>

namespace {

bool allDigits(const QString& s) {
  for (QChar c : s)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// Value of a digits-only text, saturating above `limit` so long runs of digits cannot overflow.
qint64 valueOf(const QString& digits, qint64 limit) {
  qint64 v = 0;
  for (QChar c : digits) {
    v = v * 10 + (c.unicode() - '0');
    if (v > limit) return limit + 1;
  }
  return v;
}

}  // namespace

AlarmCountdown::AlarmCountdown(const Clock* clock) : m_clock(clock) {
  static const Clock systemTime;
  if (!m_clock) m_clock = &systemTime;
}

qint64 AlarmCountdown::now() const { return m_clock->monotonicMs(); }

AlarmCountdown::StartResult AlarmCountdown::start(const QString& hours, const QString& minutes,
                                                  const QString& seconds) {
  StartResult r;
  r.hoursText = hours.isEmpty() ? QStringLiteral("0") : hours;
  r.minutesText = minutes.isEmpty() ? QStringLiteral("0") : minutes;
  r.secondsText = seconds.isEmpty() ? QStringLiteral("0") : seconds;

  if (!allDigits(r.hoursText) || !allDigits(r.minutesText) || !allDigits(r.secondsText)) {
    r.message = QStringLiteral("定时时间只能是不带符号和小数点的整数（0-9）。");
    return r;
  }
  const qint64 h = valueOf(r.hoursText, kMaxHoursOrMinutes);
  const qint64 m = valueOf(r.minutesText, kMaxHoursOrMinutes);
  const qint64 s = valueOf(r.secondsText, kMaxSeconds);
  if (h > kMaxHoursOrMinutes || m > kMaxHoursOrMinutes) {
    r.message = QStringLiteral("小时和分钟都不能超过 %1。").arg(kMaxHoursOrMinutes);
    return r;
  }
  if (s > kMaxSeconds) {
    r.message = QStringLiteral("秒数不能超过 %1。").arg(kMaxSeconds);
    return r;
  }

  r.ok = true;
  m_hours = h;
  m_minutes = m;
  m_seconds = static_cast<qint16>(s);
  m_hoursCaption = r.hoursText;
  m_minutesCaption = r.minutesText;
  m_secondsCaption = QString::number(m_seconds);
  m_running = true;
  m_due = false;
  m_startMs = now();
  m_totalSteps = h * 3600 + m * 60 + s + 1;
  m_stepsDone = 0;
  return r;
}

void AlarmCountdown::cancel() {
  // The remaining values stay as they are; the next start replaces them.
  m_running = false;
}

bool AlarmCountdown::step() {
  if (!m_running) return false;
  ++m_stepsDone;
  if (m_seconds != 0) {
    --m_seconds;
  } else {
    m_seconds = 59;
    if (m_minutes != 0) {
      --m_minutes;
      m_minutesCaption = QString::number(m_minutes);
    } else {
      m_minutes = 59;
      if (m_hours != 0) {
        --m_hours;
        m_hoursCaption = QString::number(m_hours);
        m_minutesCaption = QString::number(m_minutes);
      } else {
        // Due: the captions keep showing the zeros of the last step.
        m_running = false;
        m_due = true;
        return true;
      }
    }
  }
  m_secondsCaption = QString::number(m_seconds);
  return false;
}

bool AlarmCountdown::catchUp(qint64 nowMs) {
  if (!m_running) return m_due;
  const qint64 elapsedSteps = (nowMs - m_startMs) / 1000;
  while (m_running && m_stepsDone < elapsedSteps) step();
  return m_due;
}

bool AlarmCountdown::catchUp() { return catchUp(now()); }

qint64 AlarmCountdown::msUntilNextTick(qint64 nowMs) const {
  const qint64 next = m_startMs + (m_stepsDone + 1) * 1000;
  return next > nowMs ? next - nowMs : 0;
}

qint64 AlarmCountdown::msUntilNextTick() const { return msUntilNextTick(now()); }
