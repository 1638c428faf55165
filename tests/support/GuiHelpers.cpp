/*
 * Test helpers for the GUI tests under X11. They hold the process's ProgramSession, and they pump
 * the event loop until a condition holds. They also make known events, such as X round trips,
 * sentinel requests from a page and key probes, so that a test can prove something did not happen.
 * Other helpers ask the X server through xcb about stacking and keyboard grabs, and run xdotool
 * and xev as child processes to click and to move the focus away and back. The RAII classes
 * capture message-box texts and the windows shown while they are alive.
 */
#include "support/GuiHelpers.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QWebEngineView>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWidget>
#include <memory>

#include "app/ProgramSession.h"
#include "web/BrowserProfile.h"
#include "platform/desktop/MessageBox.h"
#include "startup/Form0.h"
#include "support/RecordingHttpServer.h"
#include "web/WebBrowser.h"

#include <xcb/xcb.h>

namespace gui_test {

namespace {
// Null until setSession; session() dereferences it unchecked, so it may only be used between
// setSession(&s) and setSession(nullptr).
ProgramSession* g_session = nullptr;
}

void setSession(ProgramSession* session) { g_session = session; }
ProgramSession& session() { return *g_session; }

QString flashPlayerMissing() {
  const BrowserProfile& browser = session().browserProfile();
  if (browser.playerUsable()) return {};
  return QStringLiteral("the Flash player's files are missing from %1 (%2): run `npm ci` in third_party/ruffle")
      .arg(browser.playerFolder(), browser.playerError());
}

void closeAllWindows() {
  // Three rounds, so that whatever closing or unloading in one round shows or posts in turn is
  // closed or handled in the next.
  for (int round = 0; round < 3; ++round) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) w->close();
    gui_test::session().unloadStartupForm();
    // processEvents does not deliver DeferredDelete events at this loop level, so deleteLater
    // deletions are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

// `done` is checked before each 10 ms slice, so a condition that already holds returns true at
// once, even with a zero timeout. After the deadline it is checked once more before the call gives
// up.
bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    // A nested loop quit by a 10 ms timer delivers timers, sockets and page callbacks while
    // waiting.
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

void xRoundTrip() {
  // Null on a platform other than xcb; then only Qt's queue is drained.
  if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
    xcb_connection_t* connection = x11->connection();
    // The reply comes after every event the server queued for us before it.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  }
  // Several passes, so that events posted while earlier ones are handled are delivered too.
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

void screenshotIfAsked(const QString& name) {
  const QString folder = qEnvironmentVariable("MORVANE_SCREENSHOTS");
  if (folder.isEmpty()) return;
  // Only when asked: the page's and the windows' last frames are drawn meanwhile.
  QTest::qWait(1500);
  // Window id 0 grabs the whole screen. The picture is saved as <folder>/<name>.png, and a failed
  // save is not reported.
  QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

bool xStackedAbove(const QWidget* upper, const QWidget* lower) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return true;
  xcb_connection_t* connection = x11->connection();
  // The root of the connection's first screen.
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  // The child of the root that holds `window`: the window itself, or the manager's frame around it.
  const auto topLevelOf = [&](xcb_window_t window) {
    // Climbs the parent chain until the next parent would be the root. A failed query stops the
    // climb at the window reached so far.
    for (;;) {
      xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
      if (!tree) return window;
      const xcb_window_t parent = tree->parent;
      free(tree);
      if (parent == root || parent == XCB_NONE) return window;
      window = parent;
    }
  };
  const xcb_window_t up = topLevelOf(xcb_window_t(upper->window()->winId()));
  const xcb_window_t low = topLevelOf(xcb_window_t(lower->window()->winId()));
  // The root's children come in stacking order, bottom first, so a larger index is higher. For
  // example, with children [a, low, up] lowAt is 1 and upAt is 2, which gives true. If `lower` is
  // not found, the answer is false.
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
  if (!tree) return false;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  int upAt = -1, lowAt = -1;  // the bottom one first
  for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
    if (children[i] == up) upAt = i;
    if (children[i] == low) lowAt = i;
  }
  free(tree);
  return lowAt >= 0 && upAt > lowAt;
}

bool keyboardGrabbedElsewhere() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return false;
  xcb_connection_t* connection = x11->connection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
      connection, xcb_grab_keyboard(connection, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
      nullptr);
  // Only ALREADY_GRABBED counts. Other refusals (frozen, not viewable, invalid time) give false.
  const bool elsewhere = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
  if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS) {
    // Our own successful grab is released and flushed at once, so no grab of ours outlives the
    // check.
    xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
    xcb_flush(connection);
  }
  free(reply);
  return elsewhere;
}

bool pageSentinel(WebBrowser* browser) {
  static int count = 0;
  // The counter gives each call its own path (/test-sentinel/1, /2, …), so a late request from an
  // earlier sentinel cannot satisfy this wait.
  const QString path = QStringLiteral("/test-sentinel/%1").arg(++count);
  // The application world keeps the probe out of the page's scripts. The relative path resolves
  // against the page's origin, which the host rules send to the test server.
  browser->page()->runJavaScript(QStringLiteral("new Image().src = '%1';").arg(path), QWebEngineScript::ApplicationWorld);
  const bool seen = testServer().waitFor([&](const RecordingHttpServer::Request& r) { return r.path == path; });
  QCoreApplication::processEvents();
  return seen;
}

QImage screenArea(const QRect& area) {
  return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

QVariant evaluateInPage(WebBrowser* browser, const QString& script) { return evaluateInPage(browser->page(), script); }

// If no answer arrives within 10 seconds, the result is a null QVariant. A late callback still
// writes into the Answer, because its captured shared pointer keeps it alive.
QVariant evaluateInPage(QWebEnginePage* page, const QString& script) {
  // Shared with the callback: an answer that comes after the wait gave up (a page that hangs) finds it still there.
  struct Answer {
    QVariant result;
    bool done = false;
  };
  const auto answer = std::make_shared<Answer>();
  page->runJavaScript(script, QWebEngineScript::MainWorld, [answer](const QVariant& v) {
    answer->result = v;
    answer->done = true;
  });
  waitUntil([&] { return answer->done; }, 10000);
  return answer->result;
}

void xClick(const QPoint& global, int button) {
  // Xvfb sometimes drops the first synthetic motion: move until the pointer is there.
  const QString script = QStringLiteral(
                             "for i in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove %1 %2; sleep 0.1; "
                             "xdotool getmouselocation | grep -q '^x:%1 y:%2 ' && break; done; "
                             "sleep 0.2; xdotool mousedown %3; sleep 0.2; xdotool mouseup %3")
                             .arg(global.x())
                             .arg(global.y())
                             .arg(button);
  // QProcess::execute blocks and this process's event loop does not run meanwhile. The events
  // caused by the click are handled only afterwards, for example in waitUntil.
  QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), script});
}

bool startPageKeyLog(WebBrowser* browser) {
  // Installed at each try below: a document that replaced the one first
  // seen (a late load of the first page) gets the log too.
  const QString install = QStringLiteral(
      "if (!window.__keyLogInstalled) { window.__keyLogInstalled = true; window.__keys = [];"
      "for (const t of ['keydown', 'keyup']) document.addEventListener(t, e => window.__keys.push("
      "(t === 'keydown' ? 'down ' : 'up ') + e.key + ' ' + e.code + ' ' + e.isTrusted), true); } 0");
  // The __keyLogInstalled flag makes repeated installs add the listeners only once per document.
  evaluateInPage(browser, install);
  evaluateInPage(browser, QStringLiteral("window.__keys = []; 0"));
  // A freshly focused page drops keys for a moment: type Shift, as a
  // keyboard would, until the page sees one, then start the log afresh. The
  // page's view is given the focus again at each try: under load the
  // compositor's activation can land after the first request for it.
  const bool seen = waitUntil([&] {
    evaluateInPage(browser, install);
    browser->view()->setFocus();
    if (QWindow* w = QGuiApplication::focusWindow()) QTest::keyClick(w, Qt::Key_Shift);
    QTest::qWait(100);
    return !pageKeyLog(browser).isEmpty();
  }, 15000);
  if (!seen) return false;
  // The probe's last events land before the fresh log starts: a key typed
  // after them arrives after them.
  if (QWindow* w = QGuiApplication::focusWindow()) QTest::keyClick(w, Qt::Key_Control);
  const bool marked = waitUntil([&] {
    const QStringList log = pageKeyLog(browser);
    return std::any_of(log.begin(), log.end(), [](const QString& e) { return e.startsWith(QStringLiteral("up Control ")); });
  }, 15000);
  evaluateInPage(browser, QStringLiteral("window.__keys = []; 0"));
  return marked;
}

QStringList pageKeyLog(WebBrowser* browser) {
  // `|| []` gives an empty list for a document where the log was never installed.
  return evaluateInPage(browser, QStringLiteral("window.__keys || []")).toStringList();
}

struct OtherProgramWindow::Impl {
  // The running xev process, the window id xdotool printed (as text), all of xev's output so far,
  // and the environment every child process gets.
  QProcess xev;
  QString window;
  QByteArray output;
  QProcessEnvironment env;
};

OtherProgramWindow::OtherProgramWindow() : m_d(std::make_unique<Impl>()) {
  // Static: taken at the first construction, so every later instance uses the same display.
  static const QByteArray display = qgetenv("DISPLAY");  // as the test process started
  m_d->env = QProcessEnvironment::systemEnvironment();
  m_d->env.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(display));
  // The pid in the name keeps parallel test processes from finding one another's windows.
  const QString name = QStringLiteral("morvane-other-program-%1").arg(QCoreApplication::applicationPid());
  m_d->xev.setProcessEnvironment(m_d->env);
  m_d->xev.start(QStringLiteral("xev"), {QStringLiteral("-name"), name, QStringLiteral("-event"), QStringLiteral("keyboard")});
  m_d->xev.waitForStarted();
  QProcess search;
  search.setProcessEnvironment(m_d->env);
  search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"), name});
  search.waitForFinished(20000);
  // The first line of xdotool's output is the window id. It is empty if no window turned up within
  // 20 s, and then focus() returns false.
  m_d->window = QString::fromLatin1(search.readAllStandardOutput()).split(QLatin1Char('\n')).value(0).trimmed();
}

OtherProgramWindow::~OtherProgramWindow() {
  m_d->xev.kill();
  m_d->xev.waitForFinished();
}

bool OtherProgramWindow::focus() {
  if (m_d->window.isEmpty()) return false;
  QProcess focus;
  focus.setProcessEnvironment(m_d->env);
  focus.start(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_d->window});
  if (!focus.waitForFinished(10000) || focus.exitCode() != 0) return false;
  // Our side learns of the focus change through the event loop.
  return waitUntil([] { return QGuiApplication::focusWindow() == nullptr; }, 5000);
}

bool OtherProgramWindow::focusBack(QWidget* ours) {
  QProcess focus;
  focus.setProcessEnvironment(m_d->env);
  focus.start(QStringLiteral("xdotool"),
              {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(ours->window()->winId())});
  if (!focus.waitForFinished(10000) || focus.exitCode() != 0) return false;
  // It waits until Qt sees our top-level window as active, for up to 5 s.
  return waitUntil([ours] { return ours->window()->isActiveWindow(); }, 5000);
}

// The output is accumulated and parsed again in full at each call, so the list holds every key
// pressed since xev started. Only KeyPress blocks count. The lazy match, which spans lines, takes
// the name after the keysym, e.g. "keysym 0x…, Return)" gives "Return".
QStringList OtherProgramWindow::keysSeen() {
  m_d->xev.waitForReadyRead(50);
  m_d->output += m_d->xev.readAllStandardOutput();
  QStringList keys;
  static const QRegularExpression keysym(QStringLiteral("KeyPress event.*?keysym 0x[0-9a-f]+, ([^)]+)\\)"),
                                         QRegularExpression::DotMatchesEverythingOption);
  auto it = keysym.globalMatch(QString::fromLatin1(m_d->output));
  while (it.hasNext()) keys << it.next().captured(1);
  return keys;
}

MessageCapture::MessageCapture() : m_texts(std::make_shared<QStringList>()) {
  auto texts = m_texts;
  // The sink holds its own copy of the shared list, so the list it writes to stays alive as long
  // as the sink does.
  msgbox::setSink([texts](const QString& text) { texts->append(text); });
}

// Clearing the sink on destruction lets message boxes show again.
MessageCapture::~MessageCapture() { msgbox::setSink({}); }

class ShowRecorder::Filter : public QObject {
 public:
  QStringList shown;
  // Each class name is recorded once, at its first show. Returning false lets every event go on to
  // its receiver.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* w = qobject_cast<QWidget*>(watched);
      if (w && w->isWindow() && !shown.contains(QString::fromLatin1(w->metaObject()->className())))
        shown << QString::fromLatin1(w->metaObject()->className());
    }
    return false;
  }
};

// Installed on the application, so it sees the Show events of every object.
ShowRecorder::ShowRecorder() : m_filter(new Filter) { qApp->installEventFilter(m_filter); }
ShowRecorder::~ShowRecorder() {
  qApp->removeEventFilter(m_filter);
  delete m_filter;
}
QStringList ShowRecorder::shown() const { return m_filter->shown; }

}  // namespace gui_test
