// A page whose process dies or that stops answering: the browser area says
// what happened, the page comes back (by itself once, or from the player's
// choice), and the login survives. The page processes are ended from here
// the way the system ends a program that runs out of memory.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QWebEnginePage>

#include "platform/process/ProcessEnd.h"
#include "support/BrowserWindowTest.h"
#include "support/GuiHelpers.h"
#include "support/RecordingHttpServer.h"
#include "web/PageTroublePanel.h"
#include "web/PageWatch.h"
#include "web/WebBrowser.h"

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
  // It stays so: nothing reloads by itself.
  QTest::qWait(timing.autoReloadMs + 500);
  EXPECT_EQ(watch().state(), PageWatch::State::Dead);

  panel().reloadButton()->click();
  ASSERT_TRUE(backAndAnswering());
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
  QTest::qWait(timing.autoReloadMs * 3);
  EXPECT_EQ(watch().state(), PageWatch::State::Dead);
  EXPECT_TRUE(panel().isVisible());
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
  m_browser->page()->runJavaScript(QStringLiteral("setTimeout(function () { for (;;) {} }, 0), 0"));
  ASSERT_TRUE(waitForState(PageWatch::State::Hung));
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

// A hidden page is not asked, so a throttled page never counts as hung.
TEST_F(PageWatchTest, AHiddenPageIsNotJudged) {
  PageWatch::Timing timing;
  timing.pingMs = 200;
  timing.hungMs = 1000;
  watch().setTiming(timing);
  m_browser->hide();
  m_browser->page()->runJavaScript(QStringLiteral("setTimeout(function () { var end = Date.now() + 4000; while (Date.now() < end) {} }, 0), 0"));
  QTest::qWait(3000);
  EXPECT_EQ(watch().state(), PageWatch::State::Alive);
  m_browser->show();
}

}  // namespace
