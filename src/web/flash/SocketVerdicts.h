#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

// The socket servers each page origin's movies were allowed to use, kept in
// one small file of the browser store, so that a movie of that origin starts
// with their proxies listed (the player reaches a socket only through a proxy
// listed at its start). A pair listed grants nothing: the relay judges every
// connection again under the host's policy. Bounded (pairs per origin,
// origins), entries expire, and the file is replaced atomically, owner-only.
// This class is its one writer. QtCore only.
class SocketVerdicts {
 public:
  static constexpr int kMaxPairsPerOrigin = 64;
  static constexpr int kMaxOrigins = 256;
  static constexpr int kKeepDays = 30;

  // Empty `file`: kept in memory only (an off-the-record store).
  explicit SocketVerdicts(QString file = {});

  // "host:port" pairs allowed for `origin`, oldest first, none expired.
  QStringList allowed(const QString& origin, const QDateTime& now = QDateTime::currentDateTimeUtc()) const;
  // Records an allowed pair (a new one, or one used again) and saves.
  void remember(const QString& origin, const QString& pair, const QDateTime& now = QDateTime::currentDateTimeUtc());
  // Forgets a pair the relay refused, or every pair of `origin` when `pair` is empty, and saves.
  void forget(const QString& origin, const QString& pair = {});

  // Whether a pair is well formed: a host without blanks, slashes or commas, and a port 1-65535.
  static bool isPair(const QString& pair);

  QString file() const { return m_file; }

 private:
  void load();
  void save() const;

  QString m_file;
  // origin -> pair -> when it was last allowed
  QHash<QString, QHash<QString, QDateTime>> m_pairs;
};
