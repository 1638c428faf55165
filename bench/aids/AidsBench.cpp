// Measures the play aids on a real X server:
//  - the Enter aid at 100 ms for 10 s, typed into another X client (xev):
//    keys received out of those sent, and the error of the intervals between
//    them as the X server stamped them;
//  - the same into our own window, also beside a page whose Flash movie (the
//    session bench's busy movie) animates in the same window, which is what
//    the aids meet in a game;
//  - the alarm's lateness against its deadline when the UI thread is blocked
//    for 3 s in the middle of the countdown, beside a plain repeating
//    one-second timer that counts steps (which loses the blocked ticks).
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "aids/AlarmController.h"
#include "aids/AutoKeyAid.h"
#include "mainwindow/PageScreenshot.h"
#include "platform/keys/x11/KeySender.h"
#include "web/BrowserProfile.h"
#include "web/WebBrowser.h"
#include "web/WebEngineStart.h"

namespace {

qint64 nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Runs the event loop for `ms`, as the UI thread would while idle.
void spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

// Runs `aid` at `intervalMs` for `durationMs`; the times of its sends.
std::vector<qint64> runAid(AutoKeyAid& aid, int intervalMs, int durationMs) {
  std::vector<qint64> sendTimes;
  const auto recording = QObject::connect(&aid, &AutoKeyAid::sent, [&] { sendTimes.push_back(nowMs()); });
  aid.setInterval(intervalMs);
  aid.setEnabled(true);
  // Stop half a period after the last tick, so exactly durationMs / intervalMs ticks fall due.
  spin(durationMs + intervalMs / 2);
  aid.setEnabled(false);
  QObject::disconnect(recording);
  return sendTimes;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, size_t(p / 100.0 * double(v.size() - 1) + 0.5));
  return v[i];
}

struct KeyResult {
  int sent = 0, received = 0;
  double p50 = -1, p99 = -1, worst = -1;              // between arrivals, X server time
  double sendP50 = -1, sendP99 = -1, sendWorst = -1;  // between sends, our monotonic clock
  int screenshots = 0;
  double movieFps = -1;  // the busy movie's frames a second meanwhile; -1 without it
  QString late;  // the intervals off by more than 10 ms: "#index send±ms arrival±ms"
};

// The intervals whose error passes 10 ms at send or at arrival, with both
// errors, so that the cause (our thread late, or the way to the receiver) shows.
QString lateTicks(const std::vector<qint64>& sends, const std::vector<qint64>& arrivals, int intervalMs) {
  QStringList out;
  const size_t n = std::max(sends.size(), arrivals.size());
  for (size_t i = 1; i < n; ++i) {
    const auto error = [&](const std::vector<qint64>& t) -> qint64 {
      return i < t.size() ? t[i] - t[i - 1] - intervalMs : 0;
    };
    const qint64 send = error(sends), arrival = error(arrivals);
    if (std::abs(send) > 10 || std::abs(arrival) > 10)
      out << QStringLiteral("#%1 send%2%3 arrival%4%5")
                 .arg(i)
                 .arg(send >= 0 ? "+" : "")
                 .arg(send)
                 .arg(arrival >= 0 ? "+" : "")
                 .arg(arrival);
  }
  return out.isEmpty() ? QStringLiteral("none") : out.join(QStringLiteral(", "));
}

void printInWindow(const char* what, const KeyResult& k) {
  std::printf("| %s: keys received | %d/%d | >= 99/100 |\n", what, k.received, k.sent);
  std::printf("| %s: interval error at arrival p50/p99/worst (ms) | %.0f / %.0f / %.0f | p99 <= 10 |\n", what, k.p50,
              k.p99, k.worst);
  if (k.screenshots > 0) std::printf("| %s: screenshots saved meanwhile | %d | (one a second) |\n", what, k.screenshots);
  if (k.movieFps >= 0) std::printf("| %s: movie frames a second meanwhile | %.1f | (30) |\n", what, k.movieFps);
  std::printf("| %s: late intervals | %s | none |\n", what, qPrintable(k.late));
}

void summarize(const std::vector<qint64>& times, int intervalMs, double& p50, double& p99, double& worst) {
  std::vector<double> errors;
  for (size_t i = 1; i < times.size(); ++i) errors.push_back(std::abs(double(times[i] - times[i - 1] - intervalMs)));
  p50 = percentile(errors, 50);
  p99 = percentile(errors, 99);
  worst = errors.empty() ? -1 : *std::max_element(errors.begin(), errors.end());
}

KeyResult enterAidIntoXev(int intervalMs, int durationMs) {
  KeyResult r;
  QProcess xev;
  xev.start("xev", {"-name", "morvane-bench-receiver", "-event", "keyboard"});
  if (!xev.waitForStarted()) return r;
  QProcess search;
  search.start("xdotool", {"search", "--sync", "--name", "morvane-bench-receiver"});
  search.waitForFinished(20'000);
  const QString window = QString::fromLatin1(search.readAllStandardOutput()).split('\n').value(0).trimmed();
  QProcess::execute("xdotool", {"windowfocus", "--sync", window});
  spin(300);
  xev.readAllStandardOutput();

  AutoKeyAid aid(AutoKeyAid::Kind::Enter, std::make_shared<KeySender>());
  const std::vector<qint64> sendTimes = runAid(aid, intervalMs, durationMs);
  r.sent = int(sendTimes.size());
  spin(500);
  const QString out = QString::fromLatin1(xev.readAllStandardOutput());
  xev.kill();
  xev.waitForFinished();

  // "KeyPress event, ..." followed by "root ..., time N, ..." and "... (keysym 0xff0d, Return) ...".
  std::vector<qint64> times;
  const QStringList lines = out.split('\n');
  static const QRegularExpression timeRe(R"(time (\d+))");
  for (int i = 0; i + 2 < lines.size(); ++i) {
    if (!lines[i].startsWith("KeyPress event")) continue;
    const auto m = timeRe.match(lines[i + 1]);
    if (m.hasMatch() && lines[i + 2].contains("Return")) times.push_back(m.captured(1).toLongLong());
  }
  r.received = int(times.size());
  summarize(times, intervalMs, r.p50, r.p99, r.worst);
  summarize(sendTimes, intervalMs, r.sendP50, r.sendP99, r.sendWorst);
  r.late = lateTicks(sendTimes, times, intervalMs);
  return r;
}

// The busy movie's frame count, read through its ExternalInterface method; -1 until it answers.
qint64 movieFrames(WebBrowser* page) {
  qint64 frames = -1;
  bool done = false;
  // In the page's own world, where the movie's methods are.
  page->view()->page()->runJavaScript(QStringLiteral("(function(){var m=document.getElementById('busy');"
                                                     "try{return m.frames();}catch(e){return -1;}})()"),
                                      QWebEngineScript::MainWorld, [&](const QVariant& v) {
                                        frames = v.isValid() ? v.toLongLong() : -1;
                                        done = true;
                                      });
  QElapsedTimer wait;
  wait.start();
  while (!done && wait.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return frames;
}

// The Enter aid at `intervalMs` for `durationMs` into our own focused window
// (in-window delivery: X11 or Wayland alike); with `screenshots`, a page
// beside the box is saved as a PNG every second meanwhile; with `moviePage`,
// that page shows an animating Flash movie all along.
KeyResult enterAidInWindow(BrowserProfile& profile, int intervalMs, int durationMs, bool screenshots,
                           const QString& moviePage = {}) {
  KeyResult r;
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* box = new QLineEdit(&window);
  layout->addWidget(box);
  WebBrowser* page = nullptr;
  if (screenshots || !moviePage.isEmpty()) {
    page = new WebBrowser(profile, &window);
    page->setMinimumSize(900, 650);
    layout->addWidget(page);
    page->Navigate(moviePage.isEmpty()
                       ? QStringLiteral("data:text/html,<body style='background:rgb(0,160,0)'>page</body>")
                       : moviePage);
  }
  window.show();
  window.activateWindow();
  QElapsedTimer wait;
  wait.start();
  while (QGuiApplication::focusWindow() != window.windowHandle() && wait.elapsed() < 10'000) spin(50);
  box->setFocus();
  spin(screenshots ? 2000 : 300);
  qint64 framesBefore = -1;
  QElapsedTimer movieClock;
  if (!moviePage.isEmpty()) {
    // Measured once the movie runs: the player's 14 MB core takes a moment to start.
    while ((framesBefore = movieFrames(page)) <= 0 && wait.elapsed() < 60'000) spin(250);
    box->setFocus();
    spin(300);
    framesBefore = movieFrames(page);
    movieClock.start();
  }

  struct Arrivals : QObject {
    std::vector<qint64> times;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return) times.push_back(nowMs());
      return false;
    }
  } arrivals;
  box->installEventFilter(&arrivals);

  AutoKeyAid aid(AutoKeyAid::Kind::Enter);
  QTimer shooter;
  int saved = 0;
  if (screenshots) {
    // As the main window takes one: in a gap between the aid's ticks.
    QObject::connect(&shooter, &QTimer::timeout, [&] {
      AutoKeyAid::runClearOfTicks({&aid}, PageScreenshot::kMostGrabMs, &window, [&] {
        auto* job = PageScreenshot::save(page->view(), &window);
        QObject::connect(job, &PageScreenshot::saved, [&](const QString& path) {
          ++saved;
          QFile::remove(path);
        });
      });
    });
    shooter.start(1000);
  }
  const std::vector<qint64> sendTimes = runAid(aid, intervalMs, durationMs);
  shooter.stop();
  if (framesBefore > 0) {
    const qint64 framesAfter = movieFrames(page);
    if (framesAfter > 0) r.movieFps = double(framesAfter - framesBefore) * 1000.0 / double(movieClock.elapsed());
  }
  spin(500);
  r.sent = int(sendTimes.size());
  r.received = int(arrivals.times.size());
  r.screenshots = saved;
  summarize(arrivals.times, intervalMs, r.p50, r.p99, r.worst);
  summarize(sendTimes, intervalMs, r.sendP50, r.sendP99, r.sendWorst);
  r.late = lateTicks(sendTimes, arrivals.times, intervalMs);
  return r;
}

struct AlarmResult {
  qint64 lateMs = -1;
  qint64 naiveLateMs = -1;
};

// Alarm of `seconds`; the UI thread sleeps `blockMs` after `blockAtMs`.
AlarmResult alarmWithBlock(int seconds, int blockAtMs, int blockMs) {
  AlarmResult r;
  AlarmController alarm;
  const auto start = alarm.start("0", "0", QString::number(seconds));
  if (!start.ok) return r;
  const qint64 deadline = alarm.countdown().deadlineMs();

  // What a plain repeating one-second timer that counts steps would do.
  QTimer naive;
  naive.setTimerType(Qt::PreciseTimer);
  int naiveSteps = 0;
  const qint64 naiveStart = nowMs();
  QObject::connect(&naive, &QTimer::timeout, [&] {
    if (++naiveSteps == seconds + 1) {
      r.naiveLateMs = nowMs() - (naiveStart + (seconds + 1) * 1000);
      naive.stop();
    }
  });
  naive.start(1000);

  QObject::connect(&alarm, &AlarmController::due, [&] { r.lateMs = nowMs() - deadline; });
  if (blockMs > 0) QTimer::singleShot(blockAtMs, [blockMs] { QThread::msleep(blockMs); });
  QElapsedTimer t;
  t.start();
  while ((r.lateMs < 0 || naive.isActive()) && t.elapsed() < (seconds + 10) * 1000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  // Drawn as the program draws on this machine.
  WebEngineStart::beforeApplication();
  QApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.contains(QStringLiteral("--in-window"))) {
    const bool shots = args.contains(QStringLiteral("--screenshots"));
    // --busy-movie <page>: the page with the session bench's busy movie.
    const qsizetype movieArg = args.indexOf(QStringLiteral("--busy-movie"));
    const QString moviePage = movieArg >= 0 ? args.value(movieArg + 1) : QString();
    BrowserProfile profile;
    const KeyResult k = enterAidInWindow(profile, 100, 10'000, shots, moviePage);
    const QByteArray what = "Enter aid 100 ms x 10 s into our window (" + QGuiApplication::platformName().toUtf8() +
                            (shots ? ", screenshot every 1 s" : "") + (moviePage.isEmpty() ? "" : ", busy movie") +
                            ")";
    printInWindow(what.constData(), k);
    return 0;
  }
  KeySender probe;
  if (!probe.available()) {
    std::fprintf(stderr, "no X display: %s\n", qPrintable(probe.unavailableReason()));
    return 2;
  }
  const KeyResult keys = enterAidIntoXev(100, 10'000);
  // The alarm's rows are the same in every run; a repeated run passes them over.
  const bool alarm = !args.contains(QStringLiteral("--no-alarm"));
  const AlarmResult quiet = alarm ? alarmWithBlock(6, 0, 0) : AlarmResult();
  const AlarmResult blocked = alarm ? alarmWithBlock(6, 2500, 3000) : AlarmResult();

  std::printf("| measure                                   | result | target  |\n");
  std::printf("|-------------------------------------------|--------|---------|\n");
  std::printf("| Enter aid 100 ms x 10 s: ticks sent       | %d | 100 |\n", keys.sent);
  std::printf("| keys received by the other X client       | %d/%d | >= 99/100 |\n", keys.received, keys.sent);
  std::printf("| interval error at arrival p50/p99/worst (X server ms) | %.0f / %.0f / %.0f | p99 <= 10 |\n", keys.p50,
              keys.p99, keys.worst);
  std::printf("| interval error at send p50/p99/worst (ms) | %.0f / %.0f / %.0f | p99 <= 10 |\n", keys.sendP50,
              keys.sendP99, keys.sendWorst);
  std::printf("| late intervals (index: error at send, at arrival) | %s | none |\n", qPrintable(keys.late));
  if (alarm) {
    std::printf("| alarm 6 s, no block: lateness (ms)        | %lld | <= 20 |\n", (long long)quiet.lateMs);
    std::printf("| alarm 6 s, 3 s UI block: lateness (ms)    | %lld | <= 20 |\n", (long long)blocked.lateMs);
    std::printf("| plain 1 s repeating timer, same block (ms)| %lld | (for comparison) |\n", (long long)blocked.naiveLateMs);
  }
  return 0;
}
