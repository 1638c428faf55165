#pragma once

#include <QObject>
#include <QString>
#include <memory>

class SoundBackend;

// Plays a sound file through the desktop's audio. play() returns at once; the
// sound ends with finished(), or failed() says why it could not be played
// (missing file, no sound module, no sound server, undecodable file).
//
// The audio library is a module (libmorvane_sound.so) loaded at the first
// play(), found beside the executable in a build tree, in the library folder
// of an installed copy, or where MORVANE_SOUND_MODULE names it.
class SoundPlayer : public QObject {
  Q_OBJECT
 public:
  explicit SoundPlayer(QObject* parent = nullptr);
  ~SoundPlayer() override;

  // Starts playing `localPath` from its beginning, replacing a sound still
  // playing. A file that is missing or unreadable, a module that cannot be
  // loaded, or no audio output device (no sound server), is reported through
  // failed() before play() returns (and play() returns false); errors of the
  // audio backend (an undecodable file) arrive later, from the event loop.
  bool play(const QString& localPath);
  void stop();
  bool isPlaying() const;
  // The file the last play() was asked for, whether or not it could play.
  QString lastRequested() const { return m_lastRequested; }

 signals:
  void failed(const QString& reason);
  void finished();

 private:
  // The backend, loaded on first use; empty with `error` set when it cannot be.
  SoundBackend* backend(QString* error);

  QString m_lastRequested;
  std::unique_ptr<SoundBackend> m_backend;
};
