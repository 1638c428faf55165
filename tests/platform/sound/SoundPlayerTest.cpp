#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>

#include "platform/sound/SoundPlayer.h"
#include "support/UnloadableModules.h"

namespace {

QString chime() { return qEnvironmentVariable("MORVANE_SOURCE_DIR", MORVANE_SOURCE_DIR_FALLBACK) + "/src/resources/tkdstx.mp3"; }

// A private PulseAudio daemon with a null sink, so the sound really plays
// (into nothing) without touching a desktop's audio. We run as root in CI,
// hence the private runtime folder and anonymous socket.
class PulseServer {
 public:
  PulseServer() {
    const QString base = m_dir.path();
    m_socket = base + "/native";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", base);
    env.insert("PULSE_RUNTIME_PATH", base + "/pulse");
    env.insert("HOME", base);
    env.remove("PULSE_SERVER");
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("pulseaudio", {"-D", "-n", "--system=false", "--exit-idle-time=-1", "--disallow-exit",
                           "--use-pid-file=yes", "--log-target=file:" + base + "/pulse.log",
                           "--load=module-null-sink sink_name=null",
                           "--load=module-native-protocol-unix auth-anonymous=1 socket=" + m_socket});
    if (!p.waitForFinished(30'000) || p.exitCode() != 0) {
      m_error = "pulseaudio did not start: " + QString::fromLocal8Bit(p.readAll());
      return;
    }
    QFile pidFile(base + "/pulse/pid");
    if (pidFile.open(QIODevice::ReadOnly)) m_pid = pidFile.readAll().trimmed().toLongLong();
    if (m_pid <= 0 || !QFile::exists(m_socket)) m_error = "pulseaudio started without pid file or socket";
  }
  ~PulseServer() {
    if (m_pid > 0) {
      ::kill(pid_t(m_pid), SIGTERM);
      for (int i = 0; i < 100 && ::kill(pid_t(m_pid), 0) == 0; ++i) QThread::msleep(20);
    }
  }
  QString error() const { return m_error; }
  QByteArray serverAddress() const { return "unix:" + m_socket.toLocal8Bit(); }

 private:
  QTemporaryDir m_dir;
  QString m_socket;
  QString m_error;
  qint64 m_pid = 0;
};

}  // namespace

namespace {

struct Outcome {
  int finished = 0;
  int failed = 0;
  QString reason;
};

// Plays `path` and waits for the one outcome (bounded, only so a broken
// backend cannot hang the test).
Outcome playAndWait(SoundPlayer& player, const QString& path) {
  QSignalSpy finished(&player, &SoundPlayer::finished);
  QSignalSpy failed(&player, &SoundPlayer::failed);
  player.play(path);
  if (finished.isEmpty() && failed.isEmpty()) {
    for (int i = 0; i < 300 && finished.isEmpty() && failed.isEmpty(); ++i) QTest::qWait(50);
  }
  // Give a second outcome the chance to show up, if the player wrongly sent
  // two, and a silent fallback the time to reach the clip's end (1.2 s).
  QTest::qWait(1500);
  Outcome o{int(finished.count()), int(failed.count()), failed.isEmpty() ? QString() : failed.at(0).at(0).toString()};
  return o;
}

}  // namespace

#if defined(MORVANE_SOUND_WITH_SERVER)

class SoundWithServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new PulseServer;
    if (server->error().isEmpty()) qputenv("PULSE_SERVER", server->serverAddress());
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(server->error().isEmpty()) << server->error().toStdString(); }
  static PulseServer* server;
};
PulseServer* SoundWithServer::server = nullptr;

// Sound streams the private server is playing right now.
int sinkInputs(const QByteArray& server) {
  QProcess p;
  p.start("pactl", {"-s", QString::fromLocal8Bit(server), "list", "short", "sink-inputs"});
  if (!p.waitForFinished(10'000)) return -1;
  return int(p.readAllStandardOutput().count('\n'));
}

TEST_F(SoundWithServer, PlaysTheChimeToItsEnd) {
  ASSERT_TRUE(QFile::exists(chime())) << chime().toStdString();
  ASSERT_EQ(sinkInputs(server->serverAddress()), 0);
  SoundPlayer player;
  QSignalSpy finished(&player, &SoundPlayer::finished);
  ASSERT_TRUE(player.play(chime()));
  // The stream really reaches our sound server (not a silent fallback sink).
  bool streamed = false;
  for (int i = 0; i < 200 && !streamed && finished.isEmpty(); ++i) {
    streamed = sinkInputs(server->serverAddress()) > 0;
    if (!streamed) QTest::qWait(20);
  }
  EXPECT_TRUE(streamed);
  EXPECT_TRUE(player.isPlaying() || !finished.isEmpty());
  player.stop();

  const Outcome o = playAndWait(player, chime());
  EXPECT_EQ(o.failed, 0) << o.reason.toStdString();
  EXPECT_EQ(o.finished, 1);
  EXPECT_FALSE(player.isPlaying());
}

TEST_F(SoundWithServer, PlaysAgainAfterTheEnd) {
  SoundPlayer player;
  EXPECT_EQ(playAndWait(player, chime()).finished, 1);
  const Outcome o = playAndWait(player, chime());
  EXPECT_EQ(o.finished, 1) << o.reason.toStdString();
  EXPECT_EQ(o.failed, 0);
}

TEST_F(SoundWithServer, MissingFileFailsBeforePlayReturns) {
  QTemporaryDir dir;
  SoundPlayer player;
  QSignalSpy failed(&player, &SoundPlayer::failed);
  QSignalSpy finished(&player, &SoundPlayer::finished);
  EXPECT_FALSE(player.play(dir.path() + "/tkdstx.mp3"));
  ASSERT_EQ(failed.count(), 1);
  EXPECT_TRUE(failed.at(0).at(0).toString().contains("tkdstx.mp3"));
  // The chime played next is the marker: an end wrongly reported for the
  // missing file would come before the chime's.
  ASSERT_TRUE(player.play(chime()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return (!finished.isEmpty() && !player.isPlaying()) || failed.count() > 1; }, 60'000));
  EXPECT_EQ(failed.count(), 1);
  EXPECT_EQ(finished.count(), 1) << "only the chime's end";
}

TEST_F(SoundWithServer, UndecodableFileFails) {
  QTemporaryDir dir;
  QFile f(dir.path() + "/broken.mp3");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(4096, 'x'));
  f.close();
  SoundPlayer player;
  const Outcome o = playAndWait(player, f.fileName());
  EXPECT_EQ(o.failed, 1);
  EXPECT_EQ(o.finished, 0);
}

#else

// No sound server reachable: the socket PULSE_SERVER names does not exist.
// The media backend alone would fall back to a silent sink and report the end
// of the clip, so the player must notice the missing output device itself.
TEST(SoundWithoutServer, ReportsFailureBeforePlayReturnsAndNeverFinishes) {
  QTemporaryDir dir;
  qputenv("PULSE_SERVER", "unix:" + dir.path().toLocal8Bit() + "/no-such-socket");
  SoundPlayer player;
  QSignalSpy failed(&player, &SoundPlayer::failed);
  EXPECT_FALSE(player.play(chime()));
  ASSERT_EQ(failed.count(), 1);
  EXPECT_FALSE(failed.at(0).at(0).toString().isEmpty());
  const Outcome again = playAndWait(player, chime());
  EXPECT_EQ(again.failed, 1);
  EXPECT_EQ(again.finished, 0) << "a silent fallback must not pass for a played sound";
}

// The module that holds the audio library cannot be loaded: the player says
// so before play() returns, and tries again at the next play().
TEST(SoundWithoutServer, AModuleThatCannotLoadIsReportedAndTriedAgain) {
  const QByteArray kept = qgetenv("MORVANE_SOUND_MODULE");
  ASSERT_FALSE(kept.isEmpty()) << "the tests name the built module";
  const UnloadableModules unloadable(QStringLiteral("libmorvane_sound.so"));
  ASSERT_TRUE(unloadable.ready());
  qputenv("PULSE_SERVER", "unix:" + unloadable.folder().toLocal8Bit() + "/no-such-socket");
  for (const UnloadableModules::Case& c : unloadable.cases()) {
    SCOPED_TRACE(c.what);
    qputenv("MORVANE_SOUND_MODULE", c.path.toLocal8Bit());
    SoundPlayer player;
    QSignalSpy failed(&player, &SoundPlayer::failed);
    EXPECT_FALSE(player.play(chime()));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.at(0).at(0).toString().startsWith(QStringLiteral("无法载入声音模块："))) << failed.at(0).at(0).toString().toStdString();
    EXPECT_FALSE(player.isPlaying());
    player.stop();  // nothing loaded: nothing to stop, and no crash
    // Once the module is there again, the same player loads it.
    qputenv("MORVANE_SOUND_MODULE", kept);
    EXPECT_FALSE(player.play(chime()));
    ASSERT_EQ(failed.count(), 2);
    EXPECT_EQ(failed.at(1).at(0).toString(), QStringLiteral("没有可用的声音输出设备（无法连接声音服务器）。"));
  }
}

#endif
