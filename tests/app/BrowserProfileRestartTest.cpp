// The browsers keep the user's login across restarts: the real program,
// ended and started again with the same HOME, against the local server.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include "platform/process/ChildEnvironment.h"
#include "support/GuiHelpers.h"
#include "support/RecordingHttpServer.h"

namespace {

class Program {
 public:
  explicit Program(const QString& home, const QString& graphics = QString(), const QString& runtimeDir = QString()) {
    // As the user started the test: not with the settings this process gave itself.
    QProcessEnvironment env = child_environment::forChildren();
    if (!graphics.isEmpty()) env.insert(QStringLiteral("MORVANE_GRAPHICS"), graphics);
    env.insert(QStringLiteral("HOME"), home);
    // Copies with different runtime folders cannot reach each other.
    if (!runtimeDir.isEmpty()) env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("MORVANE_DRIVE_C"), home + QStringLiteral("/drive_c"));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral(MORVANE_EXECUTABLE), {});
  }
  ~Program() {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.kill();
      m_process.waitForFinished(5000);
    }
  }
  // Ends it as a logout would (SIGTERM); true when it exits cleanly.
  bool end() {
    m_process.terminate();
    if (!gui_test::waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, 30000)) return false;
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
  }
  QByteArray output() { return m_process.readAll(); }
  qint64 pid() const { return m_process.processId(); }

 private:
  QProcess m_process;
};

bool homeRequested(const RecordingHttpServer::Request& r) {
  return r.host == QLatin1String("qzone.qq.com") && r.path == QLatin1String("/");
}

RecordingHttpServer::Reply homeSetting(const QList<QByteArray>& cookies) {
  RecordingHttpServer::Reply reply;
  reply.body = "<!doctype html><body style=\"background:#12d45a\">home<img src=\"/loaded.png\"></body>";
  for (const QByteArray& c : cookies) reply.extraHeaders << "Set-Cookie: " + c + "; Path=/";
  return reply;
}

// The page's image request carries what the browser now holds.
bool cookiesHeld(const QString& expected) {
  return testServer().waitFor([&](const RecordingHttpServer::Request& r) {
    return r.path == QLatin1String("/loaded.png") && r.cookie == expected;
  }, 30000);
}

QString firstHomeCookie() {
  for (const auto& r : testServer().requests())
    if (homeRequested(r)) return r.cookie;
  return QStringLiteral("<no request>");
}

// True once the screen shows the home page's own colour: the program has
// drawn its window and the page in it, through whatever it draws with.
bool homePageOnScreen() {
  const QColor page(0x12, 0xd4, 0x5a);
  return gui_test::waitUntil([&] {
    const QImage screen = gui_test::screenArea(QGuiApplication::primaryScreen()->geometry());
    for (int y = 0; y < screen.height(); y += 8)
      for (int x = 0; x < screen.width(); x += 8)
        if (screen.pixelColor(x, y) == page) return true;
    return false;
  }, 30000);
}

// The files the running program has mapped, as /proc lists them; empty when it cannot be read.
QByteArray mappings(qint64 pid) {
  QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
  return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

class BrowserProfileRestart : public ::testing::Test {
 protected:
  void SetUp() override { testServer().clearRequests(); }
  void TearDown() override { testServer().setRoute(QStringLiteral("/"), homeSetting({})); }
  QTemporaryDir home;
};

TEST_F(BrowserProfileRestart, PersistentCookieIsSentAfterARestartAndASessionCookieIsNot) {
  testServer().setRoute(QStringLiteral("/"), homeSetting({"keep=1; Max-Age=86400", "session=1"}));
  {
    Program first(home.path());
    ASSERT_TRUE(cookiesHeld(QStringLiteral("keep=1; session=1"))) << first.output().toStdString();
    ASSERT_TRUE(first.end()) << first.output().toStdString();
  }
  const QFileInfo store(home.path() + QStringLiteral("/.local/share/Morvane/browser"));
  ASSERT_TRUE(store.isDir());
  EXPECT_EQ(int(store.permissions() & 0x0FFF & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser | QFile::ReadOwner |
                                                  QFile::WriteOwner | QFile::ExeOwner)),
            0)
      << "the store is the owner's alone";
  EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/drive_c/Tovik工作室/Morvane/browser")));

  testServer().clearRequests();
  testServer().setRoute(QStringLiteral("/"), homeSetting({}));
  Program second(home.path());
  ASSERT_TRUE(testServer().waitFor(homeRequested, 30000));
  EXPECT_EQ(firstHomeCookie(), QStringLiteral("keep=1")) << "the first request of the second start";
  EXPECT_TRUE(second.end());
}

// A second copy that cannot reach the one running (another session's runtime
// folder) browses off-the-record: it cannot disturb the first copy's store,
// and what it was given is not kept.
TEST_F(BrowserProfileRestart, SecondCopyAtTheSameTimeBrowsesWithoutTouchingTheStore) {
  testServer().setRoute(QStringLiteral("/"), homeSetting({"keep=1; Max-Age=86400"}));
  const QTemporaryDir firstSession;
  const QTemporaryDir secondSession;
  Program first(home.path(), QString(), firstSession.path());
  ASSERT_TRUE(cookiesHeld(QStringLiteral("keep=1")));

  testServer().clearRequests();
  testServer().setRoute(QStringLiteral("/"), homeSetting({"second=2; Max-Age=86400"}));
  Program second(home.path(), QString(), secondSession.path());
  ASSERT_TRUE(testServer().waitFor(homeRequested, 30000)) << "the second copy browses";
  EXPECT_EQ(firstHomeCookie(), QString()) << "the second copy starts without the first one's cookies";
  ASSERT_TRUE(cookiesHeld(QStringLiteral("second=2")));
  EXPECT_TRUE(second.end());
  EXPECT_TRUE(first.end());

  testServer().clearRequests();
  testServer().setRoute(QStringLiteral("/"), homeSetting({}));
  Program third(home.path());
  ASSERT_TRUE(testServer().waitFor(homeRequested, 30000));
  EXPECT_EQ(firstHomeCookie(), QStringLiteral("keep=1"));
  EXPECT_TRUE(third.end());
}

// What a start must not load: the audio library comes with the first sound,
// naming the icon's format spares loading every image-format plug-in, and
// all the windows' text is in one face.
TEST_F(BrowserProfileRestart, AStartLoadsNeitherTheAudioLibraryNorTheImageFormatPluginsNorASecondFont) {
  testServer().setRoute(QStringLiteral("/"), homeSetting({}));
  Program program(home.path());
  ASSERT_TRUE(testServer().waitFor([](const RecordingHttpServer::Request& r) { return r.path == QLatin1String("/loaded.png"); },
                                   30000))
      << program.output().toStdString();
  // Its window and the page drawn: the fonts and any image decoding have been needed by now.
  ASSERT_TRUE(homePageOnScreen()) << program.output().toStdString();
  const QByteArray mapped = mappings(program.pid());
  ASSERT_TRUE(mapped.contains("libQt6WebEngineCore")) << "read the program's own mappings";
  EXPECT_FALSE(mapped.contains("libQt6Multimedia"));
  EXPECT_FALSE(mapped.contains("libpulse"));
  EXPECT_FALSE(mapped.contains("/imageformats/"));
  QSet<QByteArray> fonts;
  for (const QByteArray& line : mapped.split('\n')) {
    const QByteArray path = line.mid(line.indexOf('/'));
    if (line.contains('/') && (path.endsWith(".ttf") || path.endsWith(".ttc") || path.endsWith(".otf"))) fonts << path;
  }
  EXPECT_EQ(fonts.size(), 1) << QList<QByteArray>(fonts.begin(), fonts.end()).join(' ').toStdString();
  EXPECT_TRUE(program.end());
}

// A GPU driver's own library, loaded only when something draws with OpenGL
// (what the program links is only the dispatcher in front of it).
bool openGlDriverMapped(const QByteArray& mapped) {
  return mapped.contains("libGLX_mesa") || mapped.contains("libEGL_mesa") || mapped.contains("_dri.so") ||
         mapped.contains("libLLVM") || mapped.contains("libGLX_nvidia") || mapped.contains("libEGL_nvidia");
}

// Drawn in software, the program shows its page without loading any OpenGL
// driver; told to draw with OpenGL, it loads one and shows the page as well.
TEST_F(BrowserProfileRestart, InSoftwareNoOpenGlDriverIsLoadedAndWithOpenGlThePageStillShows) {
  testServer().setRoute(QStringLiteral("/"), homeSetting({}));
  for (const QString& graphics : {QStringLiteral("software"), QStringLiteral("opengl")}) {
    SCOPED_TRACE(graphics.toStdString());
    testServer().clearRequests();
    Program program(home.path(), graphics);
    ASSERT_TRUE(testServer().waitFor([](const RecordingHttpServer::Request& r) { return r.path == QLatin1String("/loaded.png"); },
                                     30000))
        << program.output().toStdString();
    // The page drawn on the screen: drawing with OpenGL would have loaded its driver by now.
    ASSERT_TRUE(homePageOnScreen()) << program.output().toStdString();
    const QByteArray mapped = mappings(program.pid());
    ASSERT_TRUE(mapped.contains("libQt6WebEngineCore")) << "read the program's own mappings";
    EXPECT_EQ(openGlDriverMapped(mapped), graphics == QLatin1String("opengl"));
    EXPECT_TRUE(program.end());
  }
}

}  // namespace
