#pragma once

#include <QObject>
#include <QPointer>
#include <map>
#include <memory>

#include "core/Session.h"
// Complete types: the session's requests answer with the typed window.
#include "mainwindow/Form1.h"
#include "settings_dialog/INIsz.h"
#include "startup/Form0.h"
#include "tools/guanyu.h"
#include "tools/kjj.h"
#include "tools/tksjb.h"
#include "tools/tksjs.h"

class BrowserProfile;
class LaunchRequest;

// The program's session: owns what the interface names. Its event filter is
// the only one on the whole application; it hands each event to the main
// windows. Destroying it deletes every window first, then the browser
// profile, so cookies and caches reach the disk.
class ProgramSession final : public QObject, public Session {
  Q_OBJECT
 public:
  ProgramSession();
  ~ProgramSession() override;
  ProgramSession(const ProgramSession&) = delete;
  ProgramSession& operator=(const ProgramSession&) = delete;

  // Made on first use (it needs the application object and the user's folders).
  BrowserProfile& browserProfile();
  // The store of a stored account's windows (1 to 3), kept apart from the
  // shared one and from each other; 0 is the shared one. Made on first use.
  BrowserProfile& accountProfile(int account);
  QString browserStoreProblem() override;
  bool pagesMuted() override;
  void setPagesMuted(bool muted) override;
  void zoomHost(const QString& host, double factor) override;
  double hostZoom(const QString& host) const override;

  // The start-up window: loaded when it is not (as at program start and
  // after a restart), else left as it is.
  Form0* start();
  Form0* startupForm() const;
  void unloadStartupForm() override;
  void restart() override;
  void reportProblems(const QStringList& problems) override;

  Form1* showDefaultWindow() override;
  Form1* defaultWindow() const override;
  // Every main window now loaded and not closed, in the order they were made.
  QList<Form1*> mainWindows() const;
  // A further main window of `account`'s store, loaded but not shown.
  Form1* openMainWindow(int account = 0);
  // The window of a stored account (1 to 3), null when it has none.
  Form1* accountWindow(int account) const;
  // Also for a launch (`--account N [page]`): brought forward with the launcher's token.
  Form1* openAccountWindow(int account) override;
  // A later launch's request: a further main window on its page (a game host's
  // address; anything else opens the first page), shown in front with the
  // launcher's activation token.
  Form1* openLaunchedWindow(const LaunchRequest& request);
  // The start's main window goes to `page` (a launch's argument) instead of the first page.
  void showPageInDefaultWindow(const QString& page);
  void mainWindowClosing(QObject* window) override;
  Form1* openPageWindow(int account) override;
  void maximizeDefaultWindow() override;
  void minimizeDefaultWindow() override;

  void openSettingsAt(int page, int slotToTick = 0) override;
  // The one instance of each: made and loaded when missing, else brought forward.
  INIsz* showSettings();
  tksjs* showCountdownList() override;
  tksjb* showFarmData() override;
  guanyu* showAbout() override;
  kjj* showShortcutHelp() override;
  // The open instance, or nullptr.
  INIsz* settings() const;
  tksjs* countdownList() const;
  tksjb* farmData() const;
  guanyu* about() const;
  kjj* shortcutHelp() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::unique_ptr<BrowserProfile> m_browserProfile;
  std::map<int, std::unique_ptr<BrowserProfile>> m_accountProfiles;
  QPointer<Form0> m_startupForm;
  QPointer<Form1> m_defaultWindow;
  QList<QPointer<Form1>> m_mainWindows;
  QPointer<INIsz> m_settings;
  QPointer<tksjs> m_countdownList;
  QPointer<tksjb> m_farmData;
  QPointer<guanyu> m_about;
  QPointer<kjj> m_shortcutHelp;
  QStringList m_problemsPending;
  QStringList m_problemsTold;
  bool m_startSettled = false;  // the first main window's first page will give back the start's freed memory
};
