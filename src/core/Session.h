#pragma once

#include <QString>
#include <QStringList>

class QObject;

// What the windows of one run ask of it, in this layer's terms: a window is a
// QObject here, and the requests answer with the window they showed only so
// the program's implementation (ProgramSession, which knows the windows and
// the browser stores) can give its callers the typed one. The windows talk
// to the session, never to each other's statics.
class Session {
 public:
  virtual ~Session() = default;

  // Why the browser's store could not be made or written, empty when it could.
  virtual QString browserStoreProblem() = 0;
  // Every page's sound off or on, in every window; kept for the next run.
  virtual bool pagesMuted() = 0;
  virtual void setPagesMuted(bool muted) = 0;
  // Pages of `host` at `factor`, in every window that shows one; kept for the next run.
  virtual void zoomHost(const QString& host, double factor) = 0;
  // The zoom for pages of `host`: what this run chose, else what was kept.
  virtual double hostZoom(const QString& host) const = 0;

  // The start-up window is done with: unloaded when it is still there.
  virtual void unloadStartupForm() = 0;
  // Closes the default main window and starts again, as the settings dialog asks.
  virtual void restart() = 0;
  // Shows what could not be created or written, in one message for all that
  // a start collected, after the start has finished; each problem once per run.
  virtual void reportProblems(const QStringList& problems) = 0;

  // The default main window, made and loaded when there is none, shown in front.
  virtual QObject* showDefaultWindow() = 0;
  // The default main window, null without one.
  virtual QObject* defaultWindow() const = 0;
  // A main window is closing or going: it is no longer the default one, nor listed.
  virtual void mainWindowClosing(QObject* window) = 0;
  // A further main window of `account`'s store (0 the shared one), shown, for
  // a page's new-window request: the page keeps its store, so its login.
  virtual QObject* openPageWindow(int account) = 0;
  // The main window of a stored account (1 to 3): shown in front, made when
  // the account has none. One window per account.
  virtual QObject* openAccountWindow(int account) = 0;
  // The default main window maximized (out of the taskbar too) or minimized; nothing without one.
  virtual void maximizeDefaultWindow() = 0;
  virtual void minimizeDefaultWindow() = 0;

  // The settings dialog at a page (1 start-up, 2 tools, 3 accounts, 4 VIP;
  // 0 as it stands), with an account slot (1 to 3) ticked when given.
  virtual void openSettingsAt(int page, int slotToTick = 0) = 0;
  // The one instance of each tool window: made and loaded when missing, else brought forward.
  virtual QObject* showCountdownList() = 0;
  virtual QObject* showFarmData() = 0;
  virtual QObject* showAbout() = 0;
  virtual QObject* showShortcutHelp() = 0;
};
