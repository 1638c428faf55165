// When the browser storage folder or the Flash player's folder cannot be
// used, pages still load and the player is told once, naming the folder and
// the reason. Its own process: the profile is made once per process.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWebEnginePage>

#include "app/ProgramSession.h"
#include "startup/Form0.h"
#include "support/GuiHelpers.h"
#include "support/RecordingHttpServer.h"
#include "support/SwfBuilder.h"
#include "support/TempDriveC.h"
#include "web/BrowserProfile.h"
#include "web/WebBrowser.h"

namespace {

// Made on first call and kept until the process ends, so both tests and the environment set below
// share one folder whose paths stay valid throughout.
QTemporaryDir& scratch() {
  static QTemporaryDir dir;
  return dir;
}

class BrowserFallback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A plain file where the data folder would be: nothing can be created below it.
    QFile blocker(scratch().filePath(QStringLiteral("data")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // Must happen before the session starts, because the profile is made once per process. The
    // profile looks for its storage below this file, so the first test expects the path
    // data/Morvane/browser under it and the OS's "Not a directory".
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker.fileName()));
    // A folder name that is never created, so the player's folder is missing for the whole suite.
    qputenv("MORVANE_RUFFLE_DIR", QFile::encodeName(scratch().filePath(QStringLiteral("no-player"))));
  }
  // Windows left open by one test would still be there for the next.
  void TearDown() override { gui_test::closeAllWindows(); }
  // Navigates to path on user.qzone.qq.com and waits for loadFinished; true only when the wait
  // ended in time and the load reported success.
  bool load(WebBrowser& browser, const QString& path) {
    bool done = false, ok = false;
    QObject::connect(browser.page(), &QWebEnginePage::loadFinished, &browser, [&](bool success) {
      done = true;
      ok = success;
    });
    browser.Navigate(QStringLiteral("http://user.qzone.qq.com") + path);
    return gui_test::waitUntil([&] { return done; }) && ok;
  }
  // Collects the texts the program shows the player; the tests count them, so one message per
  // cause can be checked.
  gui_test::MessageCapture messages;
};

TEST_F(BrowserFallback, UnusableStorageFolderBrowsesOffTheRecordAndTheStartSaysWhy) {
  TempDriveC drive;
  gui_test::session().start();
  // Up to 10000 ms for the start to report the unusable storage folder.
  ASSERT_TRUE(gui_test::waitUntil([&] { return !messages.texts().isEmpty(); }, 10000));
  const BrowserProfile& profile = gui_test::session().browserProfile();
  // Not persistent: the browser keeps its data off the record.
  EXPECT_FALSE(profile.persistent());
  ASSERT_EQ(messages.texts().size(), 1) << "one start-up message";
  const QString text = messages.texts().first();
  EXPECT_TRUE(text.contains(scratch().filePath(QStringLiteral("data")) + QStringLiteral("/Morvane/browser"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Not a directory"))) << "the OS's reason: " << text.toStdString();

  WebBrowser browser(gui_test::session().browserProfile());
  browser.show();
  EXPECT_TRUE(load(browser, QStringLiteral("/plain-page.html"))) << "pages still load";
}

TEST_F(BrowserFallback, MissingPlayerFolderGivesOneMessageOnTheFirstFlashPageAndPagesLoad) {
  testServer().setRoute(QStringLiteral("/missing/movie.swf"), swf::rectangleMovieReply(QSize(100, 100), Qt::blue, QRect(10, 10, 50, 50), Qt::red));
  RecordingHttpServer::Reply page;
  page.body = "<!doctype html><body><embed src=/missing/movie.swf type=application/x-shockwave-flash></body>";
  testServer().setRoute(QStringLiteral("/missing/game.html"), page);
  RecordingHttpServer::Reply framed;
  framed.body = "<!doctype html><body><iframe src=/missing/game.html></iframe></body>";
  testServer().setRoute(QStringLiteral("/missing/framed.html"), framed);

  WebBrowser browser(gui_test::session().browserProfile());
  browser.show();
  ASSERT_TRUE(load(browser, QStringLiteral("/missing/plain.html")));
  ASSERT_TRUE(gui_test::pageSentinel(&browser));
  EXPECT_TRUE(messages.texts().isEmpty()) << "a page without Flash says nothing";

  ASSERT_TRUE(load(browser, QStringLiteral("/missing/game.html")));
  // The first page with an embed asks for the player, and the missing folder is reported.
  ASSERT_TRUE(gui_test::waitUntil([&] { return messages.texts().size() == 1; }, 10000));
  EXPECT_TRUE(messages.texts().first().contains(scratch().filePath(QStringLiteral("no-player")))) << messages.texts().first().toStdString();
  ASSERT_TRUE(load(browser, QStringLiteral("/missing/framed.html")));
  // The frame asks for the player before it completes, and completes before the page.
  ASSERT_TRUE(gui_test::pageSentinel(&browser));
  // The framed page asks for the player again but adds no second message.
  EXPECT_EQ(messages.texts().size(), 1) << "once per process";
}

}  // namespace
