#pragma once

#include <memory>

#include "platform/keys/wayland/InWindowKeyOutput.h"
#include "platform/keys/KeyOutput.h"

// The play aids' key output: into our own focused window on every platform;
// into another program's window through the X server where there is one
// (XTest); otherwise (a Wayland desktop) the keys are held back while
// another program is active.
class KeyRouter : public KeyOutput {
 public:
  // `x11` may be null: it is then opened on first need.
  explicit KeyRouter(std::shared_ptr<KeyOutput> x11 = {});

  bool available() const override { return true; }
  QString unavailableReason() const override { return {}; }
  bool canReachFocusNow(QString* why = nullptr) const override;

  using KeyOutput::send;
  bool send(const std::vector<KeystrokeNotation::KeyEvent>& events, QString* error = nullptr) override;

  // What the player is told when keys are held back.
  static QString heldBackMessage();

 private:
  KeyOutput& x11() const;

  InWindowKeyOutput m_inWindow;
  mutable std::shared_ptr<KeyOutput> m_x11;
};
