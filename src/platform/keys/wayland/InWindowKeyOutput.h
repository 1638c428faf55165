#pragma once

#include "platform/keys/KeyOutput.h"

// Delivers keystrokes straight into the focused widget of the program's own
// active window as real key events (a page sees trusted keydown and keyup).
// Needs no X server, so it works on X11, Wayland and any other platform, but
// reaches only our own windows.
class InWindowKeyOutput : public KeyOutput {
 public:
  bool available() const override { return true; }
  QString unavailableReason() const override { return {}; }
  // True while one of the program's windows has the keyboard focus.
  bool canReachFocusNow(QString* why = nullptr) const override;

  using KeyOutput::send;
  bool send(const std::vector<KeystrokeNotation::KeyEvent>& events, QString* error = nullptr) override;
};
