#pragma once

#include "platform/sound/SoundBackend.h"

class QAudioOutput;
class QMediaPlayer;

// The sound module's backend: Qt Multimedia's player on the default output.
class MediaSoundBackend final : public SoundBackend {
 public:
  explicit MediaSoundBackend(Events events);
  ~MediaSoundBackend() override;

  bool hasOutputDevice() override;
  void play(const QString& absolutePath) override;
  void stop() override;
  bool isPlaying() const override;

 private:
  void onStatusChanged();
  void onError();

  Events m_events;
  QMediaPlayer* m_player;
  QAudioOutput* m_output;
  bool m_active = false;  // one outcome (ended or failed) per play()
};
