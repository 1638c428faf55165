/*
 * Keeps the latest lines of a verdict log and a count of every line added, so a caller can fetch
 * only what came after a count it saw before.
 */
#include "web/flash/VerdictLog.h"

#include <algorithm>

void VerdictLog::add(const QString& verdict, const QString& reason, const QString& what) {
  if (m_lines.size() >= kMaxLines) m_lines.removeFirst();
  m_lines << (reason.isEmpty() ? verdict : verdict + QLatin1Char(':') + reason) + QLatin1Char(' ') + what;
  ++m_count;
}

QStringList VerdictLog::since(qint64 count) const {
  // With m_count 1200 and count 1150, the last 50 lines come back; with count 100, 1100 were added
  // but only the 1000 kept are returned.
  const qint64 added = std::max<qint64>(0, m_count - count);
  return m_lines.mid(std::max<qsizetype>(0, m_lines.size() - static_cast<qsizetype>(std::min<qint64>(added, m_lines.size()))));
}
