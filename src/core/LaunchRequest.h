#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// What a new launch asks of the program already running: a further main
// window on a page (empty: the first page) and the window manager's
// activation token the launcher gave, so that window may come to the front.
// Sent as one line of JSON over the program's local channel.
class LaunchRequest {
 public:
  QString page;
  QString activationToken;  // XDG_ACTIVATION_TOKEN or DESKTOP_STARTUP_ID; empty without one
  int account = 0;          // a stored account's own window (1 to 3); 0 for a window of the shared store

  // Longest line the running program reads: a request is small, anything bigger is not one.
  static constexpr qsizetype kMaxBytes = 64 * 1024;

  QByteArray toLine() const;
  // Nothing for a line that is not a request.
  static std::optional<LaunchRequest> fromLine(const QByteArray& line);
};
