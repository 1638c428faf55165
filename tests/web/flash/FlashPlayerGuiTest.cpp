// Flash movies in pages play through the bundled player, in every page and
// frame, served from the program's own scheme and nothing else from the disk.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QTest>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "app/ProgramSession.h"
#include "platform/process/ProcessEnd.h"
#include "support/BrowserWindowTest.h"
#include "support/GuiHelpers.h"
#include "support/RecordingHttpServer.h"
#include "support/SwfBuilder.h"
#include "web/BrowserProfile.h"
#include "web/PageWatch.h"
#include "web/WebBrowser.h"
#include "web/flash/FlashPlayer.h"

namespace {

const QColor kStage(0, 0, 255);
const QColor kShape(255, 0, 0);
// The movie's box on the page (CSS pixels) and the rectangle inside the 200 x 200 stage.
const QPoint kMovieAt(40, 30);
const QRect kShapeRect(50, 50, 100, 100);

RecordingHttpServer::Reply html(const QString& body) {
  RecordingHttpServer::Reply r;
  r.body = (QStringLiteral("<!doctype html><html><body style=\"margin:0;background:#fff\">") + body +
            QStringLiteral("</body></html>"))
               .toUtf8();
  return r;
}

QString placed(const QString& inner) {
  return QStringLiteral("<div style=\"position:absolute;left:%1px;top:%2px\">%3</div>").arg(kMovieAt.x()).arg(kMovieAt.y()).arg(inner);
}

class FlashPlayerTest : public BrowserWindowTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(gui_test::flashPlayerMissing(), QString());
    testServer().setRoute(QStringLiteral("/flash/movie.swf"), swf::rectangleMovieReply(QSize(200, 200), kStage, kShapeRect, kShape));
    const QString embed = QStringLiteral(
        "<embed src=\"/flash/movie.swf\" type=\"application/x-shockwave-flash\" width=\"200\" height=\"200\">");
    testServer().setRoute(QStringLiteral("/flash/embed.html"), html(placed(embed)));
    testServer().setRoute(QStringLiteral("/flash/object.html"),
                          html(placed(QStringLiteral("<object classid=\"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000\" "
                                                     "width=\"200\" height=\"200\"><param name=\"movie\" "
                                                     "value=\"/flash/movie.swf\"></object>"))));
    testServer().setRoute(QStringLiteral("/flash/bare.html"), html(embed));
    testServer().setRoute(QStringLiteral("/flash/frame.html"),
                          html(QStringLiteral("<iframe src=\"/flash/bare.html\" style=\"position:absolute;left:%1px;"
                                              "top:%2px;width:240px;height:240px;border:0\"></iframe>")
                                   .arg(kMovieAt.x())
                                   .arg(kMovieAt.y())));
    testServer().setRoute(QStringLiteral("/flash/plain.html"), html(QStringLiteral("<p>no movie here</p>")));
    BrowserWindowTest::SetUp();
  }

  bool load(const QString& path) { return navigate(QStringLiteral("http://user.qzone.qq.com") + path); }

  // Waits for the movie's frame to be drawn at its place, then checks its colours.
  void expectMovieDrawn() {
    const QPoint shapeCentre = kMovieAt + kShapeRect.center();
    const QPoint stageCorner = kMovieAt + QPoint(15, 15);
    EXPECT_TRUE(gui_test::waitUntil([&] { return near(shown(shapeCentre), kShape) && near(shown(stageCorner), kStage); }, 45000))
        << "shape " << shown(shapeCentre).name().toStdString() << ", stage " << shown(stageCorner).name().toStdString();
    EXPECT_TRUE(near(shown(kMovieAt + QPoint(195, 195)), kStage));
    EXPECT_TRUE(near(shown(QPoint(10, 10)), Qt::white)) << "the page around the movie";
  }

};

TEST_F(FlashPlayerTest, EmbeddedMoviePlays) {
  ASSERT_TRUE(gui_test::session().browserProfile().playerUsable()) << gui_test::session().browserProfile().playerError().toStdString();
  ASSERT_TRUE(load(QStringLiteral("/flash/embed.html")));
  expectMovieDrawn();
}

// A page whose process died loads again in a new one with every script the
// program puts into pages: its movie is asked of the server again and plays,
// after the reload (the F5 and menu door) and on any later page of the window.
TEST_F(FlashPlayerTest, MoviesPlayAgainAfterThePageProcessDied) {
  const auto movieLoads = [] {
    return testServer().count([](const RecordingHttpServer::Request& r) { return r.path == QLatin1String("/flash/movie.swf"); });
  };
  ASSERT_TRUE(load(QStringLiteral("/flash/embed.html")));
  expectMovieDrawn();
  for (const char* next : {"reload", "another page"}) {
    SCOPED_TRACE(next);
    const qint64 pid = m_browser->page()->renderProcessPid();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(process_end::killNow(pid));
    ASSERT_TRUE(gui_test::waitUntil([&] { return m_browser->pageWatch()->state() != PageWatch::State::Alive; }, 30000));
    gui_test::screenshotIfAsked(QStringLiteral("page-died-") + QString::fromLatin1(next).replace(QLatin1Char(' '), QLatin1Char('-')));
    const int loadsBefore = movieLoads();
    if (QLatin1String(next) == QLatin1String("reload"))
      m_browser->Refresh();
    else
      m_browser->Navigate(QStringLiteral("http://user.qzone.qq.com/flash/object.html"));
    ASSERT_TRUE(testServer().waitFor([&](const RecordingHttpServer::Request&) { return movieLoads() > loadsBefore; }, 45000))
        << "the movie was never asked of the server again";
    expectMovieDrawn();
    gui_test::screenshotIfAsked(QStringLiteral("movie-back-after-") + QString::fromLatin1(next).replace(QLatin1Char(' '), QLatin1Char('-')));
  }
}

// While a movie is on its way, its place shows the player's loading
// picture instead of a blank; the picture goes with the movie's first frame.
TEST_F(FlashPlayerTest, AMoviesPlaceShowsThatItIsLoadingUntilItsFirstFrame) {
  RecordingHttpServer::Reply slow = swf::rectangleMovieReply(QSize(200, 200), kStage, kShapeRect, kShape);
  slow.held = true;
  testServer().setRoute(QStringLiteral("/flash/slow.swf"), slow);
  testServer().setRoute(QStringLiteral("/flash/slow.html"),
                        html(placed(QStringLiteral("<embed src=\"/flash/slow.swf\" type=\"application/x-shockwave-flash\" "
                                                   "width=\"200\" height=\"200\">"))));
  const QString sign = QStringLiteral(
      "(function () { var p = document.querySelector('ruffle-player');"
      " var s = p && p.shadowRoot && p.shadowRoot.getElementById('splash-screen');"
      " if (!s) return 'none'; var r = s.getBoundingClientRect();"
      " return s.classList.contains('hidden') || r.width < 100 ? 'hidden' : 'shown'; })()");
  ASSERT_TRUE(load(QStringLiteral("/flash/slow.html")));
  // The player's core starts first: as long as the other movies' first frames may take.
  ASSERT_TRUE(testServer().waitFor([](const RecordingHttpServer::Request& r) { return r.path == QLatin1String("/flash/slow.swf"); }, 45000));
  EXPECT_TRUE(gui_test::waitUntil([&] { return gui_test::evaluateInPage(m_browser, sign).toString() == QLatin1String("shown"); }, 30000))
      << gui_test::evaluateInPage(m_browser, sign).toString().toStdString();
  gui_test::screenshotIfAsked(QStringLiteral("movie-loading"));
  EXPECT_FALSE(near(shown(kMovieAt + QPoint(100, 100)), Qt::white)) << "something is drawn in the movie's place";
  testServer().releaseHeld(testServer().heldAnswers());
  expectMovieDrawn();
  EXPECT_EQ(gui_test::evaluateInPage(m_browser, sign).toString(), QStringLiteral("hidden"));
}

TEST_F(FlashPlayerTest, ObjectWithMovieParameterPlays) {
  ASSERT_TRUE(load(QStringLiteral("/flash/object.html")));
  expectMovieDrawn();
}

TEST_F(FlashPlayerTest, MovieInAFramePlays) {
  ASSERT_TRUE(load(QStringLiteral("/flash/frame.html")));
  expectMovieDrawn();
}

TEST_F(FlashPlayerTest, PageWithoutFlashLoadsNothingOfThePlayer) {
  FlashPlayer* handler = gui_test::session().browserProfile().flashPlayer();
  const qsizetype before = handler->served().size();
  ASSERT_TRUE(load(QStringLiteral("/flash/plain.html")));
  // The page is configured for the player, and its Flash detection finds a plug-in...
  EXPECT_EQ(gui_test::evaluateInPage(m_browser, QStringLiteral("window.RufflePlayer.config.autoplay")).toString(), QStringLiteral("on"));
  EXPECT_TRUE(gui_test::evaluateInPage(m_browser, QStringLiteral("!!navigator.plugins['Shockwave Flash'] && "
                                                                "!!navigator.mimeTypes['application/x-shockwave-flash']"))
                  .toBool());
  // ...yet nothing of the player was fetched: the page's document did all it
  // does at its load before its sentinel, and brought no player script.
  ASSERT_TRUE(gui_test::pageSentinel(m_browser));
  EXPECT_EQ(handler->served().mid(before), QStringList());
  EXPECT_EQ(gui_test::evaluateInPage(m_browser, QStringLiteral("document.querySelectorAll('script[src^=\"morvane-player:\"]').length"))
                .toInt(),
            0);

  // A movie written later by the page's own script brings the loader, its core and the WebAssembly.
  gui_test::evaluateInPage(m_browser, QStringLiteral(
      "const e = document.createElement('embed'); e.src = '/flash/movie.swf'; e.width = 200; e.height = 200;"
      "e.type = 'application/x-shockwave-flash'; document.body.appendChild(e); 0"));
  ASSERT_TRUE(gui_test::waitUntil([&] {
    const QStringList s = handler->served().mid(before);
    return s.contains(QStringLiteral("ruffle.js")) &&
           std::any_of(s.begin(), s.end(), [](const QString& n) { return n.startsWith(QLatin1String("core.ruffle.")); }) &&
           std::any_of(s.begin(), s.end(), [](const QString& n) { return n.endsWith(QLatin1String(".wasm")); });
  }, 30000)) << handler->served().mid(before).join(QLatin1Char(' ')).toStdString();
}

// A page's fetch of `url`: "status content-type" or "error".
QString fetchFromPage(WebBrowser* browser, const QString& url) {
  gui_test::evaluateInPage(browser, QStringLiteral("window.__r = undefined; fetch(%1).then(r => { window.__r = r.status + ' ' + "
                                                   "r.headers.get('content-type'); }, e => { window.__r = 'error'; }); 0")
                                        .arg(QStringLiteral("'") + url + QStringLiteral("'")));
  QString result;
  gui_test::waitUntil([&] {
    result = gui_test::evaluateInPage(browser, QStringLiteral("window.__r === undefined ? '' : String(window.__r)")).toString();
    return !result.isEmpty();
  }, 10000);
  return result;
}

TEST_F(FlashPlayerTest, SchemeServesThePlayerFilesAndNothingElse) {
  ASSERT_TRUE(load(QStringLiteral("/flash/plain.html")));
  const QString base = QStringLiteral("morvane-player://ruffle/");
  EXPECT_EQ(fetchFromPage(m_browser, base + QStringLiteral("ruffle.js")), QStringLiteral("200 text/javascript"));
  const QDir folder(gui_test::session().browserProfile().playerFolder());
  const QStringList wasmFiles = folder.entryList({QStringLiteral("*.wasm")}, QDir::Files);
  ASSERT_FALSE(wasmFiles.isEmpty());
  EXPECT_EQ(fetchFromPage(m_browser, base + wasmFiles.first()), QStringLiteral("200 application/wasm"));
  for (const QString& bad : {QStringLiteral("../CMakeCache.txt"), QStringLiteral("%2e%2e/%2e%2e/CMakeCache.txt"),
                             QStringLiteral("..%2fCMakeCache.txt"), QStringLiteral("/etc/passwd"),
                             QStringLiteral("nothing-here.js"), QString()})
    EXPECT_EQ(fetchFromPage(m_browser, base + bad), QStringLiteral("error")) << bad.toStdString();
  EXPECT_EQ(fetchFromPage(m_browser, QStringLiteral("morvane-player://elsewhere/ruffle.js")), QStringLiteral("error"));
}

}  // namespace

namespace {

// The threads of this process (the browser's main process) by name.
QStringList threadNames() {
  QStringList names;
  for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
    if (comm.open(QIODevice::ReadOnly)) names << QString::fromUtf8(comm.readAll()).trimmed();
  }
  return names;
}

// A playing movie leaves the gamepads alone: the player asks for them on
// every frame, yet the engine never starts polling the devices, and the page
// reads an empty list. A page that configured a gamepad mapping for the
// player gets the engine's own list.
TEST_F(FlashPlayerTest, APlayingMovieReadsNoGamepads) {
  ASSERT_TRUE(load(QStringLiteral("/flash/embed.html")));
  expectMovieDrawn();
  // Counted as the player asks (once a frame): after sixty asks, polling
  // started by the first would long be running.
  gui_test::evaluateInPage(m_browser, QStringLiteral(
      "window.__gamepadAsks = 0; (function () { var ask = navigator.getGamepads;"
      " navigator.getGamepads = function () { ++window.__gamepadAsks; return ask.apply(navigator, arguments); }; })(), 0"));
  ASSERT_TRUE(gui_test::waitUntil([&] {
    return gui_test::evaluateInPage(m_browser, QStringLiteral("window.__gamepadAsks")).toInt() >= 60;
  }, 60000)) << "the player asked " << gui_test::evaluateInPage(m_browser, QStringLiteral("window.__gamepadAsks")).toInt() << " times";
  EXPECT_FALSE(threadNames().contains(QStringLiteral("Gamepad polling"))) << threadNames().join(QLatin1Char(',')).toStdString();
  EXPECT_EQ(gui_test::evaluateInPage(m_browser, QStringLiteral("JSON.stringify(navigator.getGamepads())")).toString(), QStringLiteral("[]"));
  // With a mapping the page asked for (last: this starts the engine's polling).
  EXPECT_GT(gui_test::evaluateInPage(m_browser, QStringLiteral("window.RufflePlayer.config.gamepadButtonMapping = {'0': 13},"
                                                              " navigator.getGamepads().length"))
                .toInt(),
            0);
}

}  // namespace
