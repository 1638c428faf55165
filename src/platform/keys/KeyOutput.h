#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

#include "platform/keys/KeystrokeNotation.h"

// The xkb keysym of a key (X11 and Wayland name keys alike): Latin-1 code
// points are their own keysyms, the rest use the Unicode range.
quint32 keysymOf(const KeystrokeNotation::KeyEvent& event);

// Where synthesized keystrokes go: one small interface with a backend per
// way of delivering them (the X server's XTest, our own focused window).
class KeyOutput {
 public:
  virtual ~KeyOutput() = default;

  // False when this backend can never deliver here; `unavailableReason()` says why.
  virtual bool available() const = 0;
  virtual QString unavailableReason() const = 0;
  // False when keys sent right now would reach no window (another program
  // is active where we cannot reach it); the caller holds the keys back.
  virtual bool canReachFocusNow(QString* why = nullptr) const {
    (void)why;
    return true;
  }

  // Sends the keys, in order, without waiting for them to be processed. On
  // failure nothing is sent and `error` says why.
  virtual bool send(const std::vector<KeystrokeNotation::KeyEvent>& events, QString* error = nullptr) = 0;
  // Parses `notation` first ("t", "{BackSpace}", "~").
  bool send(const QString& notation, QString* error = nullptr);
};
