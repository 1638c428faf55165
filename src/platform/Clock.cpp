#include "platform/Clock.h"

#include <chrono>

qint64 Clock::monotonicMs() const {
  if (m_fixedMonotonic) return m_monotonicMs;
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

QDateTime Clock::localNow() const { return m_fixedLocal ? m_localNow : QDateTime::currentDateTime(); }

void Clock::setMonotonicMs(qint64 ms) {
  m_fixedMonotonic = true;
  m_monotonicMs = ms;
}

void Clock::setLocalNow(const QDateTime& now) {
  m_fixedLocal = true;
  m_localNow = now;
}

void Clock::advance(qint64 ms) {
  if (m_fixedMonotonic) m_monotonicMs += ms;
  if (m_fixedLocal) m_localNow = m_localNow.addMSecs(ms);
}

void Clock::useSystemTime() {
  m_fixedMonotonic = m_fixedLocal = false;
  m_localNow = QDateTime();
}
