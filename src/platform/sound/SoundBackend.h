#pragma once

#include <QString>
#include <functional>

// What SoundPlayer asks of the audio library. The library (Qt Multimedia and
// the sound server's client with its decoders) lives in a module of its own,
// loaded at the first sound: most runs never sound the alarm, and linking it
// into the program would cost every start its loading time and memory.
//
// Header only and free of Qt Multimedia, so the program and the module share
// nothing but this layout and QtCore.
class SoundBackend {
 public:
  struct Events {
    std::function<void()> ended;                       // the sound played to its end
    std::function<void(const QString& reason)> failed;  // it cannot be decoded or played
  };

  virtual ~SoundBackend() = default;
  // False where the backend would only find a silent fallback (no sound server).
  virtual bool hasOutputDevice() = 0;
  // Starts `absolutePath` from its beginning on the default output; the outcome
  // comes later, from the event loop, through the events given at creation.
  virtual void play(const QString& absolutePath) = 0;
  virtual void stop() = 0;
  virtual bool isPlaying() const = 0;
};

// The one symbol the module exports: a new backend, owned by the caller.
#define MORVANE_SOUND_BACKEND_FACTORY "morvaneCreateSoundBackend"
using SoundBackendFactory = SoundBackend* (*)(SoundBackend::Events events);
