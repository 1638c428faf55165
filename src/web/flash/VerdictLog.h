#pragma once

#include <QString>
#include <QStringList>

// What the Flash network did with each request and socket, one line each,
// the same for the bridge and the relay: "<verdict>[:<reason>] <what>",
// the verdict one of "policy", "content" (a load and what let it through),
// "allowed" (a socket judged), "connected", "refused", "failed", "closed".
// Only the latest kMaxLines are kept: a long session's log stays small.
class VerdictLog {
 public:
  static constexpr int kMaxLines = 1000;

  void add(const QString& verdict, const QString& reason, const QString& what);
  // The lines kept, oldest first.
  const QStringList& lines() const { return m_lines; }
  // How many lines were ever added, and those of them added after the
  // first `count` (as many as are still kept).
  qint64 count() const { return m_count; }
  QStringList since(qint64 count) const;

 private:
  QStringList m_lines;
  qint64 m_count = 0;
};
