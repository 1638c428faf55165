#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "core/MorvanePaths.h"
#include "app/ProgramSession.h"
#include "mainwindow/ControlDesign.h"
#include "mainwindow/Form1.h"
#include "mainwindow/TrayIcon.h"
#include "startup/Form0.h"
#include "support/GuiHelpers.h"
#include "support/RecordingHttpServer.h"
#include "support/TempDriveC.h"
#include "tools/kjj.h"
#include "web/WebBrowser.h"

namespace {

using Request = RecordingHttpServer::Request;

bool isPage(const Request& r, const QString& host, const QString& path) {
  return r.method == QLatin1String("GET") && r.host == host && r.path == path;
}

// The key releases a page hands back to the browser control. Qt WebEngine
// answers a key's press before its release, and hands the release back even
// when the page took the press: one seen here means the window has had the
// page's answer to the press.
class ReleasesFromPage : public QObject {
 public:
  explicit ReleasesFromPage(WebBrowser* browser) { browser->installEventFilter(this); }
  QList<int> keys;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyRelease && !event->spontaneous()) keys << static_cast<QKeyEvent*>(event)->key();
    return false;
  }
};

// A page's script that asks the server for /keys/saw-<key> on each key
// down, and waits for the answer: the server sees the request before the
// page has answered the key.
constexpr char kTellKeys[] =
    "<script>addEventListener('keydown', function (e) {"
    " var r = new XMLHttpRequest(); r.open('GET', '/keys/saw-' + e.key, false); r.send(); });</script>";

// Where the request for `path` stands among those the server saw; -1 for none.
int requestIndex(const QString& path) {
  const QList<Request> seen = testServer().requests();
  for (int i = 0; i < seen.size(); ++i)
    if (seen.at(i).path == path) return i;
  return -1;
}

// A page of its own every time: back and forward ask the server too.
RecordingHttpServer::Reply uncachedPage(const QByteArray& body) {
  RecordingHttpServer::Reply reply;
  reply.body = body;
  reply.extraHeaders = {"Cache-Control: no-store"};
  return reply;
}

class Form1Test : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("WINEPREFIX", drive.root().toLocal8Bit() + "/no-wine");
    testServer().clearRoutes();
    testServer().clearRequests();
    window = gui_test::session().showDefaultWindow();
    ASSERT_TRUE(testServer().waitFor([](const Request& r) { return isPage(r, "qzone.qq.com", "/"); }));
    ASSERT_TRUE(gui_test::waitUntil([&] { return window->text3() == QLatin1String("http://qzone.qq.com/"); }));
  }
  void TearDown() override {
    gui_test::closeAllWindows();
    testServer().clearRoutes();
  }
  // Runs `command` and waits for the page it should open; then checks that it
  // was opened once, after the page it opened has made a request of its own.
  void expectOpens(const std::function<void()>& command, const QString& host, const QString& path, const char* what) {
    testServer().clearRequests();
    QSignalSpy completed(window->browser(), &WebBrowser::DocumentComplete);
    command();
    ASSERT_TRUE(testServer().waitFor([&](const Request& r) { return isPage(r, host, path); })) << what;
    ASSERT_TRUE(gui_test::waitUntil([&] {
      return std::any_of(completed.begin(), completed.end(), [&](const QList<QVariant>& args) {
        const QUrl url(args.at(0).toString());
        return url.host() == host && url.path() == path;
      });
    })) << what << ": the page did not complete";
    ASSERT_TRUE(gui_test::pageSentinel(window->browser())) << what;
    EXPECT_EQ(pageRequests(), 1) << what;
  }
  // Requests other than the browser's icon and the tests' sentinels.
  static int pageRequests() {
    return testServer().count([](const Request& r) {
      return r.path != QLatin1String("/favicon.ico") && !r.path.startsWith(QLatin1String("/test-sentinel/"));
    });
  }
  // Gives the keyboard focus to the page, to the window's control `name`, or to the shortcut help window ("help").
  void focusOn(const QString& name) {
    if (name == QLatin1String("help")) {
      QWidget* help = gui_test::session().showShortcutHelp();
      help->activateWindow();
      ASSERT_TRUE(gui_test::waitUntil([&] { return QApplication::activeWindow() == help; }, 5000));
      return;
    }
    window->activateWindow();
    ASSERT_TRUE(gui_test::waitUntil([&] { return QApplication::activeWindow() == window; }, 5000));
    QWidget* target = name == QLatin1String("page") ? window->browser()->view() : window->control(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    target->setFocus();
    QWidget* expected = target->focusProxy() ? target->focusProxy() : target;
    ASSERT_TRUE(gui_test::waitUntil([&] { return QApplication::focusWidget() == expected; }, 5000)) << name.toStdString();
    // A freshly focused page drops its first keys: the key log types until the page takes them.
    if (name == QLatin1String("page")) {
      ASSERT_TRUE(gui_test::startPageKeyLog(window->browser()));
    }
  }
  // Presses `key` as the keyboard does: into the active window, where its own keys are taken before the focused widget's.
  void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(QApplication::activeWindow()->windowHandle(), key, mods);
  }
  // Presses `key` in the focused page and returns once the page has answered it.
  bool pressInPage(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    ReleasesFromPage released(window->browser());
    press(key, mods);
    return gui_test::waitUntil([&] { return released.keys.contains(key); });
  }
  void loadAndWait(const QString& url) {
    window->browser()->Navigate(url);
    ASSERT_TRUE(gui_test::waitUntil([&] { return window->text3() == url; })) << url.toStdString();
  }
  TempDriveC drive;
  gui_test::MessageCapture messages;
  Form1* window = nullptr;
};

}  // namespace

TEST_F(Form1Test, LoadShowsTheHomePageMaximizedWithItsDefaults) {
  // The very first request of a new window is the home page.
  ASSERT_FALSE(testServer().requests().isEmpty());
  EXPECT_TRUE(isPage(testServer().requests().first(), "qzone.qq.com", "/"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Tovik专用Morvane V6.0 公测版"));
  EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
  EXPECT_EQ(window->text2(), QString());
  EXPECT_EQ(window->text1(), QStringLiteral("\\Bin\\QQ.exe"));
  EXPECT_EQ(window->basewidth(), 14535);
  EXPECT_EQ(window->baseheight(), 10005);
}

TEST_F(Form1Test, EveryPageCommandOpensItsAddressOnce) {
  const struct {
    const char* item;  // menu item, or a button name
    const char* host;
    const char* path;
  } cases[] = {
      {"kj1qqnc", "rc.qzone.qq.com", "/myhome/happyfarm/"},
      {"kj2qqmc", "rc.qzone.qq.com", "/myhome/pasture/"},
      {"kj3qqkj", "qzone.qq.com", "/"},
      {"bqqkj", "qzone.qq.com", "/"},
      {"bqqnc", "rc.qzone.qq.com", "/myhome/happyfarm/"},
      {"bqqmc", "rc.qzone.qq.com", "/myhome/pasture/"},
      {"ncdl", "rc.qzone.qq.com", "/myhome/happyfarm/"},
      {"kjdl", "qzone.qq.com", "/"},
      {"qqmuchang", "rc.qzone.qq.com", "/myhome/358/"},
      {"qqhuateng", "rc.qzone.qq.com", "/myhome/flower/"},
      {"qqrzc", "rc.qzone.qq.com", "/myhome/11779/"},
      {"zhenduan", "appimg.qq.com", "/happyfarm/html/check.html"},
  };
  for (const auto& c : cases) {
    const QString name = QString::fromUtf8(c.item);
    expectOpens(
        [&] {
          if (QAction* a = window->item(name))
            a->trigger();
          else
            QTest::mouseClick(window->control(name), Qt::LeftButton);
        },
        QString::fromUtf8(c.host), QString::fromUtf8(c.path), c.item);
  }
}

TEST_F(Form1Test, RefreshReloadsTheCurrentPage) {
  loadAndWait(QStringLiteral("http://rc.qzone.qq.com/myhome/flower/"));
  expectOpens([&] { window->item(QStringLiteral("shuaxin"))->trigger(); }, "rc.qzone.qq.com", "/myhome/flower/", "shuaxin");
  expectOpens([&] { window->item(QStringLiteral("bsx"))->trigger(); }, "rc.qzone.qq.com", "/myhome/flower/", "bsx");
}

TEST_F(Form1Test, BackAndForwardFallBackToTheHomePage) {
  // Newest entry: forward has nowhere to go.
  expectOpens([&] { window->item(QStringLiteral("bqj"))->trigger(); }, "qzone.qq.com", "/", "forward at newest");
  loadAndWait(QStringLiteral("http://rc.qzone.qq.com/myhome/358/"));
  testServer().clearRequests();
  window->item(QStringLiteral("bht"))->trigger();
  ASSERT_TRUE(gui_test::waitUntil([&] { return window->text3() == QLatin1String("http://qzone.qq.com/"); }));
  window->item(QStringLiteral("bqj"))->trigger();
  ASSERT_TRUE(gui_test::waitUntil([&] { return window->text3() == QLatin1String("http://rc.qzone.qq.com/myhome/358/"); }));
}

TEST_F(Form1Test, ShortcutKeysWorkWhileTheBrowserHasTheFocus) {
  window->activateWindow();
  QWidget* focus = window->browser()->view()->focusProxy() ? window->browser()->view()->focusProxy() : window->browser()->view();
  focus->setFocus();
  ASSERT_TRUE(gui_test::waitUntil([&] { return QApplication::activeWindow() == window; }, 5000));
  expectOpens([&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8); }, "rc.qzone.qq.com", "/myhome/happyfarm/", "F8");
  expectOpens([&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete); }, "qzone.qq.com", "/", "Del");
  // F5 is no menu item: the page leaves it alone, and the page reloads.
  expectOpens([&] { press(Qt::Key_F5); }, "qzone.qq.com", "/", "F5 in the page");
  testServer().clearRequests();
  for (Qt::Key key : {Qt::Key_F9, Qt::Key_F10}) QTest::keyClick(QApplication::focusWidget(), key);
  // A key that opens a page: what the keys before it did came first.
  expectOpens([&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8); }, "rc.qzone.qq.com", "/myhome/happyfarm/",
              "F8 after F9 and F10");
  // With a time box focused F5 is nothing, and the menu keys still work.
  focusOn(QStringLiteral("Text01"));
  testServer().clearRequests();
  for (Qt::Key key : {Qt::Key_F5, Qt::Key_F9, Qt::Key_F10, Qt::Key_F11}) press(key);
  ASSERT_TRUE(gui_test::pageSentinel(window->browser()));
  EXPECT_EQ(pageRequests(), 0) << "F5 in a time box";
  expectOpens([&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8); }, "rc.qzone.qq.com", "/myhome/happyfarm/",
              "F8 after F5, F9, F10 and F11 in a time box");
}

// F5, Alt+Left and Alt+Right answer in the page as the system's browser
// control answered them there; anywhere else in the window they are nothing.
TEST_F(Form1Test, PageKeysAnswerOnlyWhileThePageHasTheFocus) {
  testServer().setRoute(QStringLiteral("/keys/a.html"), uncachedPage("<html><body>a</body></html>"));
  testServer().setRoute(QStringLiteral("/keys/b.html"), uncachedPage("<html><body>b</body></html>"));
  loadAndWait(QStringLiteral("http://rc.qzone.qq.com/keys/a.html"));
  loadAndWait(QStringLiteral("http://rc.qzone.qq.com/keys/b.html"));
  const Qt::KeyboardModifiers none = Qt::NoModifier, alt = Qt::AltModifier;
  const struct {
    const char* focus;  // "page", a control of the window, or "help" (a tool window)
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* opens;  // the path the key opens on rc.qzone.qq.com, or null for nothing
  } steps[] = {
      {"page", Qt::Key_F5, none, "/keys/b.html"},
      {"Text01", Qt::Key_F5, none, nullptr},
      {"Text02", Qt::Key_F5, none, nullptr},
      {"Check1", Qt::Key_F5, none, nullptr},
      {"help", Qt::Key_F5, none, nullptr},
      {"Text03", Qt::Key_Left, alt, nullptr},
      {"page", Qt::Key_Left, alt, "/keys/a.html"},
      {"Text01", Qt::Key_Right, alt, nullptr},
      {"page", Qt::Key_Right, alt, "/keys/b.html"},
      {"page", Qt::Key_Right, alt, nullptr},  // the newest entry; the menu's forward would open the home page
      {"page", Qt::Key_F5, Qt::ControlModifier, nullptr},
  };
  QString shown = QStringLiteral("http://rc.qzone.qq.com/keys/b.html");
  for (const auto& step : steps) {
    const std::string what = std::string(step.focus) + " " + QKeySequence(step.key | step.mods).toString().toStdString();
    SCOPED_TRACE(what);
    focusOn(QString::fromLatin1(step.focus));
    if (step.opens) {
      expectOpens([&] { press(step.key, step.mods); }, "rc.qzone.qq.com",
                  QString::fromLatin1(step.opens), what.c_str());
      shown = QStringLiteral("http://rc.qzone.qq.com") + QLatin1String(step.opens);
      continue;
    }
    testServer().clearRequests();
    if (QStringLiteral("page") == QLatin1String(step.focus))
      ASSERT_TRUE(pressInPage(step.key, step.mods));
    else
      press(step.key, step.mods);
    ASSERT_TRUE(gui_test::pageSentinel(window->browser()));
    EXPECT_EQ(pageRequests(), 0);
    EXPECT_EQ(window->browser()->currentUrl().toString(), shown);
  }
}

// A frame with the focus hands F5 on too: the frame sees the key, then the page reloads.
TEST_F(Form1Test, F5InAFrameReloadsThePage) {
  testServer().setRoute(QStringLiteral("/keys/framed.html"),
                        uncachedPage("<html><body><iframe src='http://user.qzone.qq.com/keys/frame.html'></iframe></body></html>"));
  testServer().setRoute(QStringLiteral("/keys/frame.html"),
                        uncachedPage(QByteArray("<html><body>frame<script>addEventListener('focus', function () {"
                                                " navigator.sendBeacon('/keys/frame-focused'); });</script>") +
                                     kTellKeys + "</body></html>"));
  loadAndWait(QStringLiteral("http://rc.qzone.qq.com/keys/framed.html"));
  ASSERT_TRUE(testServer().waitFor([](const Request& r) { return r.path == QLatin1String("/keys/frame.html"); }));
  focusOn(QStringLiteral("page"));
  window->browser()->page()->runJavaScript(QStringLiteral("document.querySelector('iframe').contentWindow.focus();"),
                                           QWebEngineScript::MainWorld);
  ASSERT_TRUE(testServer().waitFor([](const Request& r) { return r.path == QLatin1String("/keys/frame-focused"); }));
  testServer().clearRequests();
  press(Qt::Key_F5);
  ASSERT_TRUE(testServer().waitFor([](const Request& r) { return isPage(r, "rc.qzone.qq.com", "/keys/framed.html"); }));
  const int saw = requestIndex(QStringLiteral("/keys/saw-F5"));
  EXPECT_NE(saw, -1) << "the frame saw the key";
  EXPECT_LT(saw, requestIndex(QStringLiteral("/keys/framed.html")));
}

// A page that takes F5 itself sees it first. Without preventDefault the
// page reloads after it; with preventDefault it keeps the key, as in a browser.
TEST_F(Form1Test, APageSeesF5FirstAndKeepsItWithPreventDefault) {
  testServer().setRoute(QStringLiteral("/keys/listens.html"), uncachedPage(QByteArray("<html><body>") + kTellKeys + "</body></html>"));
  testServer().setRoute(QStringLiteral("/keys/keeps.html"),
                        uncachedPage("<html><body><script>var keptF5 = 0; addEventListener('keydown', function (e) {"
                                     " if (e.key === 'F5') { ++keptF5; e.preventDefault(); } });"
                                     "</script></body></html>"));
  loadAndWait(QStringLiteral("http://rc.qzone.qq.com/keys/keeps.html"));
  focusOn(QStringLiteral("page"));
  testServer().clearRequests();
  ASSERT_TRUE(pressInPage(Qt::Key_F5));
  ASSERT_TRUE(gui_test::pageSentinel(window->browser()));
  EXPECT_EQ(pageRequests(), 0) << "F5 after the page's preventDefault";
  EXPECT_EQ(gui_test::evaluateInPage(window->browser(), QStringLiteral("keptF5")).toInt(), 1)
      << "the same document, which kept the key";

  loadAndWait(QStringLiteral("http://rc.qzone.qq.com/keys/listens.html"));
  focusOn(QStringLiteral("page"));
  testServer().clearRequests();
  QSignalSpy completed(window->browser(), &WebBrowser::DocumentComplete);
  press(Qt::Key_F5);
  ASSERT_TRUE(testServer().waitFor([](const Request& r) { return isPage(r, "rc.qzone.qq.com", "/keys/listens.html"); }));
  const int saw = requestIndex(QStringLiteral("/keys/saw-F5"));
  EXPECT_NE(saw, -1) << "the page saw the key";
  EXPECT_LT(saw, requestIndex(QStringLiteral("/keys/listens.html"))) << "before it reloaded";
  EXPECT_TRUE(gui_test::waitUntil([&] { return !completed.isEmpty(); })) << "the reloaded page completes";
}

// Delete edits the field the player types in, the page's or a box of the
// window; only a Delete that the page leaves alone opens the login page.
TEST_F(Form1Test, DeleteEditsTheFocusedFieldAndOpensTheLoginPageOnlyWhenLeftAlone) {
  testServer().setRoute(QStringLiteral("/keys/login.html"), uncachedPage("<html><body><input id=u name=u value='12345'></body></html>"));
  loadAndWait(QStringLiteral("http://xui.ptlogin2.qq.com/keys/login.html"));
  focusOn(QStringLiteral("page"));
  ASSERT_EQ(gui_test::evaluateInPage(window->browser(), QStringLiteral("var f = document.getElementById('u'); f.focus();"
                                                                       " f.setSelectionRange(0, 0); document.activeElement.id"))
                .toString(),
            QStringLiteral("u"));
  testServer().clearRequests();
  ASSERT_TRUE(pressInPage(Qt::Key_Delete));
  ASSERT_TRUE(gui_test::pageSentinel(window->browser()));
  EXPECT_EQ(pageRequests(), 0) << "Delete in the page's field";
  EXPECT_EQ(gui_test::evaluateInPage(window->browser(), QStringLiteral("document.getElementById('u').value")).toString(),
            QStringLiteral("2345"));
  gui_test::screenshotIfAsked(QStringLiteral("delete-in-a-field"));

  focusOn(QStringLiteral("Text01"));
  auto* box = qobject_cast<QLineEdit*>(window->control(QStringLiteral("Text01")));
  box->setText(QStringLiteral("123"));
  box->setCursorPosition(0);
  testServer().clearRequests();
  press(Qt::Key_Delete);
  ASSERT_TRUE(gui_test::pageSentinel(window->browser()));
  EXPECT_EQ(pageRequests(), 0) << "Delete in a time box";
  EXPECT_EQ(box->text(), QStringLiteral("23"));

  focusOn(QStringLiteral("page"));
  gui_test::evaluateInPage(window->browser(), QStringLiteral("document.activeElement.blur(), 0"));
  expectOpens([&] { press(Qt::Key_Delete); }, "qzone.qq.com", "/", "Delete left alone by the page");
}

// A page that asks to be kept on leaving (beforeunload, after the player
// clicked in it, as browsers require) never traps the window: every
// navigation of the program's own leaves it.
TEST_F(Form1Test, APageThatAsksToBeKeptNeverTrapsTheWindow) {
  testServer().setRoute(QStringLiteral("/keys/keep.html"),
                        uncachedPage("<html><body style='margin:0'><div id=area style='width:400px;height:300px'>keep</div>"
                                     "<script>addEventListener('beforeunload', function (e) { e.preventDefault();"
                                     " e.returnValue = 'stay'; navigator.sendBeacon('/keys/asked'); });"
                                     "addEventListener('mousedown', function () { navigator.sendBeacon('/keys/clicked'); });"
                                     "</script></body></html>"));
  const struct {
    const char* what;
    std::function<void(Form1*)> command;
    const char* host;
    const char* path;
  } commands[] = {
      {"a game button", [](Form1* w) { qobject_cast<QPushButton*>(w->control(QStringLiteral("kj2qqmc")))->click(); },
       "rc.qzone.qq.com", "/myhome/pasture/"},
      {"the menu's refresh", [](Form1* w) { w->item(QStringLiteral("shuaxin"))->trigger(); }, "rc.qzone.qq.com",
       "/keys/keep.html"},
      {"Del's item", [](Form1* w) { w->item(QStringLiteral("kjdl"))->trigger(); }, "qzone.qq.com", "/"},
      {"back", [](Form1* w) { w->item(QStringLiteral("bht"))->trigger(); }, "qzone.qq.com", "/"},
  };
  int step = 0;
  for (const auto& c : commands) {
    SCOPED_TRACE(c.what);
    loadAndWait(QStringLiteral("http://rc.qzone.qq.com/keys/keep.html"));
    QWidget* page = window->browser()->view()->focusProxy() ? window->browser()->view()->focusProxy() : window->browser()->view();
    testServer().clearRequests();
    // A new point each time: the page's new document sees the pointer move to
    // it. The engine may pass over the first press after a document change:
    // the click is made again until the page has seen one.
    bool clicked = false;
    for (int tries = 0; tries < 5 && !clicked; ++tries) {
      ++step;
      gui_test::xClick(page->mapToGlobal(QPoint(40 + 5 * step, 40 + 5 * step)), 1);
      clicked = testServer().waitFor([](const Request& r) { return r.path == QLatin1String("/keys/clicked"); }, 3000);
    }
    ASSERT_TRUE(clicked);
    testServer().clearRequests();
    window->browser()->page()->runJavaScript(QStringLiteral("window.__kept = true"), QWebEngineScript::MainWorld);
    c.command(window);
    // A new document at the target: asked of the server (a reload), or shown
    // from the browser's cache (back to a page seen before).
    const QString target = QStringLiteral("http://") + c.host + c.path;
    const bool left = gui_test::waitUntil([&] {
      return gui_test::evaluateInPage(window->browser(), QStringLiteral("location.href + (window.__kept ? ' kept' : '')")).toString() == target;
    });
    EXPECT_TRUE(left) << "the window was trapped";
    EXPECT_TRUE(gui_test::waitUntil([&] { return window->browser()->currentUrl() == QUrl(target); }));
    if (&c == &commands[0]) gui_test::screenshotIfAsked(QStringLiteral("kept-page-left"));
  }
  EXPECT_TRUE(messages.texts().isEmpty()) << "the browser stays silent";
}

// A file field opens the file chooser at the player's click, and the page gets the chosen file.
TEST_F(Form1Test, APagesFileFieldOpensTheFileChooser) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("存档.txt"));
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write("save");
  out.close();
  testServer().setRoute(QStringLiteral("/keys/upload.html"),
                        uncachedPage("<html><body style='margin:0'><input type=file id=f style='position:absolute;left:0;top:0;"
                                     "width:300px;height:100px'></body></html>"));
  loadAndWait(QStringLiteral("http://rc.qzone.qq.com/keys/upload.html"));
  bool chooserOpened = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!chooser) return;
    chooserOpened = true;
    chooser->selectFile(file);
    static_cast<QDialog*>(chooser)->accept();
  });
  poll.start(50);
  QWidget* page = window->browser()->view()->focusProxy() ? window->browser()->view()->focusProxy() : window->browser()->view();
  gui_test::xClick(page->mapToGlobal(QPoint(40, 40)), 1);
  EXPECT_TRUE(gui_test::waitUntil([&] {
    return gui_test::evaluateInPage(window->browser(), QStringLiteral("var f = document.getElementById('f');"
                                                                      " f.files.length ? f.files[0].name : ''"))
               .toString() == QStringLiteral("存档.txt");
  }, 20000));
  EXPECT_TRUE(chooserOpened);
}

// A page's full-screen request is granted: the page area alone fills the
// screen; Esc, or the page's own exit, gives the window back as it was. F11
// does the same from the page, and the menus' keys go on working meanwhile.
TEST_F(Form1Test, FullScreenIsGrantedAndGivenBack) {
  testServer().setRoute(QStringLiteral("/keys/full.html"),
                        uncachedPage("<html><body style='margin:0'><button id=b style='position:absolute;left:0;top:0;"
                                     "width:300px;height:100px' onclick='document.documentElement.requestFullscreen()'>full</button>"
                                     "<script>document.addEventListener('fullscreenchange', function () {"
                                     " navigator.sendBeacon('/keys/fs-' + (document.fullscreenElement ? 'on' : 'off')); });"
                                     "</script></body></html>"));
  loadAndWait(QStringLiteral("http://rc.qzone.qq.com/keys/full.html"));
  const QRect designed = window->browser()->geometry();
  const Qt::WindowStates before = window->windowState();
  const auto fullScreen = [&] {
    return window->pageAreaFullScreen() && (window->windowState() & Qt::WindowFullScreen) && !window->menuBar()->isVisible() &&
           window->browser()->geometry() == window->clientArea()->rect();
  };
  const auto givenBack = [&] {
    return !window->pageAreaFullScreen() && window->windowState() == before && window->menuBar()->isVisible() &&
           window->browser()->geometry() == designed;
  };
  QWidget* page = window->browser()->view()->focusProxy() ? window->browser()->view()->focusProxy() : window->browser()->view();

  testServer().clearRequests();
  gui_test::xClick(page->mapToGlobal(QPoint(40, 40)), 1);
  ASSERT_TRUE(testServer().waitFor([](const Request& r) { return r.path == QLatin1String("/keys/fs-on"); })) << "the page's request";
  EXPECT_TRUE(gui_test::waitUntil(fullScreen));
  gui_test::screenshotIfAsked(QStringLiteral("full-screen"));
  // A menu's key works with the menu bar hidden.
  expectOpens([&] { press(Qt::Key_F8); }, "rc.qzone.qq.com", "/myhome/happyfarm/", "F8 in full screen");
  ASSERT_TRUE(gui_test::waitUntil(givenBack)) << "the page that asked is gone: so is its full screen";

  loadAndWait(QStringLiteral("http://rc.qzone.qq.com/keys/full.html"));
  testServer().clearRequests();
  gui_test::xClick(page->mapToGlobal(QPoint(40, 40)), 1);
  ASSERT_TRUE(gui_test::waitUntil(fullScreen));
  press(Qt::Key_Escape);
  EXPECT_TRUE(testServer().waitFor([](const Request& r) { return r.path == QLatin1String("/keys/fs-off"); })) << "the page is told";
  EXPECT_TRUE(gui_test::waitUntil(givenBack));

  focusOn(QStringLiteral("page"));
  ASSERT_TRUE(pressInPage(Qt::Key_F11));
  EXPECT_TRUE(gui_test::waitUntil(fullScreen)) << "F11";
  focusOn(QStringLiteral("page"));
  ASSERT_TRUE(pressInPage(Qt::Key_F11));
  EXPECT_TRUE(gui_test::waitUntil(givenBack)) << "F11 again";
  focusOn(QStringLiteral("Text01"));
  press(Qt::Key_F11);
  gui_test::xRoundTrip();
  EXPECT_FALSE(window->pageAreaFullScreen()) << "F11 in a time box";
}

TEST_F(Form1Test, PersonalPageGivesTheNumberAndCaption) {
  loadAndWait(QStringLiteral("http://user.qzone.qq.com/123456"));
  EXPECT_EQ(window->text2(), QStringLiteral("123456"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("【123456】Tovik专用Morvane V6.0 公测版"));
  // "#" anywhere: recorded, but number and caption keep their values.
  loadAndWait(QStringLiteral("http://user.qzone.qq.com/999#top"));
  EXPECT_EQ(window->text2(), QStringLiteral("123456"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("【123456】Tovik专用Morvane V6.0 公测版"));
}

TEST_F(Form1Test, FramesCompleteToo) {
  RecordingHttpServer::Reply page;
  page.body = "<html><body><iframe src='http://user.qzone.qq.com/777'></iframe></body></html>";
  testServer().setRoute(QStringLiteral("/framed.html"), page);
  QSignalSpy completed(window->browser(), &WebBrowser::DocumentComplete);
  loadAndWait(QStringLiteral("http://rc.qzone.qq.com/framed.html"));
  ASSERT_TRUE(gui_test::waitUntil([&] { return window->text2() == QLatin1String("777"); }));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("【777】Tovik专用Morvane V6.0 公测版"));
  // The frame completed before the page that holds it: the page's address is the last one recorded.
  ASSERT_TRUE(gui_test::pageSentinel(window->browser()));
  EXPECT_EQ(window->text3(), QStringLiteral("http://rc.qzone.qq.com/framed.html"));
  QStringList order;
  for (const QList<QVariant>& args : completed) order << args.at(0).toString();
  EXPECT_EQ(order, QStringList({QStringLiteral("http://user.qzone.qq.com/777"), QStringLiteral("http://rc.qzone.qq.com/framed.html")}));
}

TEST_F(Form1Test, OneClickPageNeedsASeenAccount) {
  window->item(QStringLiteral("dly"))->trigger();
  EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("警告：未检测到有QQ帐号登录到QQ空间！")});
  loadAndWait(QStringLiteral("http://user.qzone.qq.com/123456"));
  expectOpens([&] { window->item(QStringLiteral("dly"))->trigger(); }, "z.qzone.com", "/yj/farm/", "dly");
}

TEST_F(Form1Test, PageNewWindowRequestsOpenAFurtherMainWindow) {
  RecordingHttpServer::Reply page;
  page.body =
      "<html><body><a id='l' target='_blank' href='http://rc.qzone.qq.com/myhome/pasture/'>x</a>"
      "<script>function go(){ window.open('http://rc.qzone.qq.com/myhome/flower/'); }</script></body></html>";
  testServer().setRoute(QStringLiteral("/opener.html"), page);
  loadAndWait(QStringLiteral("http://rc.qzone.qq.com/opener.html"));
  testServer().clearRequests();
  window->browser()->runScript(QStringLiteral("document.getElementById('l').click();"), [](const QVariant&) {});
  ASSERT_TRUE(gui_test::waitUntil([] { return gui_test::session().mainWindows().size() == 2; }));
  Form1* second = gui_test::session().mainWindows().at(1);
  ASSERT_TRUE(gui_test::waitUntil([&] { return second->text3() == QLatin1String("http://rc.qzone.qq.com/myhome/pasture/"); }));
  EXPECT_TRUE(second->isVisible());
  EXPECT_TRUE(second->windowState() & Qt::WindowMaximized);
  EXPECT_TRUE(second->browser()->RegisterAsBrowser());
  EXPECT_NE(second->tray(), window->tray());
  EXPECT_EQ(gui_test::session().defaultWindow(), window);
  EXPECT_EQ(window->text3(), QStringLiteral("http://rc.qzone.qq.com/opener.html"));

  // A script's window.open does the same.
  window->browser()->page()->runJavaScript(QStringLiteral("go();"), QWebEngineScript::MainWorld);
  ASSERT_TRUE(gui_test::waitUntil([] { return gui_test::session().mainWindows().size() == 3; }));
  Form1* third = gui_test::session().mainWindows().at(2);
  ASSERT_TRUE(gui_test::waitUntil([&] { return third->text3() == QLatin1String("http://rc.qzone.qq.com/myhome/flower/"); }));
  EXPECT_TRUE(third->isVisible());
}

TEST_F(Form1Test, PageScriptsCannotCloseTheWindowOrShowDialogs) {
  RecordingHttpServer::Reply page;
  page.body = "<html><body><script>alert('x'); confirm('y'); window.close();"
              "setTimeout(function(){ new Image().src = '/close-tried'; }, 0);</script></body></html>";
  testServer().setRoute(QStringLiteral("/closer.html"), page);
  loadAndWait(QStringLiteral("http://rc.qzone.qq.com/closer.html"));
  ASSERT_TRUE(testServer().waitFor([](const Request& r) { return r.path == QLatin1String("/close-tried"); }));
  // The close request travels from the page to the window before any answer after it.
  gui_test::evaluateInPage(window->browser(), QStringLiteral("1"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(gui_test::session().defaultWindow(), window);
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible() && qobject_cast<QDialog*>(w)) << w->metaObject()->className();
}

// A window opened by a script may be closed by its own first page (Chromium
// honours window.close() there); the close is refused and the window stays.
TEST_F(Form1Test, PageOpenedByAScriptCannotCloseItsWindow) {
  RecordingHttpServer::Reply opener;
  opener.body = "<html><body><script>function go(){ window.open('/self-closer.html'); }</script></body></html>";
  testServer().setRoute(QStringLiteral("/opens-closer.html"), opener);
  RecordingHttpServer::Reply closer;
  closer.body = "<html><body><script>setTimeout(function(){ window.close(); "
                "new Image().src = '/close-tried'; }, 100);</script></body></html>";
  testServer().setRoute(QStringLiteral("/self-closer.html"), closer);
  loadAndWait(QStringLiteral("http://rc.qzone.qq.com/opens-closer.html"));
  window->browser()->page()->runJavaScript(QStringLiteral("go();"), QWebEngineScript::MainWorld);
  ASSERT_TRUE(gui_test::waitUntil([] { return gui_test::session().mainWindows().size() == 2; }));
  QPointer<Form1> opened = gui_test::session().mainWindows().at(1);
  ASSERT_TRUE(testServer().waitFor([](const Request& r) { return r.path == QLatin1String("/close-tried"); }));
  // The close request travels from the page to the window before any answer after it.
  gui_test::evaluateInPage(opened->browser(), QStringLiteral("1"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(opened.isNull()) << "the window was closed";
  EXPECT_TRUE(opened->isVisible());
  EXPECT_EQ(gui_test::session().mainWindows().size(), 2);
}

TEST_F(Form1Test, ResizeScalesControlsFromTheirDesign) {
  window->showNormal();
  QWidget* client = window->clientArea();
  client->resize(969, 667);  // the designed 14535 x 10005 twips
  QCoreApplication::processEvents();
  EXPECT_EQ(window->control(QStringLiteral("Command01"))->geometry(), QRect(496, 0, 65, 17));
  EXPECT_EQ(window->control(QStringLiteral("Check1"))->geometry(), QRect(640, -16, 137, 49));
  client->resize(969 * 2, 667);
  QCoreApplication::processEvents();
  EXPECT_EQ(window->control(QStringLiteral("Command01"))->geometry(), QRect(992, 0, 130, 17));
  EXPECT_EQ(window->control(QStringLiteral("Check1"))->geometry(), QRect(1280, -16, 274, 49));
  EXPECT_EQ(window->layoutTag(window->control(QStringLiteral("Check1"))), QStringLiteral("9600 -240 2055 735 "));
}

// Every control of the designed table, the browser included, at design size
// and after the client grows to 4/3: each edge scales with its own axis.
TEST_F(Form1Test, EveryControlScalesWithTheClientArea) {
  window->showNormal();
  QWidget* client = window->clientArea();
  ASSERT_EQ(control_design::controls().size(), 19u);
  for (const QSize size : {QSize(969, 667), QSize(1292, 889)}) {
    client->resize(size);
    QCoreApplication::processEvents();
    const double fx = size.width() * 15.0 / 14535, fy = size.height() * 15.0 / 10005;
    for (const control_design::Control& d : control_design::controls()) {
      QWidget* w = window->control(QString::fromLatin1(d.name));
      ASSERT_NE(w, nullptr) << d.name;
      const QRect expected(qRound(d.left * fx / 15), qRound(d.top * fy / 15), qRound(d.width * fx / 15),
                           qRound(d.height * fy / 15));
      EXPECT_EQ(w->geometry(), expected) << d.name << " at " << size.width() << "x" << size.height();
    }
  }
}

// Back with nowhere to go opens the home page, as forward does.
TEST_F(Form1Test, BackWithNoHistoryOpensTheHomePage) {
  expectOpens([&] { window->item(QStringLiteral("bht"))->trigger(); }, "qzone.qq.com", "/", "back at the first page");
}

TEST_F(Form1Test, MinimizingSwitchesThePlayAidsOff) {
  auto* check1 = qobject_cast<QCheckBox*>(window->control(QStringLiteral("Check1")));
  auto* check2 = qobject_cast<QCheckBox*>(window->control(QStringLiteral("Check2")));
  check1->setChecked(true);
  check2->setChecked(true);
  window->item(QStringLiteral("zxh"))->trigger();
  ASSERT_TRUE(gui_test::waitUntil([&] { return !check1->isChecked() && !check2->isChecked(); }, 5000));
  window->item(QStringLiteral("zdh"))->trigger();
  EXPECT_FALSE(check1->isChecked());
  EXPECT_FALSE(check2->isChecked());
}

TEST_F(Form1Test, RightClickOnTheSurfaceOpensThePagePopup) {
  window->showNormal();
  QWidget* client = window->clientArea();
  QTest::mouseClick(client, Qt::LeftButton, {}, QPoint(300, 8));
  EXPECT_FALSE(window->popup(QStringLiteral("yj"))->isVisible());
  QTest::mousePress(client, Qt::RightButton, {}, QPoint(300, 8));
  ASSERT_TRUE(gui_test::waitUntil([&] { return window->popup(QStringLiteral("yj"))->isVisible(); }, 5000));
  window->popup(QStringLiteral("yj"))->close();
}

TEST_F(Form1Test, LeftPressWhileTheRightButtonIsHeldOpensNoPopup) {
  window->showNormal();
  QWidget* client = window->clientArea();
  const QPoint at(300, 8);
  QMouseEvent press(QEvent::MouseButtonPress, at, client->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(client, &press);
  EXPECT_FALSE(window->popup(QStringLiteral("yj"))->isVisible());
  // The same press with the right button alone opens it at once: the check above came after the handler.
  QMouseEvent right(QEvent::MouseButtonPress, at, client->mapToGlobal(at), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(client, &right);
  EXPECT_TRUE(window->popup(QStringLiteral("yj"))->isVisible());
  window->popup(QStringLiteral("yj"))->close();
}

// A real pointer click on the left quarter of each time box focuses that box.
TEST_F(Form1Test, EveryTimeBoxTakesAClickOnItsLeftPart) {
  window->showNormal();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  for (const char* name : {"Text01", "Text02", "Text03"}) {
    auto* box = qobject_cast<QLineEdit*>(window->control(QString::fromLatin1(name)));
    ASSERT_TRUE(box && box->isVisible()) << name;
    window->browser()->view()->setFocus();
    const QPoint leftQuarter(box->width() / 8, box->height() / 2);
    gui_test::xClick(box->mapToGlobal(leftQuarter), 1);
    EXPECT_TRUE(gui_test::waitUntil([&] { return box->hasFocus(); }, 5000))
        << name << " focus is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
  }
}

TEST_F(Form1Test, ExitClosesTheWindowAndUnloadsTheStartUpWindow) {
  gui_test::closeAllWindows();
  gui_test::session().start();
  window = gui_test::session().defaultWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(gui_test::session().startupForm(), nullptr);
  QPointer<Form1> guard(window);
  window->item(QStringLiteral("end"))->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());
  EXPECT_EQ(gui_test::session().startupForm(), nullptr);
}

TEST_F(Form1Test, QqCommandsWarnWhenTheClientIsNotInstalled) {
  ASSERT_EQ(window->text1(), QStringLiteral("\\Bin\\QQ.exe"));
  window->item(QStringLiteral("qq"))->trigger();
  window->item(QStringLiteral("ayxqq"))->trigger();
  EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("警告：你的电脑没安装QQ程序或者QQ程序版本过低！"),
                                          QStringLiteral("警告：你的电脑没安装QQ程序或者QQ程序版本不对应！")}));
}

TEST_F(Form1Test, MakerSiteWithoutABrowserGivesAMessage) {
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", drive.root().toLocal8Bit());  // no xdg-open here
  window->item(QStringLiteral("aDRAVO"))->trigger();
  qputenv("PATH", path);
  ASSERT_EQ(messages.texts().size(), 1);
  EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("http://www.tovik-studio.example.com/")));
  EXPECT_TRUE(window->isVisible());
}

// The key table's rows as the player meets them, with the focus in a page that
// leaves every key alone and in one that keeps every key (preventDefault):
// where each key acts (does the page see it at all) and what it does.
TEST_F(Form1Test, EachKeyActsWhereTheKeyTableSaysWithThePageKeepingItOrNot) {
  testServer().setRoute(QStringLiteral("/keys/first.html"), uncachedPage("<html><body>first</body></html>"));
  testServer().setRoute(QStringLiteral("/keys/leaves.html"), uncachedPage("<html><body>leaves</body></html>"));
  testServer().setRoute(QStringLiteral("/keys/keeps.html"),
                        uncachedPage("<html><body>keeps<script>addEventListener('keydown', function (e) {"
                                     " e.preventDefault(); });</script></body></html>"));
  enum class Effect { Mute, Zoom, Reload, Back, FarmLogin, CountdownList, Nothing };
  const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier, alt = Qt::AltModifier;
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool pageKeeps;
    bool pageSees;  // the page's document got the key down
    Effect effect;
  } cases[] = {
      // Before the page: the page never sees them, so cannot keep them.
      {Qt::Key_M, ctrl, false, false, Effect::Mute},
      {Qt::Key_M, ctrl, true, false, Effect::Mute},
      {Qt::Key_Equal, ctrl, false, false, Effect::Zoom},
      {Qt::Key_Equal, ctrl, true, false, Effect::Zoom},
      // After the page: it sees them first and keeps them with preventDefault.
      {Qt::Key_F5, none, false, true, Effect::Reload},
      {Qt::Key_F5, none, true, true, Effect::Nothing},
      {Qt::Key_Left, alt, false, true, Effect::Back},
      {Qt::Key_Left, alt, true, true, Effect::Nothing},
      // Menu items: their item, whatever the page would do.
      {Qt::Key_F8, none, false, false, Effect::FarmLogin},
      {Qt::Key_F8, none, true, false, Effect::FarmLogin},
      {Qt::Key_F4, none, false, false, Effect::CountdownList},
      {Qt::Key_F4, none, true, false, Effect::CountdownList},
      // No row: the page's.
      {Qt::Key_F9, none, false, true, Effect::Nothing},
      {Qt::Key_R, ctrl, true, true, Effect::Nothing},
  };
  ProgramSession& session = gui_test::session();
  for (const auto& c : cases) {
    const QString page = QStringLiteral("http://rc.qzone.qq.com/keys/") + (c.pageKeeps ? "keeps.html" : "leaves.html");
    const std::string what = QKeySequence(c.key | c.mods).toString().toStdString() + (c.pageKeeps ? " kept" : " left");
    SCOPED_TRACE(what);
    loadAndWait(QStringLiteral("http://rc.qzone.qq.com/keys/first.html"));
    loadAndWait(page);
    focusOn(QStringLiteral("page"));
    const bool muted = session.pagesMuted();
    const double zoom = window->browser()->page()->zoomFactor();
    testServer().clearRequests();
    const auto opens = [&](const char* path) {
      expectOpens([&] { press(c.key, c.mods); }, QStringLiteral("rc.qzone.qq.com"), QLatin1String(path), what.c_str());
    };
    switch (c.effect) {
      case Effect::Mute:
        ASSERT_TRUE(pressInPage(c.key, c.mods));
        EXPECT_NE(session.pagesMuted(), muted);
        session.setPagesMuted(muted);
        break;
      case Effect::Zoom:
        ASSERT_TRUE(pressInPage(c.key, c.mods));
        EXPECT_GT(window->browser()->page()->zoomFactor(), zoom);
        session.zoomHost(QStringLiteral("rc.qzone.qq.com"), zoom);
        break;
      case Effect::Reload:
        opens(c.pageKeeps ? "/keys/keeps.html" : "/keys/leaves.html");
        break;
      case Effect::Back:
        opens("/keys/first.html");
        break;
      case Effect::FarmLogin:
        opens("/myhome/happyfarm/");
        break;
      case Effect::CountdownList:
        press(c.key, c.mods);
        EXPECT_TRUE(gui_test::waitUntil([&] { return session.countdownList() != nullptr; }));
        if (session.countdownList()) session.countdownList()->deleteLater();
        ASSERT_TRUE(gui_test::waitUntil([&] { return session.countdownList() == nullptr; }));
        break;
      case Effect::Nothing:
        ASSERT_TRUE(pressInPage(c.key, c.mods));
        ASSERT_TRUE(gui_test::pageSentinel(window->browser()));
        EXPECT_EQ(pageRequests(), 0);
        EXPECT_EQ(window->browser()->currentUrl().toString(), page);
        EXPECT_EQ(session.pagesMuted(), muted);
        EXPECT_DOUBLE_EQ(window->browser()->page()->zoomFactor(), zoom);
        break;
    }
    // The keys that leave the page where it is: did its document see the key?
    if (c.effect == Effect::Mute || c.effect == Effect::Zoom || c.effect == Effect::Nothing ||
        c.effect == Effect::CountdownList) {
      window->activateWindow();
      const QStringList log = gui_test::pageKeyLog(window->browser());
      const bool sawDown = std::any_of(log.begin(), log.end(), [&](const QString& e) {
        return e.startsWith(QStringLiteral("down ")) && !e.startsWith(QStringLiteral("down Control ")) &&
               !e.startsWith(QStringLiteral("down Alt ")) && !e.startsWith(QStringLiteral("down Shift "));
      });
      EXPECT_EQ(sawDown, c.pageSees) << log.join(QLatin1Char('|')).toStdString();
    }
  }
}
