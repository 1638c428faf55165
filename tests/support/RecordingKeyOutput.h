#pragma once

#include <QStringList>

#include "platform/keys/KeyOutput.h"

// A key output that types nothing and records each send, for tests of what
// the aids send and when; `reachable` and `usable` stand for a desktop where
// no window of ours has the focus, or where no keys can be sent at all.
class RecordingKeyOutput : public KeyOutput {
 public:
  bool usable = true;
  bool reachable = true;
  // One entry per send: the keys of that send, e.g. "t", "{BackSpace}", "~".
  QStringList sends;

  bool available() const override { return usable; }
  QString unavailableReason() const override { return usable ? QString() : QStringLiteral("no keyboard here"); }
  bool canReachFocusNow(QString* why) const override {
    if (!reachable && why) *why = QStringLiteral("another program is active");
    return reachable;
  }
  using KeyOutput::send;
  bool send(const std::vector<KeystrokeNotation::KeyEvent>& events, QString* error) override {
    if (!usable) {
      if (error) *error = unavailableReason();
      return false;
    }
    QString keys;
    for (const auto& e : events) {
      using Kind = KeystrokeNotation::KeyEvent::Kind;
      keys += e.kind == Kind::Enter       ? QStringLiteral("~")
              : e.kind == Kind::BackSpace ? QStringLiteral("{BackSpace}")
                                          : QString::fromUcs4(&e.character, 1);
    }
    sends << keys;
    return true;
  }
};
