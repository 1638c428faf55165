/*
 * Implements SoundBackend with a QMediaPlayer that plays into a QAudioOutput. play() points the
 * output at the current default device, sets the source and starts the player. The player's status
 * and error signals are turned into at most one ended or failed event per play(). m_active
 * enforces that: play() sets it, while stop(), the destructor and each outcome clear it, so
 * signals after a stop or after the first outcome are dropped. The exported C factory is the entry
 * point the loader looks up.
 */
#include "platform/sound/MediaSoundBackend.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

MediaSoundBackend::MediaSoundBackend(Events events)
    : m_events(std::move(events)), m_player(new QMediaPlayer), m_output(new QAudioOutput) {
  m_player->setAudioOutput(m_output);
  // Both connections use m_player as their context, so they are cut when m_player is deleted.
  QObject::connect(m_player, &QMediaPlayer::mediaStatusChanged, m_player, [this] { onStatusChanged(); });
  QObject::connect(m_player, &QMediaPlayer::errorOccurred, m_player, [this] { onError(); });
}

MediaSoundBackend::~MediaSoundBackend() {
  // Cleared first, so any status or error signal the player emits while being deleted reaches no
  // event.
  m_active = false;
  delete m_player;
  delete m_output;
}

bool MediaSoundBackend::hasOutputDevice() { return !QMediaDevices::audioOutputs().isEmpty(); }

void MediaSoundBackend::play(const QString& absolutePath) {
  m_active = true;
  // The device is chosen at each play(), so a default output changed since the last sound is used.
  m_output->setDevice(QMediaDevices::defaultAudioOutput());
  m_player->setSource(QUrl::fromLocalFile(absolutePath));
  m_player->play();
}

void MediaSoundBackend::stop() {
  m_active = false;
  m_player->stop();
}

bool MediaSoundBackend::isPlaying() const {
  return m_active && m_player->playbackState() == QMediaPlayer::PlayingState;
}

void MediaSoundBackend::onStatusChanged() {
  if (!m_active) return;
  if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia) {
    m_active = false;
    m_events.ended();
  } else if (m_player->mediaStatus() == QMediaPlayer::InvalidMedia) {
    m_active = false;
    m_events.failed(QStringLiteral("无法播放声音文件：%1").arg(m_player->errorString()));
  }
}

void MediaSoundBackend::onError() {
  // Ignores signals after stop() or after an outcome, and signals that carry no error.
  if (!m_active || m_player->error() == QMediaPlayer::NoError) return;
  m_active = false;
  const QString reason = m_player->errorString();
  m_player->stop();
  m_events.failed(QStringLiteral("无法播放声音：%1").arg(reason.isEmpty() ? QStringLiteral("未知错误") : reason));
}

// extern "C" keeps the name unmangled, so it matches MORVANE_SOUND_BACKEND_FACTORY; the caller
// owns the returned backend.
extern "C" Q_DECL_EXPORT SoundBackend* morvaneCreateSoundBackend(SoundBackend::Events events) {
  return new MediaSoundBackend(std::move(events));
}
