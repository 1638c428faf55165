/*
 * Plays sounds through a backend that lives in a separately loaded module. The first play() finds
 * the factory with shipped_path::moduleFunction and creates the backend, which is then kept for
 * every later play. The backend's ended and failed events become the finished() and failed()
 * signals. play() checks the file, the module and the output device in that order, emitting
 * failed() and returning false at the first problem. When loading fails, m_backend stays empty, so
 * the next play() tries again.
 */
#include "platform/sound/SoundPlayer.h"

#include <QFileInfo>

#include "platform/files/ShippedPath.h"
#include "platform/sound/SoundBackend.h"

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent) {}

SoundPlayer::~SoundPlayer() = default;

SoundBackend* SoundPlayer::backend(QString* error) {
  if (m_backend) return m_backend.get();
  QString why;
  const auto create = reinterpret_cast<SoundBackendFactory>(
      shipped_path::moduleFunction("MORVANE_SOUND_MODULE", QStringLiteral(MORVANE_SOUND_MODULE_FROM_BINDIR),
                                   QStringLiteral("libmorvane_sound.so"), MORVANE_SOUND_BACKEND_FACTORY, &why));
  if (!create) {
    *error = QStringLiteral("无法载入声音模块：%1").arg(why);
    return nullptr;
  }
  SoundBackend::Events events;
  // Both lambdas capture this; the backend is owned by m_backend and dies with this object.
  events.ended = [this] { emit finished(); };
  events.failed = [this](const QString& reason) { emit failed(reason); };
  m_backend.reset(create(std::move(events)));
  return m_backend.get();
}

bool SoundPlayer::play(const QString& localPath) {
  // Stops the previous sound even when the new request then fails its checks.
  stop();
  m_lastRequested = localPath;
  const QFileInfo info(localPath);
  if (!info.isFile() || !info.isReadable()) {
    emit failed(QStringLiteral("声音文件不存在或无法读取：%1").arg(localPath));
    return false;
  }
  QString error;
  SoundBackend* sound = backend(&error);
  if (!sound) {
    emit failed(error);
    return false;
  }
  // Without a sound server the backend falls back to a silent sink and
  // "plays" to the end without an error, so ask for an output device first.
  if (!sound->hasOutputDevice()) {
    emit failed(QStringLiteral("没有可用的声音输出设备（无法连接声音服务器）。"));
    return false;
  }
  sound->play(info.absoluteFilePath());
  return true;
}

void SoundPlayer::stop() {
  // Before the first play() no backend exists, and stop() does not load the module.
  if (m_backend) m_backend->stop();
}

bool SoundPlayer::isPlaying() const { return m_backend && m_backend->isPlaying(); }
