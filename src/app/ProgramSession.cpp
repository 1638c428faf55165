#include "app/ProgramSession.h"

#include <QApplication>
#include <QTimer>
#include <QWebEnginePage>
#include <QWidget>
#include <future>

#include "app/LaunchRequest.h"
#include "core/ShellPreferences.h"
#include "mainwindow/WindowKeys.h"
#include "navigation/LaunchArguments.h"
#include "platform/FreedMemory.h"
#include "platform/desktop/MessageBox.h"
#include "platform/desktop/WindowActivation.h"
#include "web/BrowserProfile.h"
#include "web/WebBrowser.h"
#include "widgets/ToolWindow.h"

ProgramSession::ProgramSession() { qApp->installEventFilter(this); }

ProgramSession::~ProgramSession() {
  qApp->removeEventFilter(this);
  // Every browser goes before the profile.
  QList<QPointer<QWidget>> windows;
  for (QWidget* w : QApplication::topLevelWidgets()) windows << w;
  for (const QPointer<QWidget>& w : windows) delete w.data();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  m_accountProfiles.clear();
  m_browserProfile.reset();
}

BrowserProfile& ProgramSession::browserProfile() {
  if (!m_browserProfile) m_browserProfile = std::make_unique<BrowserProfile>();
  return *m_browserProfile;
}

BrowserProfile& ProgramSession::accountProfile(int account) {
  if (account <= 0) return browserProfile();
  std::unique_ptr<BrowserProfile>& profile = m_accountProfiles[account];
  if (!profile) {
    profile = std::make_unique<BrowserProfile>(account);
    profile->setPagesMuted(browserProfile().pagesMuted());
  }
  return *profile;
}

QString ProgramSession::browserStoreProblem() { return browserProfile().problem(); }

bool ProgramSession::pagesMuted() { return browserProfile().pagesMuted(); }

Form1* ProgramSession::accountWindow(int account) const {
  for (Form1* w : mainWindows())
    if (account > 0 && w->account() == account) return w;
  return nullptr;
}

Form1* ProgramSession::openAccountWindow(int account) {
  if (Form1* w = accountWindow(account)) {
    w->showNormal();
    w->raise();
    w->activateWindow();
    return w;
  }
  Form1* window = openMainWindow(account);
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

// ---------------------------------------------------------------- start-up

Form0* ProgramSession::start() {
  if (m_startupForm) return m_startupForm;
  // Drive C:'s files are made and read on a worker while the engine starts
  // its helper process, which the GUI thread only waits for. The worker reads
  // the environment: nothing adds a variable meanwhile (see WebEngineStart).
  std::future<Form0::DriveFiles> driveFiles = std::async(std::launch::async, [] { return Form0::prepareDriveFiles(); });
  // The pages' sound as it was kept, at the start and at each restart.
  browserProfile().setPagesMuted(ShellPreferences::muted());
  m_startupForm = new Form0(*this);
  m_startupForm->Form_Load(driveFiles.get());
  return m_startupForm;
}

Form0* ProgramSession::startupForm() const { return m_startupForm.data(); }

void ProgramSession::unloadStartupForm() {
  if (!m_startupForm) return;
  Form0* form = m_startupForm.data();
  m_startupForm.clear();
  form->deleteLater();
}

void ProgramSession::restart() {
  // The closed window stops being the default one at once (mainWindowClosing),
  // so the start below makes a new main window instead of showing the old one.
  if (Form1* old = m_defaultWindow.data()) old->close();
  start();
}

void ProgramSession::reportProblems(const QStringList& problems) {
  const bool scheduled = !m_problemsPending.isEmpty();
  // A further window (a page's pop-up included) meeting the same unwritable
  // drive says nothing new.
  for (const QString& p : problems) {
    if (m_problemsTold.contains(p)) continue;
    m_problemsTold << p;
    m_problemsPending << p;
  }
  if (m_problemsPending.isEmpty() || scheduled) return;
  // Shown once the start has finished, so the main window is already up.
  QTimer::singleShot(0, this, [this] {
    const QString text = QStringLiteral("Morvane无法创建或写入以下文件夹或文件，将使用默认设置继续运行：\n") +
                         m_problemsPending.join(QLatin1Char('\n'));
    m_problemsPending.clear();
    msgbox::show(text);
  });
}

// ---------------------------------------------------------------- main windows

Form1* ProgramSession::openMainWindow(int account) {
  auto* window = new Form1(*this, accountProfile(account), account);
  m_mainWindows << window;
  window->Form_Load();
  if (!m_startSettled) {
    m_startSettled = true;
    // The start's transient memory (the engine's, the window's) is freed by
    // the time the first page is up; given back then, it stays out of the
    // resident set for the rest of the run.
    connect(window->browser()->page(), &QWebEnginePage::loadFinished, this, [] { freed_memory::release(); },
            Qt::SingleShotConnection);
  }
  return window;
}

Form1* ProgramSession::openLaunchedWindow(const LaunchRequest& request) {
  // Before the window exists: the X11 plugin gives the token to the next
  // top-level window it creates.
  window_activation::useToken(request.activationToken);
  // Loaded as a page's new window is: its own first page, maximized, its own tray icon;
  // an account's window is the one it has, when it has one.
  Form1* window = accountWindow(request.account);
  if (!window) window = openMainWindow(request.account);
  // Only what the command line itself accepts; the channel is this user's, but a page is a page.
  if (!request.page.isEmpty() && LaunchArguments::isGameAddress(request.page)) window->browser()->Navigate(request.page);
  window->winId();  // the native window, to name the token on before it maps
  window_activation::markWindow(window->windowHandle(), request.activationToken);
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

void ProgramSession::showPageInDefaultWindow(const QString& page) {
  if (page.isEmpty() || !m_defaultWindow) return;
  m_defaultWindow->browser()->Navigate(page);
}

Form1* ProgramSession::showDefaultWindow() {
  if (!m_defaultWindow) m_defaultWindow = openMainWindow();
  m_defaultWindow->show();
  m_defaultWindow->raise();
  m_defaultWindow->activateWindow();
  return m_defaultWindow;
}

Form1* ProgramSession::defaultWindow() const { return m_defaultWindow.data(); }

QList<Form1*> ProgramSession::mainWindows() const {
  QList<Form1*> out;
  for (const QPointer<Form1>& w : m_mainWindows)
    if (w) out << w.data();
  return out;
}

void ProgramSession::mainWindowClosing(QObject* window) {
  const auto closing = [window](const QPointer<Form1>& w) { return !w || static_cast<QObject*>(w.data()) == window; };
  if (m_defaultWindow && closing(m_defaultWindow)) m_defaultWindow.clear();
  m_mainWindows.removeIf(closing);
}

Form1* ProgramSession::openPageWindow(int account) {
  Form1* window = openMainWindow(account);
  window->browser()->setRegisterAsBrowser(true);
  window->show();
  return window;
}

void ProgramSession::maximizeDefaultWindow() {
  if (Form1* w = defaultWindow()) w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

void ProgramSession::minimizeDefaultWindow() {
  if (Form1* w = defaultWindow()) w->setWindowState(w->windowState() | Qt::WindowMinimized);
}

void ProgramSession::setPagesMuted(bool muted) {
  ShellPreferences::setMuted(muted);
  browserProfile().setPagesMuted(muted);
  for (const auto& [account, profile] : m_accountProfiles) profile->setPagesMuted(muted);
  for (Form1* w : mainWindows()) w->showPagesMuted(muted);
}

void ProgramSession::zoomHost(const QString& host, double factor) {
  // Applied as chosen, also when the preference could not be saved.
  ShellPreferences::setZoom(host, factor);
  for (Form1* w : mainWindows()) w->followHostZoom(host, factor);
}

double ProgramSession::hostZoom(const QString& host) const { return ShellPreferences::zoom(host); }

// ---------------------------------------------------------------- tool windows

INIsz* ProgramSession::showSettings() {
  return tool_window::showSingle(m_settings, [this] {
    auto* dialog = new INIsz(*this);
    // The live switches act on the default main window, made first when there
    // is none; an existing one is not brought forward (the dialog keeps the focus).
    auto mainWindow = [this] { return m_defaultWindow ? m_defaultWindow.data() : showDefaultWindow(); };
    connect(dialog, &INIsz::alarmToolSwitched, this, [mainWindow](bool shown) { mainWindow()->setAlarmControlsVisible(shown); });
    connect(dialog, &INIsz::autoToolsSwitched, this, [mainWindow](bool shown) { mainWindow()->setAutoToolsShown(shown); });
    return dialog;
  });
}
void ProgramSession::openSettingsAt(int page, int slotToTick) {
  INIsz* dialog = showSettings();
  if (page > 0) dialog->showPage(page);
  if (slotToTick > 0) dialog->tickSlot(slotToTick);
}

tksjs* ProgramSession::showCountdownList() {
  return tool_window::showSingle(m_countdownList, [] { return new tksjs(); });
}
tksjb* ProgramSession::showFarmData() {
  return tool_window::showSingle(m_farmData, [this] { return new tksjb(browserProfile()); });
}
guanyu* ProgramSession::showAbout() {
  return tool_window::showSingle(m_about, [] { return new guanyu(); });
}
kjj* ProgramSession::showShortcutHelp() {
  return tool_window::showSingle(m_shortcutHelp, [] {
    QList<kjj::Row> rows;
    for (const window_keys::HelpRow& row : window_keys::helpRows()) rows.append({row.what, row.keys});
    return new kjj(rows);
  });
}

INIsz* ProgramSession::settings() const { return m_settings.data(); }
tksjs* ProgramSession::countdownList() const { return m_countdownList.data(); }
tksjb* ProgramSession::farmData() const { return m_farmData.data(); }
guanyu* ProgramSession::about() const { return m_about.data(); }
kjj* ProgramSession::shortcutHelp() const { return m_shortcutHelp.data(); }

// ---------------------------------------------------------------- events

bool ProgramSession::eventFilter(QObject* watched, QEvent* event) {
  // Every event of the program comes through here, many per frame of a
  // playing movie: only the few the windows answer go further.
  if (!Form1::wantsApplicationEvent(event->type())) return false;
  // A copy: a handler may open or close a main window meanwhile.
  const QList<QPointer<Form1>> windows = m_mainWindows;
  for (const QPointer<Form1>& w : windows)
    if (w && w->applicationEvent(watched, event)) return true;
  return false;
}
