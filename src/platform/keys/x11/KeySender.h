#pragma once

#include <QByteArray>
#include <QString>

#include "platform/keys/KeyOutput.h"

struct _XDisplay;

// Synthesizes keyboard input as if typed: the keys go to whatever window has
// the keyboard focus, also another program's window. X11 only (XTest); on a
// Wayland-only session or without a display `available()` is false and
// `unavailableReason()` says why, because silently typing nothing would leave
// the player wondering.
class KeySender : public KeyOutput {
 public:
  // `displayName` empty: $DISPLAY.
  explicit KeySender(const QByteArray& displayName = {});
  ~KeySender();
  KeySender(const KeySender&) = delete;
  KeySender& operator=(const KeySender&) = delete;

  bool available() const override { return m_display != nullptr; }
  QString unavailableReason() const override { return m_reason; }

  using KeyOutput::send;
  bool send(const std::vector<KeystrokeNotation::KeyEvent>& events, QString* error = nullptr) override;

 private:
  struct Stroke {
    unsigned keycode;
    bool shift;
  };
  bool strokeFor(const KeystrokeNotation::KeyEvent& event, Stroke& out, QString* error) const;

  _XDisplay* m_display = nullptr;
  unsigned m_shiftKeycode = 0;
  QString m_reason;
};
