#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "core/Session.h"
#include "mainwindow/ControlDesign.h"
#include "mainwindow/Form1.h"
#include "mainwindow/TrayIcon.h"
#include "platform/WebBrowser.h"
#include "startup/Form0.h"
#include "core/MorvanePaths.h"
#include "support/GuiHelpers.h"
#include "support/RecordingHttpServer.h"
#include "support/TempDriveC.h"

namespace {

using Request = RecordingHttpServer::Request;

bool isPage(const Request& r, const QString& host, const QString& path) {
  return r.method == QLatin1String("GET") && r.host == host && r.path == path;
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
  testServer().clearRequests();
  for (Qt::Key key : {Qt::Key_F5, Qt::Key_F9, Qt::Key_F10, Qt::Key_F11}) QTest::keyClick(QApplication::focusWidget(), key);
  // A key that opens a page: what the keys before it did came first.
  expectOpens([&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8); }, "rc.qzone.qq.com", "/myhome/happyfarm/",
              "F8 after F5, F9, F10 and F11");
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
