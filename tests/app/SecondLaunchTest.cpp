// A later launch joins the program already running for the user: the real
// program started twice with the same HOME, against the local server.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/process/ChildEnvironment.h"
#include "support/GuiHelpers.h"
#include "support/RecordingHttpServer.h"

namespace {

// One program's environment: the test's HOME, and a private runtime folder.
QProcessEnvironment programEnvironment(const QString& home, const QString& runtimeDir) {
  // Starts from the environment the program gives its own children. It removes the XDG data, cache
  // and config homes so every store falls under the test's HOME, and drops any inherited startup
  // id or activation token so only what a test sets is seen.
  QProcessEnvironment env = child_environment::forChildren();
  env.insert(QStringLiteral("HOME"), home);
  for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"})
    env.remove(QString::fromLatin1(name));
  // An empty runtimeDir removes XDG_RUNTIME_DIR altogether, which is how one test makes the
  // program place its channel somewhere else.
  if (runtimeDir.isEmpty()) env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  else env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
  // The program's drive root is also put under the test's HOME, so each test starts from an empty
  // drive.
  env.insert(QStringLiteral("MORVANE_DRIVE_C"), home + QStringLiteral("/drive_c"));
  return env;
}

// Owns one run of the real executable with the given environment and arguments. The destructor
// kills a run still going, so a failed assertion leaves no process behind for the next test.
class Program {
 public:
  Program(const QProcessEnvironment& env, const QStringList& arguments = {}) {
    m_process.setProcessEnvironment(env);
    m_process.start(QStringLiteral(MORVANE_EXECUTABLE), arguments);
  }
  ~Program() {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.kill();
      m_process.waitForFinished(5000);
    }
  }
  bool running() const { return m_process.state() != QProcess::NotRunning; }
  // Waits for the end; the exit code, or -1 for a crash or no end in time.
  int finish(int ms = 90000) {
    // Also for a process that ended already (waitForFinished says false then).
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(ms)) return -1;
    // A crash counts as -1, like a timeout, so callers comparing with 0, 1 or 2 see only clean
    // exits.
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
  }
  bool end() {
    // terminate sends SIGTERM, the way a session normally ends the program. end succeeds only if
    // the program then exits with code 0 within 30 s.
    m_process.terminate();
    return finish(30000) == 0;
  }
  void kill() {
    // SIGKILL gives the program no chance to remove its channel files. The takeover test relies on
    // this to leave them behind.
    m_process.kill();
    m_process.waitForFinished(10000);
  }
  // Returns what has arrived so far; after finish, that is the whole output.
  QByteArray out() { return m_process.readAllStandardOutput(); }
  QByteArray err() { return m_process.readAllStandardError(); }

 private:
  QProcess m_process;
};

RecordingHttpServer::Reply page(const QList<QByteArray>& cookies) {
  RecordingHttpServer::Reply reply;
  // The image makes the browser send a second request, for /loaded.png. Tests wait for it as proof
  // that the page loaded with any cookie in effect.
  reply.body = "<!doctype html><body>page<img src=\"/loaded.png\"></body>";
  // Each cookie becomes a Set-Cookie header valid for every path on the host.
  for (const QByteArray& c : cookies) reply.extraHeaders << "Set-Cookie: " + c + "; Path=/";
  return reply;
}

bool requested(const QString& host, const QString& path, const QString& cookie) {
  // Waits up to 60 s for a recorded request matching host, path and cookie exactly. An empty
  // cookie matches only a request whose recorded cookie is empty.
  return testServer().waitFor([&](const RecordingHttpServer::Request& r) {
    return r.host == host && r.path == path && r.cookie == cookie;
  }, 60000);
}

class SecondLaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    testServer().clearRequests();
    // The runtime folder is restricted to its owner, as the XDG base directory rules require of a
    // runtime directory.
    ASSERT_TRUE(QDir().mkpath(runtime.path()));
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  void TearDown() override {
    // Puts the routes that tests change back to a plain page with no cookie, since testServer()
    // outlives each test.
    for (const QString& path : {QStringLiteral("/"), QStringLiteral("/myhome/happyfarm/"), QStringLiteral("/12345")})
      testServer().setRoute(path, page({}));
  }
  QProcessEnvironment env(const QString& token = QString()) const {
    QProcessEnvironment e = programEnvironment(home.path(), runtime.path());
    // The launch's token goes in DESKTOP_STARTUP_ID; the window test below expects to find it on
    // the window the launch opens.
    if (!token.isEmpty()) e.insert(QStringLiteral("DESKTOP_STARTUP_ID"), token);
    return e;
  }
  // QDir::System is needed to list the channel's socket, which is not a regular file. A serving
  // program shows two entries: the socket and its lock.
  QStringList channelFiles() const { return QDir(runtime.path()).entryList({QStringLiteral("morvane-*")}, QDir::System | QDir::Files); }
  QTemporaryDir home;
  QTemporaryDir runtime;
};

// The _NET_STARTUP_ID of every top-level window on the display, as xprop reads them.
QStringList windowsNamingStartupId() {
  // Lists the root window's children with xwininfo, then asks xprop for each one's property. A
  // window without the property prints no quoted value and is skipped. The id is the text after
  // the first quote, less the closing quote.
  QProcess tree;
  tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
  tree.waitForFinished(10000);
  QStringList ids;
  static const QRegularExpression window(QStringLiteral("^\\s+(0x[0-9a-f]+) "), QRegularExpression::MultilineOption);
  for (auto it = window.globalMatch(QString::fromLatin1(tree.readAllStandardOutput())); it.hasNext();) {
    QProcess prop;
    prop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), it.next().captured(1), QStringLiteral("_NET_STARTUP_ID")});
    prop.waitForFinished(10000);
    const QString line = QString::fromUtf8(prop.readAllStandardOutput()).trimmed();
    const qsizetype quote = line.indexOf(QLatin1Char('"'));
    if (line.startsWith(QLatin1String("_NET_STARTUP_ID")) && quote > 0) ids << line.mid(quote + 1).chopped(1);
  }
  return ids;
}

struct Case {
  QStringList arguments;
  QString host;
  QString path;
};

TEST_F(SecondLaunch, ALaterLaunchOpensAFurtherWindowInTheRunningProgramWithItsLoginAndPage) {
  // The first run gets a login cookie for the whole domain, so any window of the same program
  // sends it to every host under that domain.
  testServer().setRoute(QStringLiteral("/"), page({"login=1; Max-Age=86400; Domain=qq.com"}));
  Program first(env());
  // Waiting for the image with the cookie proves the first page loaded and the cookie was stored.
  ASSERT_TRUE(requested(QStringLiteral("qzone.qq.com"), QStringLiteral("/loaded.png"), QStringLiteral("login=1")));
  // Later pages set no cookie, so a login seen from now on can only come from the first run's
  // store.
  testServer().setRoute(QStringLiteral("/"), page({}));

  // No argument opens the start page, 'farm' a named page, and a URL opens that URL.
  const QList<Case> cases = {
      {{}, QStringLiteral("qzone.qq.com"), QStringLiteral("/")},
      {{QStringLiteral("farm")}, QStringLiteral("rc.qzone.qq.com"), QStringLiteral("/myhome/happyfarm/")},
      {{QStringLiteral("http://user.qzone.qq.com/12345")}, QStringLiteral("user.qzone.qq.com"), QStringLiteral("/12345")},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
    testServer().clearRequests();
    // A distinct token per launch keeps an earlier launch's window from satisfying the window
    // check.
    const QString token = QStringLiteral("morvane-test-launch-%1_TIME%1").arg(++n);
    Program later(env(token), c.arguments);
    // The later copy hands its request to the running program and exits 0 instead of staying up.
    EXPECT_EQ(later.finish(), 0) << later.err().toStdString();
    EXPECT_TRUE(requested(c.host, c.path, QStringLiteral("login=1"))) << "the running program's browser, with its cookie";
    EXPECT_TRUE(first.running());
    // The new window names the launch's token for the window manager.
    EXPECT_TRUE(gui_test::waitUntil([&] { return windowsNamingStartupId().contains(token); }, 20000))
        << windowsNamingStartupId().join(QLatin1Char(' ')).toStdString();
  }
  // After three hand-overs there is still a single socket and a single lock: no later launch made
  // its own.
  EXPECT_EQ(channelFiles().size(), 2) << "one channel and its lock: " << channelFiles().join(' ').toStdString();
  EXPECT_TRUE(first.end());
  EXPECT_EQ(channelFiles().filter(QStringLiteral(".lock")).size(), 0) << "the channel's lock goes with its program";
}

TEST_F(SecondLaunch, ALaunchWhileTheFirstIsStillStartingWaitsForIt) {
  testServer().setRoute(QStringLiteral("/"), page({}));
  Program first(env());
  // The channel is there before the first page: the first copy is starting.
  ASSERT_TRUE(gui_test::waitUntil([&] { return channelFiles().size() == 2; }, 60000));
  Program later(env(), {QStringLiteral("farm")});
  EXPECT_EQ(later.finish(), 0) << later.err().toStdString();
  // No cookie was ever set in this HOME, so the request carries none.
  EXPECT_TRUE(requested(QStringLiteral("rc.qzone.qq.com"), QStringLiteral("/myhome/happyfarm/"), QString()));
  EXPECT_TRUE(first.running()) << "the first took the request";
  EXPECT_TRUE(first.end());
}

TEST_F(SecondLaunch, AChannelLeftByAKilledProgramIsTakenOverAndTheLoginKept) {
  testServer().setRoute(QStringLiteral("/"), page({"login=1; Max-Age=86400; Domain=qq.com"}));
  {
    // A run that ends as a user ends it stores its login.
    Program first(env());
    ASSERT_TRUE(requested(QStringLiteral("qzone.qq.com"), QStringLiteral("/loaded.png"), QStringLiteral("login=1")));
    ASSERT_TRUE(first.end());
  }
  testServer().setRoute(QStringLiteral("/"), page({}));
  {
    // The next is killed once it serves the channel.
    Program killed(env());
    // Two files means the socket and its lock exist, so the kill lands on a program that serves
    // the channel.
    ASSERT_TRUE(gui_test::waitUntil([&] { return channelFiles().size() == 2; }, 60000));
    killed.kill();
  }
  ASSERT_FALSE(channelFiles().filter(QStringLiteral(".lock"), Qt::CaseSensitive).isEmpty()) << "the killed program left its files";
  testServer().clearRequests();
  // The next run must find the stale files, take over the channel and open the normal store, which
  // still holds the first run's login.
  Program next(env(), {QStringLiteral("farm")});
  EXPECT_TRUE(requested(QStringLiteral("rc.qzone.qq.com"), QStringLiteral("/myhome/happyfarm/"), QStringLiteral("login=1")))
      << "it starts with the stored login, not off the record";
  EXPECT_TRUE(next.running());
  // And it serves the channel in turn.
  Program later(env());
  // Exit 0 shows the taking-over program answers on the channel in turn.
  EXPECT_EQ(later.finish(), 0);
  EXPECT_TRUE(next.end());
}

TEST_F(SecondLaunch, WithoutARuntimeFolderTheChannelLivesInTheStore) {
  testServer().setRoute(QStringLiteral("/"), page({}));
  // With no runtime folder the channel must live elsewhere, yet a second launch still finds it and
  // hands over.
  Program first(programEnvironment(home.path(), QString()));
  ASSERT_TRUE(requested(QStringLiteral("qzone.qq.com"), QStringLiteral("/"), QString()));
  testServer().clearRequests();
  Program later(programEnvironment(home.path(), QString()), {QStringLiteral("farm")});
  EXPECT_EQ(later.finish(), 0) << later.err().toStdString();
  EXPECT_TRUE(requested(QStringLiteral("rc.qzone.qq.com"), QStringLiteral("/myhome/happyfarm/"), QString()));
  EXPECT_TRUE(first.end());
}

TEST_F(SecondLaunch, AWrongArgumentIsSaidInOneLineAndStartsNothing) {
  for (const QStringList& arguments : QList<QStringList>{{QStringLiteral("barn")},
                                                         {QStringLiteral("--bogus")},
                                                         {QStringLiteral("farm"), QStringLiteral("pasture")},
                                                         {QStringLiteral("http://example.org/")},
                                                         {QStringLiteral("--account"), QStringLiteral("0")},
                                                         {QStringLiteral("--account"), QStringLiteral("4")},
                                                         {QStringLiteral("--account"), QStringLiteral("first")}}) {
    // Covers an unknown page name, an unknown option, two pages, a URL that is not accepted, and
    // account values 0, 4 and a word, all answered with exit code 2.
    SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
    // No display either: a wrong argument is answered before one is needed.
    QProcessEnvironment e = env();
    e.remove(QStringLiteral("DISPLAY"));
    Program wrong(e, arguments);
    EXPECT_EQ(wrong.finish(), 2);
    const QByteArray err = wrong.err();
    // The message is a single line prefixed with the program's name. Nothing goes to standard
    // output, and neither channel files nor the data folder under ~/.local/share appear.
    EXPECT_TRUE(err.startsWith("morvane: ")) << err.toStdString();
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(wrong.out().isEmpty());
    EXPECT_TRUE(channelFiles().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/.local/share/Morvane")));
  }
}

// The top-level windows whose title holds `text`, as the window manager reads them.
int windowsTitled(const QString& text) {
  QProcess search;
  // xdotool prints one window id per line, so the count of non-empty lines is the number of
  // windows whose name matches.
  search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), text});
  search.waitForFinished(10000);
  return static_cast<int>(QString::fromLatin1(search.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

// Two stored accounts logged in at once, each in its own window of one
// program; a second launch for an account brings its window back rather
// than opening another; after a restart both are still logged in, and the
// shared store never saw either login.
TEST_F(SecondLaunch, AccountWindowsKeepTheirOwnLoginsAcrossARestart) {
  // Each account page sets its own host cookie, so the cookie on a later request shows which
  // account's store sent it.
  testServer().setRoute(QStringLiteral("/acct/one"), page({"u=one; Max-Age=86400"}));
  testServer().setRoute(QStringLiteral("/acct/two"), page({"u=two; Max-Age=86400"}));
  const QString host = QStringLiteral("user.qzone.qq.com");
  {
    Program first(env(), {QStringLiteral("--account"), QStringLiteral("1"), QStringLiteral("http://user.qzone.qq.com/acct/one")});
    ASSERT_TRUE(requested(host, QStringLiteral("/loaded.png"), QStringLiteral("u=one")));
    // A second --account run joins the first program, opens that account's window there and exits
    // 0.
    Program second(env(), {QStringLiteral("--account"), QStringLiteral("2"), QStringLiteral("http://user.qzone.qq.com/acct/two")});
    EXPECT_EQ(second.finish(), 0) << second.err().toStdString();
    ASSERT_TRUE(requested(host, QStringLiteral("/loaded.png"), QStringLiteral("u=two")));
    // Account 1 again: its window goes to the page, no second window opens.
    Program again(env(), {QStringLiteral("--account"), QStringLiteral("1"), QStringLiteral("http://user.qzone.qq.com/acct/again")});
    EXPECT_EQ(again.finish(), 0) << again.err().toStdString();
    EXPECT_TRUE(requested(host, QStringLiteral("/acct/again"), QStringLiteral("u=one")));
    // One window for each account's title, so the repeated launch for account 1 reused its window.
    EXPECT_EQ(windowsTitled(QStringLiteral("帐号1")), 1);
    EXPECT_EQ(windowsTitled(QStringLiteral("帐号2")), 1);
    // The program ends by SIGTERM before the restart, so both logins must survive it in their own
    // stores.
    ASSERT_TRUE(first.end());
  }
  testServer().clearRequests();
  // The restart is a fresh program for account 2, and its store must still send u=two.
  Program restarted(env(), {QStringLiteral("--account"), QStringLiteral("2"), QStringLiteral("http://user.qzone.qq.com/acct/back2")});
  EXPECT_TRUE(requested(host, QStringLiteral("/acct/back2"), QStringLiteral("u=two")));
  Program joined(env(), {QStringLiteral("--account"), QStringLiteral("1"), QStringLiteral("http://user.qzone.qq.com/acct/back1")});
  EXPECT_EQ(joined.finish(), 0);
  EXPECT_TRUE(requested(host, QStringLiteral("/acct/back1"), QStringLiteral("u=one")));
  // A launch without --account uses the shared store, which must hold neither account's cookie.
  Program shared(env(), {QStringLiteral("http://user.qzone.qq.com/acct/shared")});
  EXPECT_EQ(shared.finish(), 0);
  EXPECT_TRUE(requested(host, QStringLiteral("/acct/shared"), QString())) << "the shared store has neither login";
  EXPECT_TRUE(restarted.end());
}

// A launcher whose line the running program does not speak (another
// version's) is told so, in one line, and ends; the running program goes on.
TEST_F(SecondLaunch, ALineOfAnotherProtocolIsRefusedAndTheLauncherSaysWhy) {
  testServer().setRoute(QStringLiteral("/"), page({}));
  Program first(env());
  ASSERT_TRUE(requested(QStringLiteral("qzone.qq.com"), QStringLiteral("/"), QString()));
  ASSERT_TRUE(gui_test::waitUntil([&] { return channelFiles().size() == 2; }, 60000));
  // The pattern matches the socket's name alone and leaves out the lock file.
  const QString channel = runtime.filePath(channelFiles().filter(QRegularExpression(QStringLiteral("^morvane-[0-9a-f]+$"))).value(0));
  // An older launcher's line: it names no protocol.
  QLocalSocket older;
  older.connectToServer(channel);
  ASSERT_TRUE(older.waitForConnected(10000)) << channel.toStdString();
  older.write("{\"page\":\"\",\"activationToken\":\"\"}\n");
  QByteArray answer;
  // Reads accumulate until the one-line answer is complete, since it may arrive in pieces.
  EXPECT_TRUE(gui_test::waitUntil([&] {
    answer += older.readAll();
    return answer.contains('\n');
  }, 20000));
  // The answer begins with 'refused ' and names the program's own protocol, 2; the program keeps
  // running.
  EXPECT_TRUE(answer.startsWith("refused ")) << answer.toStdString();
  EXPECT_TRUE(answer.contains("protocol 2")) << answer.toStdString();
  EXPECT_TRUE(first.running());

  // The launcher's side: a program that answers so is named, and nothing starts.
  first.end();
  // With the program gone, the test listens on the channel itself and refuses every request line
  // while naming protocol 3. This shows how a launcher reports a refusal.
  QLocalServer newer;
  // On Unix, listen fails while a socket file is still on the path, so removeServer clears any
  // file the ended program left.
  QLocalServer::removeServer(channel);
  ASSERT_TRUE(newer.listen(channel));
  QObject::connect(&newer, &QLocalServer::newConnection, &newer, [&] {
    QLocalSocket* s = newer.nextPendingConnection();
    const auto answer = [s] {
      // Waits for a whole line before answering, since readyRead may bring only part of it.
      if (!s->canReadLine()) return;
      s->write("refused the running Morvane speaks launch protocol 3, this launch 2\n");
      s->flush();
    };
    QObject::connect(s, &QLocalSocket::readyRead, s, answer);
    answer();  // the line may be here already
  });
  Program launcher(env(), {QStringLiteral("farm")});
  // Answered while this test's event loop runs.
  int status = -2;
  // Polls instead of calling finish at once: a blocking wait would stop the event loop that
  // delivers the refusal. finish is called only after the launcher has exited.
  EXPECT_TRUE(gui_test::waitUntil([&] {
    if (launcher.running()) return false;
    status = launcher.finish(1000);
    return true;
  }, 60000));
  // A refusal exits with 1, apart from the 2 of a wrong argument.
  EXPECT_EQ(status, 1);
  const QByteArray err = launcher.err();
  // The reason is the last or only line of standard error, prefixed with the program's name and
  // without the word 'refused '.
  EXPECT_TRUE(err.contains("\nmorvane: the running Morvane speaks launch protocol 3, this launch 2\n") ||
              err.startsWith("morvane: the running Morvane speaks launch protocol 3, this launch 2\n"))
      << err.toStdString();
}

TEST_F(SecondLaunch, HelpAndVersionAnswerOnStandardOutput) {
  QProcessEnvironment e = env();
  // Help and version must answer without a display.
  e.remove(QStringLiteral("DISPLAY"));
  Program help(e, {QStringLiteral("--help")});
  EXPECT_EQ(help.finish(), 0);
  const QByteArray text = help.out();
  EXPECT_TRUE(text.startsWith("Usage: morvane")) << text.toStdString();
  EXPECT_TRUE(text.contains("farm") && text.contains("--version"));
  Program version(e, {QStringLiteral("--version")});
  EXPECT_EQ(version.finish(), 0);
  // MORVANE_VERSION is a string literal pasted into the expected text.
  EXPECT_TRUE(version.out().startsWith("morvane " MORVANE_VERSION "\n"));
  // Neither answer creates a channel.
  EXPECT_TRUE(channelFiles().isEmpty());
}

}  // namespace
