#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class BrowserProfile;
class Form0;
class Form1;
class INIsz;
class QMenu;
class guanyu;
class kjj;
class tksjb;
class tksjs;
class WebBrowser;

// What the windows of one run ask of it: the browser profile, the start-up
// window, the main windows and which of them is the default one, the single
// instances of the settings dialog and the tool windows, and the restart.
// The windows talk to it, never to each other's statics; the program's
// implementation (ProgramSession) knows the windows, the windows know only this.
class Session {
 public:
  virtual ~Session() = default;

  // Made on first use (it needs the application object and the user's folders).
  virtual BrowserProfile& browserProfile() = 0;
  // The store of a stored account's windows (1 to 3), kept apart from the
  // shared one and from each other; 0 is the shared one. Made on first use.
  virtual BrowserProfile& accountProfile(int account) = 0;
  // The main window of a stored account (1 to 3): shown in front, made when
  // the account has none. One window per account.
  virtual Form1* openAccountWindow(int account) = 0;

  // The start-up window: loaded when it is not (as at program start and
  // after a restart), else left as it is.
  virtual Form0* start() = 0;
  virtual Form0* startupForm() const = 0;
  virtual void unloadStartupForm() = 0;
  // Closes the default main window and starts again, as the settings dialog asks.
  virtual void restart() = 0;
  // Shows what could not be created or written, in one message for all that
  // a start collected, after the start has finished; each problem once per run.
  virtual void reportProblems(const QStringList& problems) = 0;

  // The default main window, made and loaded when there is none.
  virtual Form1* showDefaultWindow() = 0;
  virtual Form1* defaultWindow() const = 0;
  // Every main window now loaded and not closed, in the order they were made.
  virtual QList<Form1*> mainWindows() const = 0;
  // A further main window, loaded but not shown (a page's new window).
  virtual Form1* openMainWindow(int account = 0) = 0;
  // A main window is closing or going: it is no longer the default one.
  virtual void mainWindowClosing(Form1* window) = 0;
  // A further main window, shown, for a page's new-window request; returns
  // the browser that continues the request.
  virtual WebBrowser* openPageWindow(int account = 0) = 0;
  // The menu every tray icon offers: the default main window's; null without one.
  virtual QMenu* trayMenu() const = 0;
  // The default main window maximized (out of the taskbar too) or minimized; nothing without one.
  virtual void maximizeDefaultWindow() = 0;
  virtual void minimizeDefaultWindow() = 0;

  // Every page's sound off or on, in every window; kept for the next run.
  virtual void setPagesMuted(bool muted) = 0;
  // Pages of `host` at `factor`, in every window that shows one; kept for the next run.
  virtual void zoomHost(const QString& host, double factor) = 0;
  // The zoom for pages of `host`: what this run chose, else what was kept.
  virtual double hostZoom(const QString& host) const = 0;

  // The one instance of each: made and loaded when missing, else brought forward.
  virtual INIsz* showSettings() = 0;
  // The settings dialog at a page (1 start-up, 2 tools, 3 accounts, 4 VIP;
  // 0 as it stands), with an account slot (1 to 3) ticked when given.
  virtual void openSettingsAt(int page, int slotToTick = 0) = 0;
  virtual tksjs* showCountdownList() = 0;
  virtual tksjb* showFarmData() = 0;
  virtual guanyu* showAbout() = 0;
  virtual kjj* showShortcutHelp() = 0;
  // The open instance, or nullptr.
  virtual INIsz* settings() const = 0;
  virtual tksjs* countdownList() const = 0;
  virtual tksjb* farmData() const = 0;
  virtual guanyu* about() const = 0;
  virtual kjj* shortcutHelp() const = 0;
};
