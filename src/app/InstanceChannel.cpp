#include "app/InstanceChannel.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include "app/LaunchRequest.h"
#include "platform/process/CurrentUser.h"

namespace {

constexpr char kAnswer[] = "ok\n";
constexpr char kRefused[] = "refused ";  // then the reason, one line

}  // namespace

InstanceChannel::InstanceChannel(QString address) : m_address(std::move(address)) {}

InstanceChannel::~InstanceChannel() {
  if (m_server) m_server->close();  // removes the socket file
}

QString InstanceChannel::address(const QString& privateFolder, const QString& userId, const QString& storageFolder) {
  // Short, so the socket's path fits the system's limit, and different for
  // each user and store, so two stores of one user never meet.
  const QByteArray key = userId.toUtf8() + '\0' + QDir::cleanPath(storageFolder).toUtf8();
  const QString name = QStringLiteral("morvane-") +
                       QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
  return QDir(privateFolder).filePath(name);
}

QString InstanceChannel::privateFolder(const QString& folder) {
  if (folder.isEmpty()) return {};
  const QFileInfo info(folder);
  if (!info.isDir() || info.isSymLink()) return {};
  if (!current_user::owns(info)) return {};
#ifdef Q_OS_UNIX
  const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  if (info.permissions() & others) return {};
#endif
  return info.absoluteFilePath();
}

QString InstanceChannel::defaultAddress(const QString& storageFolder) {
  QString folder = privateFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"));
  if (folder.isEmpty()) folder = privateFolder(storageFolder);
  if (folder.isEmpty()) return {};
  return address(folder, current_user::id(), storageFolder);
}

InstanceChannel::Outcome InstanceChannel::claim(const QByteArray& line, int waitMs) {
  if (m_address.isEmpty()) return Outcome::Unreachable;
  const QDeadlineTimer deadline(waitMs);
  m_lock = std::make_unique<QLockFile>(m_address + QStringLiteral(".lock"));
  m_lock->setStaleLockTime(0);  // stale only when its process is gone
  for (;;) {
    const int left = int(qMax<qint64>(deadline.remainingTime(), 1));
    const Handed handed = pass(line, left);
    if (handed != Handed::NoAnswer) {
      m_lock.reset();
      return handed == Handed::Taken ? Outcome::Passed : Outcome::Refused;
    }
    if (m_lock->tryLock(0)) {
      // The lock is ours, so no one serves the channel: a file left there
      // belongs to a killed copy.
      QLocalServer::removeServer(m_address);
      m_server = new QLocalServer(this);
      m_server->setSocketOptions(QLocalServer::UserAccessOption);
      if (!m_server->listen(m_address)) {
        delete m_server;
        m_server = nullptr;
        m_lock.reset();
        return Outcome::Unreachable;
      }
      connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::serveConnection);
      return Outcome::First;
    }
    // Held: the first copy is between taking the lock and listening, or hung.
    if (m_lock->error() != QLockFile::LockFailedError || deadline.hasExpired()) {
      m_lock.reset();
      return Outcome::Unreachable;
    }
    QThread::msleep(50);
  }
}

InstanceChannel::Handed InstanceChannel::pass(const QByteArray& line, int waitMs) {
  QLocalSocket socket;
  socket.connectToServer(m_address);
  if (!socket.waitForConnected(qMin(waitMs, 2000))) return Handed::NoAnswer;
  socket.write(line);
  if (!socket.waitForBytesWritten(waitMs)) return Handed::NoAnswer;
  // The running copy answers once the window is open; it may be starting still.
  QByteArray answer;
  const QDeadlineTimer deadline(waitMs);
  while (!answer.contains('\n')) {
    if (answer.size() > LaunchRequest::kMaxBytes) return Handed::NoAnswer;
    if (!socket.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1)))) return Handed::NoAnswer;
    answer += socket.readAll();
  }
  if (answer == kAnswer) return Handed::Taken;
  if (answer.startsWith(kRefused)) {
    m_refusal = QString::fromUtf8(answer.mid(qsizetype(sizeof kRefused) - 1)).trimmed();
    return Handed::Refused;
  }
  return Handed::NoAnswer;
}

void InstanceChannel::serveConnection() {
  while (QLocalSocket* socket = m_server->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > LaunchRequest::kMaxBytes) socket->abort();
        return;
      }
      const QByteArray line = socket->readLine(LaunchRequest::kMaxBytes);
      const QString refusal = m_check ? m_check(line) : QString();
      if (!refusal.isEmpty()) {
        socket->write(kRefused + refusal.simplified().toUtf8() + '\n');
      } else {
        emit received(line);
        socket->write(kAnswer);
      }
      socket->flush();
      socket->disconnectFromServer();
    });
  }
}
