#pragma once

#include <QObject>
#include <QString>

class QAudioOutput;
class QMediaPlayer;

// Plays a sound file through the desktop's audio (Qt Multimedia). play()
// returns at once; the sound ends with finished(), or failed() says why it
// could not be played (missing file, no sound server, undecodable file).
class SoundPlayer : public QObject {
  Q_OBJECT
 public:
  explicit SoundPlayer(QObject* parent = nullptr);
  ~SoundPlayer() override;

  // Starts playing `localPath` from its beginning, replacing a sound still
  // playing. A file that is missing or unreadable, or no audio output device
  // (no sound server), is reported through failed() before play() returns
  // (and play() returns false); errors of the audio backend (an undecodable
  // file) arrive later, from the event loop.
  bool play(const QString& localPath);
  void stop();
  bool isPlaying() const;
  // The file the last play() was asked for, whether or not it could play.
  QString lastRequested() const { return m_lastRequested; }

 signals:
  void failed(const QString& reason);
  void finished();

 private:
  void ensurePlayer();
  QString m_lastRequested;
  void onStatusChanged();
  void onError();

  QMediaPlayer* m_player = nullptr;
  QAudioOutput* m_output = nullptr;
  bool m_active = false;  // one outcome (finished or failed) per play()
};
