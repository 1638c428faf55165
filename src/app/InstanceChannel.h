#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

// The local channel through which a later launch of the program hands its
// request to the copy already running for the same user and browser store.
// The first copy holds a lock beside the channel for its whole run, so a
// channel file whose lock is free is stale (its program was killed) and is
// removed; a copy that finds the lock held but no one answering is one still
// starting, and it waits for it.
class InstanceChannel final : public QObject {
  Q_OBJECT
 public:
  enum class Outcome {
    First,        // this copy now serves the channel
    Passed,       // the running copy took the request: this one ends
    Unreachable,  // no channel here (no private folder, or no answer in time): run alone
    Refused,      // the running copy refused the request: refusal() says why, and this one ends
  };

  // `address` as given by address() below.
  explicit InstanceChannel(QString address);
  ~InstanceChannel() override;

  // Passes `line` to the running copy, or becomes the one that serves the
  // channel; waits at most `waitMs` for a copy that is still starting.
  Outcome claim(const QByteArray& line, int waitMs);
  // The running copy's reason after Outcome::Refused.
  QString refusal() const { return m_refusal; }
  // What the serving copy refuses (a reason) instead of emitting received();
  // without one every line is taken.
  void setLineCheck(std::function<QString(const QByteArray&)> check) { m_check = std::move(check); }

  // The channel of one user (`userId`) and one browser store: a socket in
  // `privateFolder`, which only that user can use.
  static QString address(const QString& privateFolder, const QString& userId, const QString& storageFolder);
  // `folder` when it exists, belongs to this user and lets no one else in; else empty.
  static QString privateFolder(const QString& folder);
  // The user's runtime folder when it is private, else the store's own
  // folder when it is (the browser profile makes it so; this never writes it).
  static QString defaultAddress(const QString& storageFolder);

 signals:
  // A later launch's line; answered once the slots return.
  void received(const QByteArray& line);

 private:
  enum class Handed { Taken, Refused, NoAnswer };
  Handed pass(const QByteArray& line, int waitMs);
  void serveConnection();

  QString m_address;
  std::unique_ptr<QLockFile> m_lock;
  QLocalServer* m_server = nullptr;
  std::function<QString(const QByteArray&)> m_check;
  QString m_refusal;
};
