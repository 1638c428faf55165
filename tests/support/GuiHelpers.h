#pragma once

#include <QImage>
#include <QStringList>
#include "support/QtPrinting.h"
#include <functional>
#include <memory>

class QPoint;
class QWidget;
class QVariant;
class QString;
class ProgramSession;
class WebBrowser;
class QWebEnginePage;

namespace gui_test {

// The run of the program the test process holds (made by the test main).
ProgramSession& session();
// Empty when the session's Flash player has its files; else what is missing and how to get it,
// for the tests that play movies to say instead of waiting for a movie that cannot start.
QString flashPlayerMissing();
void setSession(ProgramSession* session);

// What a new process would hold: nothing told yet, no zoom chosen in the run,
// the system's time. Each case starts so; a test that restarts the program calls it too.
void startFreshRun();

// Closes every top-level window and lets deferred deletes run, so the next
// test starts with no window of the program loaded.
void closeAllWindows();

// Runs the event loop until `done` holds or the timeout passes.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 15000);

// Runs `script` in the page's own world (where its scripts keep their state)
// and waits for the result.
QVariant evaluateInPage(WebBrowser* browser, const QString& script);
QVariant evaluateInPage(QWebEnginePage* page, const QString& script);

// Clicks with the X server's own pointer, as a user would, through xdotool.
// The pointer rests on the point before the press, as a hand would leave it.
void xClick(const QPoint& global, int button);

// Absence is proved after a known event, never after a sleep. These make the event:
//
// On X11: returns when every X event that came before the call (from our
// requests or another program's, xdotool's included) has been handled by
// this process: a round trip to the X server, then the event queue. Elsewhere
// only the queue.
void xRoundTrip();
// True while another client holds the X keyboard grab (an open popup menu of
// another toolkit does): a grab of our own is tried and, when it succeeds, let go at once.
bool keyboardGrabbedElsewhere();
// The page of `browser` requests a path of its own from the test server;
// true once the server saw it. Whatever the page's document did before (its
// loads, its scripts' requests) came before it.
bool pageSentinel(WebBrowser* browser);
// Whether the X server stacks the top-level window of `upper` over that of
// `lower` (a window manager's frames included); true where there is no X.
bool xStackedAbove(const QWidget* upper, const QWidget* lower);
// With MORVANE_SCREENSHOTS set to a folder, saves what the screen shows as
// <folder>/<name>.png once the windows have drawn: pictures of the real
// windows on a test's path, to look at. Nothing otherwise.
void screenshotIfAsked(const QString& name);
// What the screen shows in `area` (global coordinates).
QImage screenArea(const QRect& area);

// Starts recording the key events the page's document sees (capture phase):
// each as "down|up <key> <code> <trusted>", in order. False when the page
// took no key at all while the log was being set up.
bool startPageKeyLog(WebBrowser* browser);
QStringList pageKeyLog(WebBrowser* browser);

// A window of another program (xev) that takes the keyboard focus, so none
// of ours has it. Uses the display the test started on, whatever $DISPLAY says later.
class OtherProgramWindow {
 public:
  OtherProgramWindow();
  ~OtherProgramWindow();
  bool focus();
  // Gives the focus back to one of our windows, as a click on it would
  // (Qt's own activation is refused by the X server after another client
  // took the focus with a later timestamp).
  bool focusBack(QWidget* ours);
  // The key names xev printed so far ("Return", "t", "BackSpace").
  QStringList keysSeen();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_d;
};

// Collects message-box texts while alive instead of showing modal boxes.
class MessageCapture {
 public:
  MessageCapture();
  ~MessageCapture();
  QStringList texts() const { return *m_texts; }

 private:
  std::shared_ptr<QStringList> m_texts;
};

// Records the class names of top-level windows in the order they are shown.
class ShowRecorder {
 public:
  ShowRecorder();
  ~ShowRecorder();
  QStringList shown() const;

 private:
  class Filter;
  Filter* m_filter;
};

}  // namespace gui_test
