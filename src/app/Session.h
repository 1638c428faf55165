#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

class BrowserProfile;
class Form0;
class Form1;
class INIsz;
class guanyu;
class kjj;
class tksjb;
class tksjs;

// One run of the program: owns the browser profile, the start-up window, the
// main windows and which of them is the default one, the single instances of
// the settings dialog and the tool windows, and the restart. The windows talk
// to it, never to each other's statics. Its event filter is the only one on
// the whole application. Destroying it closes and deletes every window first,
// then the browser profile, so cookies and caches reach the disk.
class Session : public QObject {
  Q_OBJECT
 public:
  Session();
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Made on first use (it needs the application object and the user's folders).
  BrowserProfile& browserProfile();

  // The start-up window: loaded when it is not (as at program start and
  // after a restart), else left as it is.
  Form0* start();
  Form0* startupForm() const;
  void unloadStartupForm();
  // Closes the default main window and starts again, as the settings dialog asks.
  void restart();
  // Shows what could not be created or written, in one message for all that
  // a start collected, after the start has finished; each problem once per run.
  void reportProblems(const QStringList& problems);

  // The default main window, made and loaded when there is none.
  Form1* showDefaultWindow();
  Form1* defaultWindow() const;
  // Every main window now loaded, default first.
  QList<Form1*> mainWindows() const;
  // A further main window, loaded but not shown (a page's new window).
  Form1* openMainWindow();
  // A main window is closing: it is no longer the default one.
  void mainWindowClosing(Form1* window);

  // The one instance of each: made and loaded when missing, else brought forward.
  INIsz* showSettings();
  tksjs* showCountdownList();
  tksjb* showFarmData();
  guanyu* showAbout();
  kjj* showShortcutHelp();
  // The open instance, or nullptr.
  INIsz* settings() const;
  tksjs* countdownList() const;
  tksjb* farmData() const;
  guanyu* about() const;
  kjj* shortcutHelp() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Form1* makeMainWindow();

  std::unique_ptr<BrowserProfile> m_browserProfile;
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
};
