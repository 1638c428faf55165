// The aids' keys: into our own focused window as real key events whatever
// the platform, into another program's window through the X server, and
// held back (with one notice) where neither can be reached.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

#include "aids/AutoKeyAid.h"
#include "app/Session.h"
#include "platform/KeyRouter.h"
#include "platform/KeySender.h"
#include "platform/WebBrowser.h"
#include "support/GuiHelpers.h"
#include "support/RecordingHttpServer.h"

namespace {

class KeyRouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordingHttpServer::Reply page;
    page.body = "<!doctype html><html><body><input id=box autofocus></body></html>";
    testServer().setRoute(QStringLiteral("/keys.html"), page);
    browser_ = std::make_unique<WebBrowser>(gui_test::session().browserProfile());
    browser_->resize(500, 300);
    browser_->show();
    bool loaded = false;
    QObject::connect(browser_->page(), &QWebEnginePage::loadFinished, browser_.get(), [&](bool) { loaded = true; });
    browser_->Navigate(QStringLiteral("http://user.qzone.qq.com/keys.html"));
    ASSERT_TRUE(gui_test::waitUntil([&] { return loaded; }));
    browser_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(browser_.get()));
    browser_->view()->setFocus();
    ASSERT_TRUE(gui_test::waitUntil([&] { return browser_->view()->focusProxy()->hasFocus(); }));
    gui_test::startPageKeyLog(browser_.get());
  }
  void TearDown() override {
    browser_.reset();
    gui_test::closeAllWindows();
  }
  std::unique_ptr<WebBrowser> browser_;
  // An X server the router cannot reach, as on a Wayland desktop.
  std::shared_ptr<KeySender> noX11_ = std::make_shared<KeySender>(":97");
};

TEST_F(KeyRouterTest, OurFocusedPageGetsTrustedKeysWithoutTheXServer) {
  ASSERT_FALSE(noX11_->available());
  KeyRouter router(noX11_);
  ASSERT_TRUE(router.canReachFocusNow());
  ASSERT_TRUE(router.send(QStringLiteral("t")));
  ASSERT_TRUE(router.send(QStringLiteral("{BackSpace}")));
  ASSERT_TRUE(router.send(QStringLiteral("~")));
  const QStringList expected = {
      QStringLiteral("down t KeyT true"),         QStringLiteral("up t KeyT true"),
      QStringLiteral("down Backspace Backspace true"), QStringLiteral("up Backspace Backspace true"),
      QStringLiteral("down Enter Enter true"),    QStringLiteral("up Enter Enter true")};
  ASSERT_TRUE(gui_test::waitUntil([&] { return gui_test::pageKeyLog(browser_.get()).size() >= expected.size(); }))
      << gui_test::pageKeyLog(browser_.get()).join(QLatin1Char(',')).toStdString();
  EXPECT_EQ(gui_test::pageKeyLog(browser_.get()), expected);
  // The input box typed and deleted the letter, as a keyboard would.
  EXPECT_EQ(gui_test::evaluateInPage(browser_.get(), QStringLiteral("document.getElementById('box').value")).toString(), QString());
}

TEST_F(KeyRouterTest, AnotherProgramActiveWithoutXServerHoldsTheKeysBackThenResumes) {
  AutoKeyAid aid(AutoKeyAid::Kind::Enter, std::make_shared<KeyRouter>(noX11_));
  QSignalSpy heldBack(&aid, &AutoKeyAid::heldBack);
  QSignalSpy sent(&aid, &AutoKeyAid::sent);
  QSignalSpy unavailable(&aid, &AutoKeyAid::unavailable);
  aid.setInterval(50);
  aid.setEnabled(true);
  ASSERT_TRUE(gui_test::waitUntil([&] { return sent.count() >= 3; }));

  gui_test::OtherProgramWindow other;
  ASSERT_TRUE(other.focus());
  heldBack.clear();
  const int sentBefore = int(sent.count());
  ASSERT_TRUE(gui_test::waitUntil([&] { return heldBack.count() >= 3; }));
  EXPECT_TRUE(aid.isTicking()) << "the aid goes on";
  EXPECT_LE(sent.count(), sentBefore + 1);
  EXPECT_EQ(heldBack.first().first().toString(), KeyRouter::heldBackMessage());
  EXPECT_EQ(unavailable.count(), 0);

  ASSERT_TRUE(other.focusBack(browser_.get()));
  const int sentAgain = int(sent.count());
  ASSERT_TRUE(gui_test::waitUntil([&] { return sent.count() >= sentAgain + 3; }));
}

TEST_F(KeyRouterTest, AnotherProgramActiveOnX11GetsTheKeysThroughTheXServer) {
  KeyRouter router;
  gui_test::OtherProgramWindow other;
  ASSERT_TRUE(other.focus());
  ASSERT_TRUE(router.canReachFocusNow());
  ASSERT_TRUE(router.send(QStringLiteral("t")));
  ASSERT_TRUE(router.send(QStringLiteral("~")));
  ASSERT_TRUE(gui_test::waitUntil([&] { return other.keysSeen().size() >= 2; }));
  EXPECT_EQ(other.keysSeen(), (QStringList{QStringLiteral("t"), QStringLiteral("Return")}));
  QTest::qWait(200);
  EXPECT_EQ(gui_test::pageKeyLog(browser_.get()), QStringList()) << "nothing typed into our own page";
}

}  // namespace
