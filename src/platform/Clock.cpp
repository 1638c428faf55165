/*
 * Each reading comes from a fixed test value, else a test source (count only), else the system;
 * setters switch the mode, and advance moves only fixed readings.
 */
#include "platform/Clock.h"

#include "platform/ElapsedClock.h"

qint64 Clock::monotonicMs() const {
  if (m_fixedMonotonic) return m_monotonicMs;
  if (m_elapsedSource) return m_elapsedSource();
  return qint64(elapsed_clock::nowMs());
}

QDateTime Clock::localNow() const { return m_fixedLocal ? m_localNow : QDateTime::currentDateTime(); }

void Clock::setMonotonicMs(qint64 ms) {
  m_fixedMonotonic = true;
  m_monotonicMs = ms;
}

void Clock::setElapsedSource(ElapsedSource source) {
  // Clearing the fixed flag hands the count to the source; setMonotonicMs takes it back by setting
  // the flag again.
  m_fixedMonotonic = false;
  m_elapsedSource = std::move(source);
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
  m_elapsedSource = nullptr;
  m_localNow = QDateTime();
}
