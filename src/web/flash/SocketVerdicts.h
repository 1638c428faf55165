#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <future>

// The socket servers each page origin's movies were allowed to use, kept in
// one small file of the browser store, so that a movie of that origin starts
// with their proxies listed (the player reaches a socket only through a proxy
// listed at its start). A pair listed grants nothing: the relay judges every
// connection again under the host's policy. Bounded (pairs per origin,
// origins, bytes), entries expire, and the file is replaced atomically,
// owner-only. This class is its one writer. QtCore only.
//
// Changes are saved at most once every few seconds, written on a worker:
// a page that makes a movie judge many sockets costs the event loop one
// small snapshot per spell, never a file write per judgement. The file is one
// line per pair ("origin TAB host:port TAB seconds"), so a file cut short or
// partly broken keeps every line that can still be read.
class SocketVerdicts {
 public:
  static constexpr int kMaxPairsPerOrigin = 64;
  static constexpr int kMaxOrigins = 256;
  static constexpr int kKeepDays = 30;
  // What a save writes at most (the oldest origins go first), and what a load reads.
  static constexpr qsizetype kMaxFileBytes = 256 * 1024;
  static constexpr int kSaveDelayMs = 3000;

  // Empty `file`: kept in memory only (an off-the-record store).
  explicit SocketVerdicts(QString file = {});
  // Writes what is not saved yet.
  ~SocketVerdicts();
  SocketVerdicts(const SocketVerdicts&) = delete;
  SocketVerdicts& operator=(const SocketVerdicts&) = delete;

  // "host:port" pairs allowed for `origin`, oldest first, none expired.
  QStringList allowed(const QString& origin, const QDateTime& now = QDateTime::currentDateTimeUtc()) const;
  // Records an allowed pair (a new one, or one used again); saved within kSaveDelayMs.
  void remember(const QString& origin, const QString& pair, const QDateTime& now = QDateTime::currentDateTimeUtc());
  // Forgets a pair the relay refused, or every pair of `origin` when `pair` is empty.
  void forget(const QString& origin, const QString& pair = {});
  // Waits for a write under way and writes what is still unsaved, now.
  void flush();
  // Files written so far by this object (a write coalesces every change before it).
  int writes() const { return m_writes; }

  // Whether a pair is well formed: a host without blanks, slashes or commas, and a port 1-65535.
  static bool isPair(const QString& pair);

  QString file() const { return m_file; }

 private:
  void load();
  void changed();
  void saveNow(bool wait);
  // The file's text: every origin's pairs, within kMaxFileBytes (the origins used longest ago left out).
  QByteArray text() const;

  QString m_file;
  // origin -> pair -> when it was last allowed
  QHash<QString, QHash<QString, QDateTime>> m_pairs;
  QTimer m_saveTimer;
  bool m_unsaved = false;
  std::future<void> m_writing;
  int m_writes = 0;
};
