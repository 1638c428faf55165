// Pages talk to their movies as pages of the Flash era did: through the
// element they wrote, by name, with the plug-in's own methods; what they do
// to the element the movie does; and a movie's loads from other hosts
// follow Flash's policy files, not CORS. The movie is compiled from
// movies/ScriptMovie.hx.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QNetworkCookie>
#include <QPixmap>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "app/ProgramSession.h"
#include "support/BrowserWindowTest.h"
#include "support/GuiHelpers.h"
#include "support/RecordingHttpServer.h"
#include "web/BrowserProfile.h"
#include "web/WebBrowser.h"
#include "web/flash/FlashNetworkBridge.h"
#include "web/flash/FlashPlayer.h"

namespace {

const QString kPageHost = QStringLiteral("user.qzone.qq.com");
const QColor kShape(255, 0, 0);
const QColor kPageColour(255, 255, 255);  // the page's own background (body style below)

QByteArray scriptMovie() {
  QFile f(QStringLiteral(MORVANE_TEST_MOVIES "/script.swf"));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

RecordingHttpServer::Reply reply(const QByteArray& body, const QByteArray& type, QList<QByteArray> headers = {}) {
  RecordingHttpServer::Reply r;
  r.body = body;
  r.contentType = type;
  r.extraHeaders = headers;
  return r;
}

// The page around every case: it records the movie's calls, and holds the
// functions the movie calls by name.
RecordingHttpServer::Reply page(const QString& body) {
  return reply((QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><script>"
                               "window.__ready = []; window.__loaded = [];"
                               "function movieReady(id) { __ready.push(id); }"
                               "function movieLoaded(r) { __loaded.push(r); }"
                               "function plain(a) { return 'plain:' + a; }"
                               "var movie = {ready: function (a) { return 'dotted:' + a; }};"
                               "</script></head><body style=\"margin:0;background:#fff\">") +
                body + QStringLiteral("</body></html>"))
                   .toUtf8(),
               "text/html; charset=utf-8");
}

// A movie element in the page's markup, 200 x 200 at (40, 30) inside #box.
QString objectMarkup(const QString& attributes) {
  return QStringLiteral("<div id=\"box\" style=\"position:absolute;left:40px;top:30px\"><object %1 "
                        "type=\"application/x-shockwave-flash\" data=\"/flash/script.swf\" width=\"200\" height=\"200\">"
                        "<param name=\"allowScriptAccess\" value=\"always\"></object></div>")
      .arg(attributes);
}

const char kEmbed[] =
    "<embed name=\"mv\" src=\"/flash/script.swf\" type=\"application/x-shockwave-flash\" width=\"200\" height=\"200\" "
    "allowScriptAccess=\"always\">";

struct Check {
  const char* expression;  // JavaScript, run in the page
  const char* expected;    // its value as JSON
};

class FlashScriptingTest : public BrowserWindowTest {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(gui_test::flashPlayerMissing(), QString());
    const QByteArray movie = scriptMovie();
    ASSERT_FALSE(movie.isEmpty()) << "the test movie was not built";
    testServer().setRoute(QStringLiteral("/flash/script.swf"), reply(movie, "application/x-shockwave-flash"));
    // The same movie at a second address, for a page that changes its movie's address.
    testServer().setRoute(QStringLiteral("/flash/again.swf"), reply(movie, "application/x-shockwave-flash"));
  }

  // Opens a page of the given body on the page host and waits for `movies` movies to call in.
  bool open(const QString& name, const QString& body, int movies = 1, const QString& host = kPageHost) {
    const QString path = QStringLiteral("/flash/t/") + name + QStringLiteral(".html");
    testServer().setRoute(path, page(body));
    return navigate(QStringLiteral("http://") + host + path) && waitForReady(movies);
  }

  bool waitForReady(int count) {
    return gui_test::waitUntil([&] { return js(QStringLiteral("__ready.length")).toInt() >= count; }, 45000);
  }

  QVariant js(const QString& expression) {
    return gui_test::evaluateInPage(m_browser, QStringLiteral("(function(){ try { return JSON.stringify(%1); } catch (e) { "
                                                              "return 'threw ' + e.name + ': ' + e.message; } })()")
                                                   .arg(expression));
  }

  void expectAll(const std::vector<Check>& checks, const std::string& row) {
    for (const Check& c : checks)
      EXPECT_EQ(js(QString::fromUtf8(c.expression)).toString(), QString::fromUtf8(c.expected)) << row << ": " << c.expression;
  }

  // Waits until the movie's red square is drawn around `centre`, or (drawn
  // false) until the page's own colour shows there: a blank or black player
  // left in place is not "not drawn".
  bool squareAt(QPoint centre, bool drawn = true) {
    return gui_test::waitUntil([&] { return near(shown(centre), drawn ? kShape : kPageColour); }, 20000);
  }

  // How many times the page's movies have started (each start calls movieReady).
  int starts() { return js(QStringLiteral("__ready.length")).toInt(); }

  // The JSON of `expression` once it is no longer "" (or "" when the time is up).
  QString jsOnceSet(const QString& expression, int timeoutMs) {
    QString result;
    gui_test::waitUntil([&] {
      result = js(expression).toString();
      return result != QStringLiteral("\"\"");
    }, timeoutMs);
    return result;
  }

  // Runs a load from the movie and waits for its report "<tag> ...".
  QString movieLoad(const QString& call, const QString& tag) {
    js(call);
    return jsOnceSet(QStringLiteral("__loaded.filter(function (r) { return r.indexOf(%1 + ' ') === 0; })[0] || ''")
                         .arg(QStringLiteral("'") + tag + QStringLiteral("'")),
                     30000);
  }

};

// Every way a page of that era wrote its movie and found it again.
TEST_F(FlashScriptingTest, ThePagesOwnElementAndItsNamesReachTheMovie) {
  const struct Row {
    const char* name;
    QString body;
    std::vector<Check> checks;
  } rows[] = {
      {"markup",
       objectMarkup(QStringLiteral("id=\"mv\"")) +
           QStringLiteral("<script>var kept = document.getElementById('mv'); window.__before = typeof kept.echo;</script>"),
       {{"__before", "\"undefined\""},  // before the movie registers its method, as in Flash
        {"kept.echo('hi')", "\"hi\""},
        {"document.getElementById('mv') === kept", "true"},
        {"document.mv === kept", "true"},
        {"window.mv === kept", "true"},
        {"document.mv.echo('by name')", "\"by name\""},
        {"__ready", "[\"mv\"]"},  // ExternalInterface.objectID
        {"document.querySelectorAll('ruffle-player').length", "1"}}},
      {"document-write",
       QStringLiteral("<script>document.write('%1'); var kept = document.embeds[0];</script>").arg(QString::fromLatin1(kEmbed)),
       {{"kept.echo(1)", "1"},
        {"document.mv.echo(2)", "2"},
        {"window.mv.echo(3)", "3"},
        {"document.embeds.mv.echo(4)", "4"},
        {"document.embeds['mv'] === kept", "true"},
        {"document.embeds.length", "1"},
        {"__ready", "[\"mv\"]"}}},
      {"inner-html",
       QStringLiteral("<div id=\"holder\"></div><script>holder.innerHTML = '%1'; var kept = holder.firstChild;</script>")
           .arg(objectMarkup(QStringLiteral("id=\"mv\"")).replace(QLatin1Char('\''), QStringLiteral("\\'"))),
       {{"kept.tagName", "\"DIV\""}, {"kept.firstChild.echo('inner')", "\"inner\""}, {"document.mv.echo('x')", "\"x\""}}},
      {"create-element",
       QStringLiteral("<script>var kept = document.createElement('object'); kept.id = 'mv';"
                      "kept.type = 'application/x-shockwave-flash'; kept.data = '/flash/script.swf'; kept.width = 200;"
                      "kept.height = 200; var p = document.createElement('param'); p.name = 'allowScriptAccess';"
                      "p.value = 'always'; kept.appendChild(p); document.body.appendChild(kept);"
                      "window.__before = [typeof kept.echo, kept.PercentLoaded(), kept.IsPlaying()];</script>"),
       {{"__before", "[\"undefined\",0,false]"},  // before the movie plays
        {"kept.echo('made')", "\"made\""},
        {"window.mv === kept", "true"},
        {"typeof kept.echo", "\"function\""}}},
      {"movie-given-after-insertion",
       QStringLiteral("<script>var kept = document.createElement('embed'); kept.name = 'mv'; kept.width = 200; kept.height = 200;"
                      "kept.setAttribute('allowScriptAccess', 'always'); document.body.appendChild(kept);"
                      "setTimeout(function () { kept.type = 'application/x-shockwave-flash'; kept.src = '/flash/script.swf'; }, 50);"
                      "</script>"),
       {{"kept.echo('late')", "\"late\""}, {"document.mv === kept", "true"}}},
      {"object-around-embed",
       QStringLiteral("<object id=\"mvo\" classid=\"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000\" width=\"200\" height=\"200\">"
                      "<param name=\"movie\" value=\"/flash/script.swf\"><param name=\"allowScriptAccess\" value=\"always\">"
                      "<embed name=\"mve\" src=\"/flash/script.swf\" type=\"application/x-shockwave-flash\" width=\"200\" "
                      "height=\"200\" allowScriptAccess=\"always\"></object>"),
       {{"document.querySelectorAll('ruffle-player').length", "1"},  // one movie for the two elements
        {"document.getElementById('mvo').echo('outer')", "\"outer\""},
        {"document.embeds.mve.echo('inner')", "\"inner\""},
        {"__ready", "[\"mvo\"]"}}},
      {"form",
       QStringLiteral("<form name=\"f\">%1</form><script>var kept = document.getElementsByName('mv')[0];</script>")
           .arg(objectMarkup(QStringLiteral("name=\"mv\""))),
       {{"document.forms.f.mv === kept", "true"}, {"document.forms[0].mv.echo('form')", "\"form\""}, {"document.mv === kept", "true"}}},
  };
  for (const Row& row : rows) {
    ASSERT_TRUE(open(QString::fromLatin1(row.name), row.body)) << row.name << ": the movie never called in";
    expectAll(row.checks, row.name);
  }
}

TEST_F(FlashScriptingTest, PlugInMethodsOnThePagesElementAndOnThePlayers) {
  ASSERT_TRUE(open(QStringLiteral("plugin"), objectMarkup(QStringLiteral("id=\"mv\"")) +
                                                 QStringLiteral("<script>var kept = document.getElementById('mv');</script>")));
  expectAll({{"kept.PercentLoaded()", "100"},
             {"kept.IsPlaying()", "true"},
             {"(kept.StopPlay(), kept.IsPlaying())", "false"},
             {"(kept.Play(), kept.IsPlaying())", "true"},
             {"kept.TotalFrames() >= 1", "true"},
             {"kept.GetVariable('$version')", "\"WIN 32,0,0,0\""},
             {"kept.GetVariable('nothing')", "null"},
             {"['SetVariable', 'Rewind', 'GotoFrame', 'TCallLabel', 'Zoom'].map(function (n) { return typeof kept[n]; })",
              "[\"function\",\"function\",\"function\",\"function\",\"function\"]"},
             {"(kept.SetVariable('a', '1'), kept.Rewind(), kept.GotoFrame(0), kept.TCallLabel('/', 'x'), kept.Zoom(50), 'ran')",
              "\"ran\""},
             {"document.querySelector('ruffle-player').PercentLoaded()", "100"},
             {"document.querySelector('ruffle-player').echo('player')", "\"player\""},
             // An element without a movie has the plug-in's methods, with nothing loaded.
             {"(function (e) { return [e.PercentLoaded(), e.IsPlaying(), e.TotalFrames(), e.GetVariable('$version')]; })"
              "(document.createElement('embed'))", "[0,false,0,\"WIN 32,0,0,0\"]"}},
            "plug-in methods");
}

TEST_F(FlashScriptingTest, CallsBothWaysKeepEveryKindOfValue) {
  ASSERT_TRUE(open(QStringLiteral("values"), objectMarkup(QStringLiteral("id=\"mv\"")) +
                                                 QStringLiteral("<script>var kept = document.getElementById('mv');</script>")));
  // The movie calls the page by a plain name, a dotted name and a function expression.
  expectAll({{"kept.callPage('plain', 'a')", "\"plain:a\""},
             {"kept.callPage('movie.ready', 'b')", "\"dotted:b\""},
             {"kept.callPage('function (a) { return a + \"!\"; }', 'c')", "\"c!\""}},
            "calls from the movie");
  const char* values[] = {
      "'say \"hi\" and \\'bye\\''",
      "'back\\\\slash \\\\\" and \\\\n'",
      "'line\\nbreak\\r\\ttab'",
      "'中文 游戏 ☺'",
      "'<xml a=\"1\">&amp;</xml>'",
      "''",
      "0",
      "-12",
      "3.25",
      "1e21",
      "true",
      "false",
      "null",
      "[1, 'a', [2, [3]], null, true]",
      "{a: 1, b: '中', c: [true, null], d: {e: 'f\"g'}}",
      "[]",
      "{}",
  };
  for (const char* v : values) {
    const QString value = QString::fromUtf8(v);
    EXPECT_EQ(js(QStringLiteral("kept.echo(%1)").arg(value)), js(value)) << "echo of " << v;
    EXPECT_EQ(js(QStringLiteral("kept.callPage('function (a) { return a; }', %1)").arg(value)), js(value)) << "round trip of " << v;
  }
}

// What the page does to its element, or to the element's parent, the movie does.
TEST_F(FlashScriptingTest, TheMovieFollowsWhatThePageDoesToItsElement) {
  ASSERT_TRUE(open(QStringLiteral("follow"),
                   objectMarkup(QStringLiteral("id=\"mv\"")) +
                       QStringLiteral("<div id=\"elsewhere\" style=\"position:absolute;left:300px;top:250px\"></div>"
                                      "<script>var kept = document.getElementById('mv');</script>")));
  const QPoint atStart(40 + 100, 30 + 100);
  ASSERT_TRUE(squareAt(atStart)) << "the movie is not drawn at its place";

  const struct {
    const char* name;
    const char* script;
    QPoint drawnAt;     // the square's centre now (null: nowhere)
    QPoint notAt;       // a place it left
    bool reloads;       // the movie starts again, as a plug-in did when its element moved
  } steps[] = {
      {"hidden by visibility", "kept.style.visibility = 'hidden'", {}, atStart, false},
      {"shown again", "kept.style.visibility = ''", atStart, {}, false},
      {"hidden by display", "kept.style.display = 'none'", {}, atStart, false},
      {"shown again", "kept.style.display = ''", atStart, {}, false},
      {"hidden through its parent", "box.style.visibility = 'hidden'", {}, atStart, false},
      {"parent shown", "box.style.visibility = ''", atStart, {}, false},
      {"parent moved", "box.style.left = '240px'", QPoint(340, 130), atStart, false},
      {"parent back", "box.style.left = '40px'", atStart, QPoint(340, 130), false},
      // The element's parent, and the player beside the element with it, moved elsewhere in the document.
      {"parent moved in the DOM", "elsewhere.appendChild(box)", QPoint(440, 380), atStart, true},
      {"parent put back", "document.body.insertBefore(box, elsewhere)", atStart, QPoint(440, 380), true},
      {"resized by its attributes", "kept.width = 100, kept.height = 100", {}, atStart, false},
      {"resized back", "kept.width = 200, kept.height = 200", atStart, {}, false},
      {"moved in the DOM", "elsewhere.appendChild(kept)", QPoint(400, 350), atStart, true},
      {"removed", "kept.parentNode.removeChild(kept)", {}, QPoint(400, 350), false},
      {"put back", "box.appendChild(kept)", atStart, QPoint(400, 350), true},
      {"given a new address", "kept.data = '/flash/again.swf'", atStart, {}, true},
  };
  int ready = 1;
  for (const auto& s : steps) {
    js(QString::fromUtf8(s.script) + QStringLiteral(", 0"));
    if (s.reloads) {
      ASSERT_TRUE(waitForReady(++ready)) << s.name << ": the movie did not start again";
      EXPECT_EQ(js(QStringLiteral("kept.echo('again')")).toString(), QStringLiteral("\"again\"")) << s.name;
    }
    if (!s.drawnAt.isNull()) {
      EXPECT_TRUE(squareAt(s.drawnAt)) << s.name << ": not drawn where it should be";
    }
    if (!s.notAt.isNull()) {
      EXPECT_TRUE(squareAt(s.notAt, false)) << s.name << ": still drawn where it was";
    }
    if (QByteArray(s.name) == "resized by its attributes") {
      EXPECT_EQ(js(QStringLiteral("[kept.offsetWidth, kept.offsetHeight]")).toString(), QStringLiteral("[100,100]"));
    }
    if (QByteArray(s.name) == "removed") {
      EXPECT_EQ(js(QStringLiteral("document.querySelectorAll('ruffle-player').length")).toString(), QStringLiteral("0"));
    }
    // Once the step shows, the movie started exactly as often as the steps so far say: a
    // movie that restarts on a change of style would have called in again by now.
    EXPECT_EQ(starts(), ready) << s.name;
  }
  EXPECT_EQ(js(QStringLiteral("kept.echo('at the end')")).toString(), QStringLiteral("\"at the end\""));
  EXPECT_EQ(starts(), ready) << "after the last step";
  // Layout questions about the page's element are answered by the movie's box.
  EXPECT_EQ(js(QStringLiteral("(function (r) { return [r.left, r.top, r.width, r.height]; })(kept.getBoundingClientRect())")).toString(),
            QStringLiteral("[40,30,200,200]"));
}

// While one movie plays, the page gives a second element, already in the
// document, its movie: that one starts too, and the first plays on.
TEST_F(FlashScriptingTest, ASecondElementGivenItsMovieWhileOnePlaysStartsToo) {
  ASSERT_TRUE(open(QStringLiteral("second"),
                   objectMarkup(QStringLiteral("id=\"mv\"")) +
                       QStringLiteral("<div id=\"elsewhere\" style=\"position:absolute;left:300px;top:250px\"></div>"
                                      "<script>var kept = document.getElementById('mv');</script>")));
  ASSERT_TRUE(squareAt(QPoint(140, 130)));
  js(QStringLiteral("(function () { var e = document.createElement('embed'); e.name = 'mv2'; e.width = 200; e.height = 200;"
                    "e.setAttribute('allowScriptAccess', 'always'); elsewhere.appendChild(e); window.second = e; return 0; })()"));
  // Only then, in a task of its own, its movie.
  js(QStringLiteral("setTimeout(function () { second.type = 'application/x-shockwave-flash'; second.src = '/flash/script.swf'; }, 0), 0"));
  ASSERT_TRUE(waitForReady(2)) << "the second element's movie never started";
  EXPECT_TRUE(squareAt(QPoint(400, 350))) << "the second movie is not drawn at its place";
  EXPECT_TRUE(squareAt(QPoint(140, 130))) << "the first movie is no longer drawn";
  expectAll({{"__ready", "[\"mv\",\"mv2\"]"},
             {"second.echo('second')", "\"second\""},
             {"document.mv2 === second", "true"},
             {"kept.echo('first')", "\"first\""},
             {"document.querySelectorAll('ruffle-player').length", "2"}},
            "second movie");
}

// The same in a frame of another host: its page finds its movie and reports to the top page.
TEST_F(FlashScriptingTest, EveryFrameCrossOriginOnesIncluded) {
  testServer().setRoute(QStringLiteral("/flash/t/frame-inner.html"),
                        page(objectMarkup(QStringLiteral("id=\"mv\"")) + QStringLiteral(
                            "<script>var kept = document.getElementById('mv');"
                            "window.movieReady = function (id) {"
                            "  parent.postMessage(JSON.stringify([id, kept.echo('in frame'), document.mv === kept, "
                            "    window.mv === kept, kept.PercentLoaded()]), '*'); };</script>")));
  ASSERT_TRUE(open(QStringLiteral("frame-top"),
                   QStringLiteral("<script>window.__frame = ''; addEventListener('message', function (e) { __frame = e.data; "
                                  "__ready.push('frame'); });</script><iframe src=\"http://static.qzone.qq.com/flash/t/frame-inner.html\" "
                                  "style=\"width:300px;height:300px;border:0\"></iframe>")));
  EXPECT_EQ(js(QStringLiteral("__frame")).toString(), QStringLiteral("\"[\\\"mv\\\",\\\"in frame\\\",true,true,100]\""));
}

// A movie's loads from other hosts: Flash's policy files decide, CORS headers neither help nor hinder.
TEST_F(FlashScriptingTest, LoadsFromOtherHostsFollowThePolicyFiles) {
  const QByteArray allowPageHosts =
      "<?xml version=\"1.0\"?><cross-domain-policy><allow-access-from domain=\"*.qzone.qq.com\"/></cross-domain-policy>";
  const QByteArray png = QByteArray::fromBase64(
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==");
  RecordingHttpServer& server = testServer();
  server.setRoute(QStringLiteral("policy.assets.test"), QStringLiteral("/crossdomain.xml"), reply(allowPageHosts, "text/x-cross-domain-policy"));
  server.setRoute(QStringLiteral("policy.assets.test"), QStringLiteral("/data.txt"), reply("policy data", "text/plain"));
  server.setRoute(QStringLiteral("policy.assets.test"), QStringLiteral("/gateway"), reply("gateway answer", "application/x-amf"));
  server.setRoute(QStringLiteral("policy.assets.test"), QStringLiteral("/set-cookie"),
                  reply("set", "text/plain", {"Set-Cookie: fresh=f1; Path=/"}));
  RecordingHttpServer::Reply redirect = reply("", "text/plain", {"Location: http://nopolicy.assets.test/data.txt"});
  redirect.status = 302;
  server.setRoute(QStringLiteral("policy.assets.test"), QStringLiteral("/redirect"), redirect);
  server.setRoute(QStringLiteral("nopolicy.assets.test"), QStringLiteral("/data.txt"), reply("secret", "text/plain"));
  server.setRoute(QStringLiteral("nopolicy.assets.test"), QStringLiteral("/movie.swf"), reply(scriptMovie(), "application/x-shockwave-flash"));
  server.setRoute(QStringLiteral("nopolicy.assets.test"), QStringLiteral("/image.png"), reply(png, "image/png"));
  server.setRoute(QStringLiteral("cors.assets.test"), QStringLiteral("/data.txt"),
                  reply("cors data", "text/plain", {"Access-Control-Allow-Origin: *", "Access-Control-Allow-Credentials: true"}));
  server.setRoute(QStringLiteral("strangers.assets.test"), QStringLiteral("/crossdomain.xml"),
                  reply("<cross-domain-policy><allow-access-from domain=\"other.example\"/></cross-domain-policy>", "text/xml"));
  server.setRoute(QStringLiteral("strangers.assets.test"), QStringLiteral("/data.txt"), reply("not for you", "text/plain"));
  server.setRoute(QStringLiteral("closed.assets.test"), QStringLiteral("/crossdomain.xml"),
                  reply("<cross-domain-policy><site-control permitted-cross-domain-policies=\"none\"/>"
                        "<allow-access-from domain=\"*\"/></cross-domain-policy>", "text/xml"));
  server.setRoute(QStringLiteral("closed.assets.test"), QStringLiteral("/data.txt"), reply("closed", "text/plain"));

  // The browser profile holds a login on two of the hosts.
  QWebEngineCookieStore* cookies = gui_test::session().browserProfile().profile()->cookieStore();
  // The cookie a movie's load is given reaches the browser's store as an event of its own.
  bool freshCookieAdded = false;
  const QMetaObject::Connection added = QObject::connect(cookies, &QWebEngineCookieStore::cookieAdded, cookies,
                                                         [&](const QNetworkCookie& c) { freshCookieAdded |= c.name() == "fresh"; });
  const auto forget = qScopeGuard([&] { QObject::disconnect(added); });
  cookies->setCookie(QNetworkCookie("sid", "s1"), QUrl(QStringLiteral("http://policy.assets.test/")));
  cookies->setCookie(QNetworkCookie("sid", "s2"), QUrl(QStringLiteral("http://nopolicy.assets.test/")));

  ASSERT_TRUE(open(QStringLiteral("network"), objectMarkup(QStringLiteral("id=\"mv\"")) +
                                                  QStringLiteral("<script>var kept = document.getElementById('mv');</script>")));
  server.clearRequests();
  const QString port = QString::number(server.port());
  const struct {
    const char* tag;
    QString call;  // the movie's method and arguments after the tag
    const char* result;
  } rows[] = {
      {"policy", QStringLiteral("loadText(T, 'http://policy.assets.test/data.txt', 'GET', '', '')"), "ok policy data"},
      {"nopolicy-text", QStringLiteral("loadText(T, 'http://nopolicy.assets.test/data.txt', 'GET', '', '')"), "io"},
      {"cors-no-policy", QStringLiteral("loadText(T, 'http://cors.assets.test/data.txt', 'GET', '', '')"), "io"},
      {"strangers", QStringLiteral("loadText(T, 'http://strangers.assets.test/data.txt', 'GET', '', '')"), "io"},
      {"closed", QStringLiteral("loadText(T, 'http://closed.assets.test/data.txt', 'GET', '', '')"), "io"},
      {"redirect-away", QStringLiteral("loadText(T, 'http://policy.assets.test/redirect', 'GET', '', '')"), "io"},
      {"gateway", QStringLiteral("loadText(T, 'http://policy.assets.test/gateway', 'POST', 'amf body 中', 'application/x-amf')"),
       "ok gateway answer"},
      {"post-no-policy", QStringLiteral("loadText(T, 'http://nopolicy.assets.test/data.txt', 'POST', 'x', 'text/plain')"), "io"},
      {"movie-no-policy", QStringLiteral("loadMovie(T, 'http://nopolicy.assets.test/movie.swf')"), "ok"},
      {"image-no-policy", QStringLiteral("loadMovie(T, 'http://nopolicy.assets.test/image.png')"), "ok"},
      {"set-cookie", QStringLiteral("loadText(T, 'http://policy.assets.test/set-cookie', 'GET', '', '')"), "ok set"},
      {"loopback", QStringLiteral("loadText(T, 'http://127.0.0.1:%1/flash/script.swf', 'GET', '', '')").arg(port), "io"},
      {"localhost", QStringLiteral("loadMovie(T, 'http://localhost:%1/flash/script.swf')").arg(port), "io"},
      {"private", QStringLiteral("loadMovie(T, 'http://192.168.0.1/movie.swf')"), "io"},
  };
  for (const auto& row : rows) {
    const QString tag = QString::fromLatin1(row.tag);
    QString call = QStringLiteral("kept.") + row.call;
    call.replace(QStringLiteral("T, "), QStringLiteral("'") + tag + QStringLiteral("', "));
    const QString result = movieLoad(call, tag);
    const QString want = QStringLiteral("\"") + tag + QLatin1Char(' ') + QString::fromUtf8(row.result);
    EXPECT_TRUE(result.startsWith(want)) << row.tag << ": " << result.toStdString();
  }
  const auto seen = [&](const char* host, const char* path) {
    QList<RecordingHttpServer::Request> found;
    for (const auto& r : server.requests())
      if (r.host == QLatin1String(host) && r.path == QLatin1String(path)) found << r;
    return found;
  };
  // The policy host's data went with the profile's cookie for it, and the page's origin as the referrer.
  ASSERT_EQ(seen("policy.assets.test", "/data.txt").size(), 1);
  EXPECT_EQ(seen("policy.assets.test", "/data.txt")[0].cookie, QStringLiteral("sid=s1"));
  EXPECT_EQ(seen("policy.assets.test", "/data.txt")[0].referer, QByteArray("http://user.qzone.qq.com/"));
  // The gateway got the movie's method, body and type.
  ASSERT_EQ(seen("policy.assets.test", "/gateway").size(), 1);
  EXPECT_EQ(seen("policy.assets.test", "/gateway")[0].method, QStringLiteral("POST"));
  EXPECT_EQ(seen("policy.assets.test", "/gateway")[0].body, QStringLiteral("amf body 中").toUtf8());
  EXPECT_EQ(seen("policy.assets.test", "/gateway")[0].contentType, QByteArray("application/x-amf"));
  // Content shown without a policy went without the login; a refused post never left.
  ASSERT_EQ(seen("nopolicy.assets.test", "/movie.swf").size(), 1);
  EXPECT_EQ(seen("nopolicy.assets.test", "/movie.swf")[0].cookie, QString());
  for (const auto& r : seen("nopolicy.assets.test", "/data.txt")) EXPECT_EQ(r.method, QStringLiteral("GET"));
  // The policy file was asked once per host.
  EXPECT_EQ(seen("policy.assets.test", "/crossdomain.xml").size(), 1);
  // Nothing reached the loopback address on the movie's behalf.
  EXPECT_EQ(server.count([](const RecordingHttpServer::Request& r) { return r.host == QLatin1String("127.0.0.1") ||
                                                                            r.host == QLatin1String("localhost"); }), 0);
  const QStringList log = gui_test::session().browserProfile().flashPlayer()->bridge()->log();
  EXPECT_TRUE(log.filter(QStringLiteral("refused:local network")).size() >= 3) << log.join(QLatin1Char('\n')).toStdString();

  // The cookie the policy host set is the browser's now: the page of that host sends it.
  ASSERT_TRUE(gui_test::waitUntil([&] { return freshCookieAdded; }, 10000)) << "the store never got the cookie";
  ASSERT_TRUE(navigate(QStringLiteral("http://policy.assets.test/after.html")));
  ASSERT_EQ(seen("policy.assets.test", "/after.html").size(), 1);
  EXPECT_TRUE(seen("policy.assets.test", "/after.html")[0].cookie.contains(QStringLiteral("fresh=f1")))
      << seen("policy.assets.test", "/after.html")[0].cookie.toStdString();
}

// A page that puts its own fetch, XMLHttpRequest and WebSocket in place of
// the engine's before its movie starts (as socket libraries and page
// analytics do) changes nothing for its movie's loads, and its own code
// still gets what it set.
TEST_F(FlashScriptingTest, APageThatReplacesTheNetworkObjectsChangesNothingForItsMovie) {
  RecordingHttpServer& server = testServer();
  server.setRoute(QStringLiteral("replaced.assets.test"), QStringLiteral("/crossdomain.xml"),
                  reply("<cross-domain-policy><allow-access-from domain=\"*.qzone.qq.com\"/></cross-domain-policy>", "text/xml"));
  server.setRoute(QStringLiteral("replaced.assets.test"), QStringLiteral("/data.txt"), reply("still reached", "text/plain"));
  const QString replacing = QStringLiteral(
      "<script>window.__used = [];"
      "window.fetch = function () { __used.push('fetch'); return Promise.reject(new TypeError('the page said no')); };"
      "window.XMLHttpRequest = function () { __used.push('xhr'); throw new Error('the page said no'); };"
      "window.WebSocket = function () { __used.push('ws'); throw new Error('the page said no'); };"
      "WebSocket.greet = function (a) { return 'page socket ' + a; };"
      "fetch.greet = function (a) { return 'page fetch ' + a; };</script>");
  ASSERT_TRUE(open(QStringLiteral("replaced"), replacing + objectMarkup(QStringLiteral("id=\"mv\"")) +
                                                   QStringLiteral("<script>var kept = document.getElementById('mv');</script>")));
  EXPECT_TRUE(movieLoad(QStringLiteral("kept.loadText('r', 'http://replaced.assets.test/data.txt', 'GET', '', '')"), QStringLiteral("r"))
                  .startsWith(QStringLiteral("\"r ok still reached")));
  // The page's own code sees its own objects, and none of them was used for the movie.
  EXPECT_EQ(js(QStringLiteral("[String(fetch).indexOf('__used') >= 0, String(XMLHttpRequest).indexOf('__used') >= 0,"
                              " String(window.WebSocket).indexOf('__used') >= 0]")),
            QStringLiteral("[true,true,true]"));
  EXPECT_EQ(js(QStringLiteral("__used")), QStringLiteral("[]"));
  // Page code the movie calls by a dotted name reaches the page's own objects too.
  EXPECT_EQ(js(QStringLiteral("kept.callPage('WebSocket.greet', 'a')")).toString(), QStringLiteral("\"page socket a\""));
  EXPECT_EQ(js(QStringLiteral("kept.callPage('fetch.greet', 'b')")).toString(), QStringLiteral("\"page fetch b\""));
  EXPECT_EQ(js(QStringLiteral("kept.callPage('function (a) { return String(WebSocket).indexOf(\"__used\") >= 0 && a; }', 'c')")).toString(),
            QStringLiteral("\"c\""));
}

// The bridge takes no request a movie could not have made: other schemes, no page behind it.
TEST_F(FlashScriptingTest, TheBridgeIsNoOpenProxy) {
  ASSERT_TRUE(open(QStringLiteral("bridge"), objectMarkup(QStringLiteral("id=\"mv\""))));
  const FlashNetworkBridge* bridge = gui_test::session().browserProfile().flashPlayer()->bridge();
  const qint64 before = bridge ? bridge->logCount() : 0;
  const struct {
    const char* target;
    const char* method;
  } rows[] = {
      {"file:///etc/passwd", "GET"},
      {"ftp://nopolicy.assets.test/movie.swf", "GET"},
      {"data:text/plain,hello", "GET"},
      {"http://nopolicy.assets.test/movie.swf", "PUT"},
      {"http://[::1]/movie.swf", "GET"},
      {"http://10.0.0.8/movie.swf", "GET"},
      {"http://169.254.169.254/latest/meta-data/", "GET"},
  };
  for (const auto& row : rows) {
    js(QStringLiteral("(function () { window.__x = ''; var x = new XMLHttpRequest(); x.open('GET', %1 + '?u=' + "
                      "encodeURIComponent(%2) + '&m=%3'); x.onload = function () { __x = 'loaded ' + x.status; };"
                      "x.onerror = function () { __x = 'error'; }; x.send(); return 0; })()")
           .arg(QStringLiteral("'morvane-player://net/fetch'"), QStringLiteral("'") + row.target + QStringLiteral("'"),
                QString::fromLatin1(row.method)));
    EXPECT_EQ(jsOnceSet(QStringLiteral("__x"), 10000), QStringLiteral("\"error\"")) << row.target;
  }
  ASSERT_NE(gui_test::session().browserProfile().flashPlayer()->bridge(), nullptr);
  const QStringList log = gui_test::session().browserProfile().flashPlayer()->bridge()->logSince(before);
  EXPECT_EQ(log.filter(QStringLiteral("refused:scheme")).size(), 3) << log.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(log.filter(QStringLiteral("refused:method")).size(), 1);
  EXPECT_GE(log.filter(QStringLiteral("refused:local network")).size(), 3);
}

}  // namespace
