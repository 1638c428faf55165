// The program's resident memory while one page asks the Flash bridge for
// four huge answers at once (250 MiB each, with and without a length), and
// after. Prints one table; asserts nothing about the figures.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <cstdio>

#include "core/Session.h"
#include "support/BrowserWindowTest.h"
#include "support/GuiHelpers.h"
#include "support/RecordingHttpServer.h"
#include "web/BrowserProfile.h"
#include "web/flash/FlashNetworkBridge.h"
#include "web/flash/FlashPlayer.h"

namespace {

double residentMiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return -1;
}

class BridgeMemory : public BrowserWindowTest {};

TEST_F(BridgeMemory, FourHugeAnswersAtOnce) {
  RecordingHttpServer& server = testServer();
  RecordingHttpServer::Reply page;
  page.body = "<!doctype html><script>window.__done = 0; function pull(path, n) { for (var i = 0; i < n; i++) {"
              "var x = new XMLHttpRequest(); x.open('GET', 'morvane-player://net/fetch?m=GET&u=' +"
              "encodeURIComponent('http://huge.assets.test' + path + '?' + i)); x.responseType = 'arraybuffer';"
              "x.onloadend = function () { __done++; }; x.send(); } }</script>";
  server.setRoute(QStringLiteral("/bench/page.html"), page);
  RecordingHttpServer::Reply huge;
  huge.contentType = "image/gif";
  huge.body = "GIF89a";
  huge.generatedSize = 250ll * 1024 * 1024;
  server.setRoute(QStringLiteral("huge.assets.test"), QStringLiteral("/announced.gif"), huge);
  huge.sendLength = false;
  server.setRoute(QStringLiteral("huge.assets.test"), QStringLiteral("/unannounced.gif"), huge);
  ASSERT_TRUE(navigate(QStringLiteral("http://user.qzone.qq.com/bench/page.html")));

  std::printf("| answers (4 at once, 250 MiB each) | RSS before MiB | peak MiB | after MiB | seconds | verdicts |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const char* path : {"/announced.gif", "/unannounced.gif"}) {
    gui_test::evaluateInPage(m_browser, QStringLiteral("__done = 0, 0"));
    FlashNetworkBridge* bridge = gui_test::session().browserProfile().flashPlayer()->bridge();
    const qsizetype logStart = bridge->log().size();
    const double before = residentMiB();
    double peak = before;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, residentMiB()); });
    sampler.start(20);
    QElapsedTimer clock;
    clock.start();
    gui_test::evaluateInPage(m_browser, QStringLiteral("pull('%1', 4), 0").arg(QString::fromLatin1(path)));
    gui_test::waitUntil([&] { return gui_test::evaluateInPage(m_browser, QStringLiteral("__done")).toInt() == 4; }, 600000);
    const double seconds = clock.elapsed() / 1000.0;
    sampler.stop();
    QTimer::singleShot(1000, [] {});
    gui_test::waitUntil([] { return false; }, 1000);  // let freed blocks go back
    const double after = residentMiB();
    std::printf("| %s | %.0f | %.0f | %.0f | %.1f | %s |\n", path, before, peak, after, seconds,
                qPrintable(bridge->log().mid(logStart).replaceInStrings(QRegularExpression(QStringLiteral(" http.*")), QString()).join(QLatin1Char(','))));
  }
}

}  // namespace
