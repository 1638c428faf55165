#pragma once

#include <QObject>
#include <QPointer>
#include <map>
#include <memory>

#include "core/Session.h"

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

  BrowserProfile& browserProfile() override;
  BrowserProfile& accountProfile(int account) override;
  // An account window for a launch (`--account N [page]`): brought forward
  // with the launcher's token, on the page when one is given.
  Form1* openAccountWindow(int account) override;
  Form0* start() override;
  Form0* startupForm() const override;
  void unloadStartupForm() override;
  void restart() override;
  void reportProblems(const QStringList& problems) override;
  Form1* showDefaultWindow() override;
  Form1* defaultWindow() const override;
  QList<Form1*> mainWindows() const override;
  Form1* openMainWindow(int account = 0) override;
  // The window of a stored account (1 to 3), null when it has none.
  Form1* accountWindow(int account) const;
  // A later launch's request: a further main window on its page (a game host's
  // address; anything else opens the first page), shown in front with the
  // launcher's activation token.
  Form1* openLaunchedWindow(const LaunchRequest& request);
  // The start's main window goes to `page` (a launch's argument) instead of the first page.
  void showPageInDefaultWindow(const QString& page);
  void mainWindowClosing(Form1* window) override;
  WebBrowser* openPageWindow(int account = 0) override;
  QMenu* trayMenu() const override;
  void maximizeDefaultWindow() override;
  void minimizeDefaultWindow() override;
  void setPagesMuted(bool muted) override;
  void zoomHost(const QString& host, double factor) override;
  double hostZoom(const QString& host) const override;
  INIsz* showSettings() override;
  void openSettingsAt(int page, int slotToTick = 0) override;
  tksjs* showCountdownList() override;
  tksjb* showFarmData() override;
  guanyu* showAbout() override;
  kjj* showShortcutHelp() override;
  INIsz* settings() const override;
  tksjs* countdownList() const override;
  tksjb* farmData() const override;
  guanyu* about() const override;
  kjj* shortcutHelp() const override;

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
