// Each stored account plays in a window of its own, with a browser store of
// its own: two accounts logged in at once, each page (and each movie's
// bridged request) answered as its own user, and one window per account.
#include <gtest/gtest.h>

#include <QDir>
#include <QSet>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "core/MorvanePaths.h"
#include "app/ProgramSession.h"
#include "core/SettingsStore.h"
#include "platform/text/Gbk.h"
#include "mainwindow/Form1.h"
#include "mainwindow/TrayIcon.h"
#include "support/GuiHelpers.h"
#include "support/RecordingHttpServer.h"
#include "support/TempDriveC.h"
#include "web/BrowserProfile.h"
#include "web/WebBrowser.h"

namespace {

using Request = RecordingHttpServer::Request;

RecordingHttpServer::Reply reply(const QByteArray& body, const QByteArray& type, QList<QByteArray> headers = {}) {
  RecordingHttpServer::Reply r;
  r.body = body;
  r.contentType = type;
  r.extraHeaders = std::move(headers);
  return r;
}

class AccountWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RecordingHttpServer& server = testServer();
    for (const char* user : {"alice", "bob"})
      server.setRoute(QStringLiteral("/acct/login-") + QLatin1String(user),
                      reply("logged in", "text/html", {"Set-Cookie: uid=" + QByteArray(user) + "; Max-Age=86400; Path=/"}));
    server.setRoute(QStringLiteral("data.assets.test"), QStringLiteral("/crossdomain.xml"),
                    reply("<cross-domain-policy><allow-access-from domain=\"*.qzone.qq.com\"/></cross-domain-policy>", "text/xml"));
    server.setRoute(QStringLiteral("data.assets.test"), QStringLiteral("/acct/echo.txt"), reply("echo", "text/plain"));
  }
  void TearDown() override { gui_test::closeAllWindows(); }
  // Opens `url` and waits for that load to finish (not an earlier page's).
  bool load(Form1* w, const QString& url) {
    bool done = false;
    const QMetaObject::Connection c = QObject::connect(w->browser()->page(), &QWebEnginePage::loadFinished, w, [&](bool) {
      done = w->browser()->currentUrl() == QUrl(url);
    });
    w->browser()->Navigate(url);
    const bool loaded = gui_test::waitUntil([&] { return done; }, 20000);
    QObject::disconnect(c);
    return loaded;
  }
  // The Cookie header of the request for `path` (with its query), "(none)" when it never came.
  static QString cookieOf(const QString& host, const QString& path) {
    for (const Request& r : testServer().requests())
      if (r.host == host && r.path == path) return r.cookie;
    return QStringLiteral("(none)");
  }
  // A movie's request through the bridge, from the window's page; true once answered.
  static bool bridged(Form1* w, const QString& target) {
    gui_test::evaluateInPage(w->browser(), QStringLiteral(
        "window.__done = false; var x = new XMLHttpRequest();"
        "x.open('GET', 'morvane-player://net/fetch?m=GET&u=' + encodeURIComponent('%1'));"
        "x.onloadend = function () { __done = x.status; }; x.send(); 0").arg(target));
    return gui_test::waitUntil([&] { return gui_test::evaluateInPage(w->browser(), QStringLiteral("__done")).toInt() == 200; });
  }

  TempDriveC drive;
  gui_test::MessageCapture messages;
  ProgramSession& session = gui_test::session();
};

TEST_F(AccountWindows, TwoAccountsPlayAtOnceEachWithItsOwnLogin) {
  // The settings file names slot 1 and holds its password; slot 2 keeps its default label.
  QByteArray file = SettingsStore::defaultFileBytes();
  file.replace(gbk::encode(QStringLiteral("yy01=自定义1")), gbk::encode(QStringLiteral("yy01=农场大号")));
  file.replace("xx01=0", "xx01=pw-secret");
  drive.writeFile(paths::settingsFile(), file);
  session.start();
  Form1* shared = session.defaultWindow();
  Form1* one = session.openAccountWindow(1);
  Form1* two = session.openAccountWindow(2);
  ASSERT_NE(one, two);
  EXPECT_EQ(one->account(), 1);
  EXPECT_EQ(two->account(), 2);
  EXPECT_NE(one->browser()->page()->profile(), two->browser()->page()->profile());
  EXPECT_NE(one->browser()->page()->profile(), shared->browser()->page()->profile());

  // Each logs in, on the game host and on another host its movie loads from.
  ASSERT_TRUE(load(one, QStringLiteral("http://user.qzone.qq.com/acct/login-alice")));
  ASSERT_TRUE(load(two, QStringLiteral("http://user.qzone.qq.com/acct/login-bob")));
  ASSERT_TRUE(load(one, QStringLiteral("http://data.assets.test/acct/login-alice")));
  ASSERT_TRUE(load(two, QStringLiteral("http://data.assets.test/acct/login-bob")));
  ASSERT_TRUE(load(one, QStringLiteral("http://user.qzone.qq.com/acct/whoami?w=1")));
  ASSERT_TRUE(load(two, QStringLiteral("http://user.qzone.qq.com/acct/whoami?w=2")));
  ASSERT_TRUE(load(shared, QStringLiteral("http://user.qzone.qq.com/acct/whoami?w=0")));
  EXPECT_EQ(cookieOf(QStringLiteral("user.qzone.qq.com"), QStringLiteral("/acct/whoami?w=1")), QStringLiteral("uid=alice"));
  EXPECT_EQ(cookieOf(QStringLiteral("user.qzone.qq.com"), QStringLiteral("/acct/whoami?w=2")), QStringLiteral("uid=bob"));
  EXPECT_EQ(cookieOf(QStringLiteral("user.qzone.qq.com"), QStringLiteral("/acct/whoami?w=0")), QString()) << "the shared store has neither";

  // A movie's bridged request carries its own window's cookies, nothing of the other's.
  ASSERT_TRUE(bridged(one, QStringLiteral("http://data.assets.test/acct/echo.txt?w=1")));
  ASSERT_TRUE(bridged(two, QStringLiteral("http://data.assets.test/acct/echo.txt?w=2")));
  EXPECT_EQ(cookieOf(QStringLiteral("data.assets.test"), QStringLiteral("/acct/echo.txt?w=1")), QStringLiteral("uid=alice"));
  EXPECT_EQ(cookieOf(QStringLiteral("data.assets.test"), QStringLiteral("/acct/echo.txt?w=2")), QStringLiteral("uid=bob"));

  // The window and its tray icon say whose it is, never with the password.
  EXPECT_TRUE(one->windowTitle().endsWith(QStringLiteral(" — 帐号1（农场大号）"))) << one->windowTitle().toStdString();
  EXPECT_TRUE(two->windowTitle().endsWith(QStringLiteral(" — 帐号2（自定义2）"))) << two->windowTitle().toStdString();
  EXPECT_FALSE(shared->windowTitle().contains(QStringLiteral("帐号")));
  EXPECT_TRUE(one->tray()->icon()->toolTip().contains(QStringLiteral("帐号1（农场大号）")));
  for (Form1* w : {one, two, shared}) {
    EXPECT_FALSE(w->windowTitle().contains(QStringLiteral("pw-secret")));
    EXPECT_FALSE(w->tray()->icon()->toolTip().contains(QStringLiteral("pw-secret")));
  }

  // One window per account: asked again, the same one comes to the front.
  const qsizetype windows = session.mainWindows().size();
  shared->activateWindow();
  EXPECT_EQ(session.openAccountWindow(1), one);
  EXPECT_EQ(session.mainWindows().size(), windows);
  EXPECT_TRUE(QTest::qWaitForWindowActive(one));
}

// Each account's store is a store of its own on disk, kept across restarts:
// two accounts given one store would leave the second off the record.
TEST_F(AccountWindows, EveryAccountHasAStoreOfItsOwnOnDisk) {
  session.start();
  QSet<QString> folders, names;
  for (int account = 0; account <= 3; ++account) {
    SCOPED_TRACE(account);
    BrowserProfile& store = account == 0 ? session.browserProfile() : session.accountProfile(account);
    EXPECT_EQ(store.account(), account);
    EXPECT_TRUE(store.persistent()) << store.problem().toStdString();
    EXPECT_EQ(store.storageFolder(), BrowserProfile::storageFolderFor(account));
    EXPECT_TRUE(QDir(store.storageFolder()).exists());
    folders.insert(store.storageFolder());
    names.insert(store.profile()->storageName());
  }
  EXPECT_EQ(folders.size(), 4);
  EXPECT_EQ(names.size(), 4);
}

// A page's new window in an account's window keeps the account's login.
TEST_F(AccountWindows, APagesNewWindowKeepsItsAccountsStore) {
  Form1* one = session.openAccountWindow(1);
  WebBrowser* popup = session.openPageWindow(one->account())->browser();
  EXPECT_EQ(popup->page()->profile(), one->browser()->page()->profile());
}

}  // namespace
