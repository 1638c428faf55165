// A page whose process dies or that stops answering: the browser area says
// what happened, the page comes back (by itself once, or from the player's
// choice), and the login survives. The page processes are ended from here
// the way the system ends a program that runs out of memory.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPushButton>
#include <QTcpServer>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include "platform/process/ProcessEnd.h"
#include "support/BrowserWindowTest.h"
#include "support/ExtraHostRules.h"
#include "support/GuiHelpers.h"
#include "support/RecordingHttpServer.h"
#include "web/PageTroublePanel.h"
#include "web/PageWatch.h"
#include "web/WebBrowser.h"

namespace {

// A port nothing listens on, found once: a connection there is refused.
quint16 closedPort() {
  static const quint16 port = [] {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
  }();
  return port;
}

}  // namespace

// A name that does not resolve, and a host whose server refuses connections.
QByteArray gui_test::extraHostRules() {
  return "MAP nowhere.qzone.qq.com ~NOTFOUND, MAP down.qzone.qq.com 127.0.0.1:" + QByteArray::number(closedPort());
}

namespace {

constexpr int kWaitMs = 30000;  // generous: the machine is shared
const char kPage[] = "<!doctype html><html><head><meta charset=\"utf-8\"><title>farm</title></head><body>farm</body></html>";

class PageWatchTest : public BrowserWindowTest {
 protected:
  void SetUp() override {
    BrowserWindowTest::SetUp();
    RecordingHttpServer::Reply page;
    page.body = kPage;
    testServer().setRoute(QStringLiteral("/watch/farm.html"), page);
    ASSERT_TRUE(navigate(QStringLiteral("http://nc.qzone.qq.com/watch/farm.html")));
  }

  PageWatch& watch() { return *m_browser->pageWatch(); }
  // Requests for the page's document so far.
  static int pageLoads() {
    return testServer().count([](const RecordingHttpServer::Request& r) { return r.path == QLatin1String("/watch/farm.html"); });
  }
  PageTroublePanel& panel() { return *m_browser->troublePanel(); }
  bool waitForState(PageWatch::State state, int ms = kWaitMs) {
    return gui_test::waitUntil([&] { return watch().state() == state; }, ms);
  }
  // Ends the page's process as the system does when memory runs out.
  bool killPageProcess() {
    const qint64 pid = m_browser->page()->renderProcessPid();
    return pid > 0 && process_end::killNow(pid);
  }
  // Whether the page's document answers (only asked of a page known to be alive).
  QString marker() { return gui_test::evaluateInPage(m_browser, QStringLiteral("String(window.__mark)")).toString(); }
  bool backAndAnswering() {
    return waitForState(PageWatch::State::Alive) &&
           gui_test::waitUntil([&] { return gui_test::evaluateInPage(m_browser, QStringLiteral("document.title")).toString() ==
                                            QLatin1String("farm"); }, kWaitMs);
  }
};

// Killed: the message says so where the page was, with the page's address,
// and the reload button brings the page back with its login.
TEST_F(PageWatchTest, AKilledPageSaysSoAndComesBackFromTheButton) {
  PageWatch::Timing timing;
  timing.minAliveMs = 24 * 3600 * 1000;  // never back by itself here
  watch().setTiming(timing);
  gui_test::evaluateInPage(m_browser, QStringLiteral("document.cookie = 'login=kept; max-age=86400; path=/', window.__mark = 'old', 0"));
  ASSERT_TRUE(killPageProcess());
  ASSERT_TRUE(waitForState(PageWatch::State::Dead));
  EXPECT_TRUE(panel().isVisible());
  EXPECT_EQ(panel().geometry(), m_browser->rect());
  EXPECT_EQ(panel().title(), QStringLiteral("网页已停止运行"));
  EXPECT_TRUE(panel().detail().contains(QStringLiteral("内存不足"))) << panel().detail().toStdString();
  EXPECT_TRUE(panel().detail().contains(QStringLiteral("http://nc.qzone.qq.com/watch/farm.html")));
  EXPECT_FALSE(panel().waitButton()->isVisible());
  // It stays so: no reload is due, and the button's is the only load after the death.
  EXPECT_EQ(watch().msToReload(), -1);
  const int loadsBefore = pageLoads();

  panel().reloadButton()->click();
  ASSERT_TRUE(backAndAnswering());
  EXPECT_EQ(pageLoads(), loadsBefore + 1);
  EXPECT_FALSE(panel().isVisible());
  EXPECT_EQ(marker(), QStringLiteral("undefined"));  // a new document
  EXPECT_TRUE(gui_test::evaluateInPage(m_browser, QStringLiteral("document.cookie")).toString().contains(QStringLiteral("login=kept")));
}

// A page that ran a while comes back by itself once; dying again soon after,
// it waits for the player, so a page that dies at its start never loops.
TEST_F(PageWatchTest, APageComesBackByItselfOnceThenWaits) {
  PageWatch::Timing timing;
  timing.minAliveMs = 0;
  timing.autoReloadMs = 500;
  timing.repeatMs = 10 * 60 * 1000;
  watch().setTiming(timing);
  gui_test::evaluateInPage(m_browser, QStringLiteral("window.__mark = 'old', 0"));
  ASSERT_TRUE(killPageProcess());
  ASSERT_TRUE(waitForState(PageWatch::State::Reloading));
  EXPECT_TRUE(panel().isVisible());
  EXPECT_TRUE(panel().detail().contains(QStringLiteral("秒后自动重新加载"))) << panel().detail().toStdString();
  ASSERT_TRUE(backAndAnswering());
  EXPECT_EQ(marker(), QStringLiteral("undefined"));
  EXPECT_FALSE(panel().isVisible());

  ASSERT_TRUE(killPageProcess());
  ASSERT_TRUE(waitForState(PageWatch::State::Dead));
  // No second reload is due: the page waits for the player.
  EXPECT_EQ(watch().msToReload(), -1);
  EXPECT_TRUE(panel().isVisible());
  EXPECT_TRUE(panel().reloadButton()->isVisible());
}

// A page script in an endless loop: noticed while the program goes on, the
// player may wait (and is asked again), or reload, which ends the hung
// page's process and loads the page anew.
TEST_F(PageWatchTest, AHungPageIsNoticedAndReloadedFromTheChoice) {
  PageWatch::Timing timing;
  timing.pingMs = 200;
  timing.hungMs = 1500;
  watch().setTiming(timing);
  // Not waited for: the page will never answer this.
  QElapsedTimer sinceHang;
  sinceHang.start();
  m_browser->page()->runJavaScript(QStringLiteral("setTimeout(function () { for (;;) {} }, 0), 0"));
  ASSERT_TRUE(waitForState(PageWatch::State::Hung));
  // Never judged before a whole spell of silence, however often it is asked.
  EXPECT_GE(sinceHang.elapsed(), timing.hungMs);
  EXPECT_TRUE(panel().isVisible());
  EXPECT_EQ(panel().title(), QStringLiteral("网页没有响应"));
  EXPECT_TRUE(panel().waitButton()->isVisible());
  // Waiting: the player is asked again after another spell of silence.
  panel().waitButton()->click();
  EXPECT_EQ(watch().state(), PageWatch::State::Alive);
  EXPECT_FALSE(panel().isVisible());
  ASSERT_TRUE(waitForState(PageWatch::State::Hung));

  panel().reloadButton()->click();
  ASSERT_TRUE(backAndAnswering());
  EXPECT_FALSE(panel().isVisible());
}

// The window's own reload (F5, the menu's 刷新网页) goes through the same
// door as the panel's button: a hung page's process is ended first, so the
// page comes back instead of waiting on a process that never takes it.
TEST_F(PageWatchTest, TheWindowsReloadBringsAHungPageBack) {
  PageWatch::Timing timing;
  timing.pingMs = 200;
  timing.hungMs = 1500;
  watch().setTiming(timing);
  const qint64 hungPid = m_browser->page()->renderProcessPid();
  m_browser->page()->runJavaScript(QStringLiteral("setTimeout(function () { for (;;) {} }, 0), 0"));
  ASSERT_TRUE(waitForState(PageWatch::State::Hung));
  const int loadsBefore = pageLoads();
  m_browser->Refresh();
  ASSERT_TRUE(backAndAnswering());
  EXPECT_EQ(pageLoads(), loadsBefore + 1);
  EXPECT_NE(m_browser->page()->renderProcessPid(), hungPid) << "a new page process";
  EXPECT_FALSE(panel().isVisible());
}

// A dead page's message goes as soon as any page loads in its place (a
// link, a game button, a key), not only from the panel's button.
TEST_F(PageWatchTest, AnyNewPageClearsADeadPagesMessage) {
  PageWatch::Timing timing;
  timing.minAliveMs = 24 * 3600 * 1000;  // never back by itself here
  watch().setTiming(timing);
  ASSERT_TRUE(killPageProcess());
  ASSERT_TRUE(waitForState(PageWatch::State::Dead));
  RecordingHttpServer::Reply other;
  other.body = "<!doctype html><title>farm</title><body>other</body>";
  testServer().setRoute(QStringLiteral("/watch/other.html"), other);
  m_browser->Navigate(QStringLiteral("http://nc.qzone.qq.com/watch/other.html"));
  ASSERT_TRUE(backAndAnswering());
  EXPECT_FALSE(panel().isVisible());
  EXPECT_EQ(watch().reason(), QString());
}

// A page whose server cannot be reached says so in the program's words,
// with its address and the reason, and the reload brings it once it can.
TEST_F(PageWatchTest, APageThatCannotBeReachedSaysWhyAndComesBackFromTheButton) {
  const struct {
    const char* url;
    const char* reason;
  } cases[] = {
      {"http://down.qzone.qq.com/watch/farm.html", "服务器拒绝了连接"},
      {"http://nowhere.qzone.qq.com/watch/farm.html", "域名无法解析"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    m_browser->Navigate(QString::fromLatin1(c.url));
    ASSERT_TRUE(waitForState(PageWatch::State::Unreachable));
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().title(), QStringLiteral("无法打开网页"));
    EXPECT_TRUE(panel().detail().contains(QString::fromUtf8(c.reason))) << panel().detail().toStdString();
    EXPECT_TRUE(panel().detail().contains(QString::fromLatin1(c.url))) << panel().detail().toStdString();
    gui_test::screenshotIfAsked(QStringLiteral("unreachable-") + QUrl(QString::fromLatin1(c.url)).host());
    EXPECT_TRUE(panel().reloadButton()->isVisible());
    EXPECT_FALSE(panel().waitButton()->isVisible());
    // Another page that loads takes the message away.
    ASSERT_TRUE(navigate(QStringLiteral("http://nc.qzone.qq.com/watch/farm.html")));
    ASSERT_TRUE(backAndAnswering());
    EXPECT_FALSE(panel().isVisible());
  }
  // The player's reload tries the same address again.
  m_browser->Navigate(QStringLiteral("http://down.qzone.qq.com/watch/farm.html"));
  ASSERT_TRUE(waitForState(PageWatch::State::Unreachable));
  QSignalSpy changes(&watch(), &PageWatch::stateChanged);
  panel().reloadButton()->click();
  ASSERT_TRUE(gui_test::waitUntil([&] { return changes.count() >= 2; }, kWaitMs)) << "tried, and unreachable again";
  EXPECT_EQ(watch().state(), PageWatch::State::Unreachable);
  EXPECT_EQ(watch().troubledUrl(), QUrl(QStringLiteral("http://down.qzone.qq.com/watch/farm.html")));
}

// A hidden page is not asked, so a throttled page never counts as hung. A
// second watch on the same page, watching with three times the patience,
// shows when the first would have judged it: once the second counts the
// silent page as hung, the first (asking more often, giving up sooner) would
// have too. The page stays busy until the test lets it go.
TEST_F(PageWatchTest, AHiddenPageIsNotJudged) {
  PageWatch::Timing timing;
  timing.pingMs = 200;
  timing.hungMs = 1000;
  watch().setTiming(timing);
  QSignalSpy changes(&watch(), &PageWatch::stateChanged);
  RecordingHttpServer::Reply busy;
  busy.contentType = "text/plain";
  busy.body = "busy";
  busy.dripMs = 20;  // a poll every few tens of milliseconds, not a flood
  testServer().setRoute(QStringLiteral("/watch/go-on"), busy);
  m_browser->hide();
  // Kept with the browser, as its own watch is: the page may answer a question after the test.
  auto* control = new PageWatch(m_browser->page(), m_browser);
  PageWatch::Timing patient = timing;
  patient.hungMs = 3 * timing.hungMs;
  control->setTiming(patient);
  // Busy in a loop of synchronous requests, which no question gets through.
  m_browser->page()->runJavaScript(QStringLiteral(
      "setTimeout(function () { for (;;) { var x = new XMLHttpRequest(); x.open('GET', '/watch/go-on', false); x.send();"
      " if (x.responseText === 'stop') break; } }, 0), 0"));
  control->setWatching(true);
  EXPECT_TRUE(gui_test::waitUntil([&] { return control->state() == PageWatch::State::Hung; }, 120000));
  RecordingHttpServer::Reply stop;
  stop.contentType = "text/plain";
  stop.body = "stop";
  testServer().setRoute(QStringLiteral("/watch/go-on"), stop);
  ASSERT_TRUE(gui_test::waitUntil([&] { return control->state() == PageWatch::State::Alive; }, 120000))
      << "the page answers again";
  control->setWatching(false);
  EXPECT_EQ(changes.count(), 0) << "the hidden page was judged";
  EXPECT_EQ(watch().state(), PageWatch::State::Alive);
  m_browser->show();
}

}  // namespace
