#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// What a new launch asks of the program already running: a further main
// window on a page (empty: the first page) and the window manager's
// activation token the launcher gave, so that window may come to the front.
// Sent as one line of JSON over the program's local channel, naming the
// protocol it is written in: a running program takes lines of its own
// protocol only, and tells the launcher why it refuses another.
class LaunchRequest {
 public:
  QString page;
  QString activationToken;  // XDG_ACTIVATION_TOKEN or DESKTOP_STARTUP_ID; empty without one
  int account = 0;          // a stored account's own window (1 to 3); 0 for a window of the shared store

  // Longest line the running program reads: a request is small, anything bigger is not one.
  static constexpr qsizetype kMaxBytes = 64 * 1024;
  // The channel's protocol: 1 named none (pages and tokens), 2 adds the account.
  static constexpr int kProtocol = 2;

  QByteArray toLine() const;
  // Nothing for a line that is not a request of this protocol.
  static std::optional<LaunchRequest> fromLine(const QByteArray& line);
  // Why a running program refuses `line`, in one line for the launcher to
  // show; empty for a request it takes.
  static QString refusalOf(const QByteArray& line);
};
