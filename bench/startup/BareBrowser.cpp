// A bare browser window: the least a Qt WebEngine program does to show a
// page with a profile kept on disk (as any desktop browser keeps one),
// measured beside the real program by run_startup_bench.py.
#include <QAction>
#include <QApplication>
#include <QStandardPaths>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QSocketNotifier>
#include <QWebEngineView>
#include <csignal>
#include <unistd.h>

namespace {
int quitPipe[2] = {-1, -1};
}

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("BareBrowser"));
  // The bench ends it with SIGTERM and it must end cleanly, to keep the store for a warm start. The
  // handler only writes a byte: the loop, not the handler, quits.
  if (::pipe(quitPipe) == 0) {
    auto* quitRequests = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(quitRequests, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGTERM, [](int) {
      const char byte = 1;
      [[maybe_unused]] const ssize_t written = ::write(quitPipe[1], &byte, 1);
    });
  }
  auto* profile = new QWebEngineProfile(QStringLiteral("bare"));
  profile->setPersistentStoragePath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/browser");
  // Sound from the start, as morvane plays it: a movie's sound path (its
  // audio thread, the engine's audio process) is part of what it costs.
  profile->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  auto* view = new QWebEngineView();
  view->setPage(new QWebEnginePage(profile, view));
  // F5 reloads, as in any browser (the session bench's reload cycle types it).
  auto* reload = new QAction(view);
  reload->setShortcut(QKeySequence::Refresh);
  QObject::connect(reload, &QAction::triggered, view, &QWebEngineView::reload);
  view->addAction(reload);
  view->resize(969, 688);
  view->load(QUrl(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("http://qzone.qq.com/")));
  view->show();
  const int status = app.exec();
  delete view;
  delete profile;
  return status;
}
