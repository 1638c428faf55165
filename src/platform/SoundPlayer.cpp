#include "platform/SoundPlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent) {}

void SoundPlayer::ensurePlayer() {
  // Made on first use: the media backend takes a while to start and most
  // runs never sound the alarm.
  if (m_player) return;
  m_player = new QMediaPlayer(this);
  m_output = new QAudioOutput(this);
  m_player->setAudioOutput(m_output);
  connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &SoundPlayer::onStatusChanged);
  connect(m_player, &QMediaPlayer::errorOccurred, this, &SoundPlayer::onError);
}

SoundPlayer::~SoundPlayer() = default;

bool SoundPlayer::play(const QString& localPath) {
  stop();
  m_lastRequested = localPath;
  const QFileInfo info(localPath);
  if (!info.isFile() || !info.isReadable()) {
    emit failed(QStringLiteral("声音文件不存在或无法读取：%1").arg(localPath));
    return false;
  }
  // Without a sound server the backend falls back to a silent sink and
  // "plays" to the end without an error, so ask for an output device first.
  if (QMediaDevices::audioOutputs().isEmpty()) {
    emit failed(QStringLiteral("没有可用的声音输出设备（无法连接声音服务器）。"));
    return false;
  }
  ensurePlayer();
  m_active = true;
  m_output->setDevice(QMediaDevices::defaultAudioOutput());
  m_player->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
  m_player->play();
  return true;
}

void SoundPlayer::stop() {
  m_active = false;
  if (m_player) m_player->stop();
}

bool SoundPlayer::isPlaying() const {
  return m_active && m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}

void SoundPlayer::onStatusChanged() {
  if (!m_active) return;
  if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia) {
    m_active = false;
    emit finished();
  } else if (m_player->mediaStatus() == QMediaPlayer::InvalidMedia) {
    m_active = false;
    emit failed(QStringLiteral("无法播放声音文件：%1").arg(m_player->errorString()));
  }
}

void SoundPlayer::onError() {
  if (!m_active || m_player->error() == QMediaPlayer::NoError) return;
  m_active = false;
  const QString reason = m_player->errorString();
  m_player->stop();
  emit failed(QStringLiteral("无法播放声音：%1").arg(reason.isEmpty() ? QStringLiteral("未知错误") : reason));
}
