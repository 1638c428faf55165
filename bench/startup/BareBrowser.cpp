// A bare browser window: the least a Qt WebEngine program does to show a
// page with a profile kept on disk (as any desktop browser keeps one),
// measured beside the real program by run_startup_bench.py.
#include <QApplication>
#include <QStandardPaths>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <csignal>

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("BareBrowser"));
  std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });  // the bench ends it cleanly to keep the store
  auto* profile = new QWebEngineProfile(QStringLiteral("bare"));
  profile->setPersistentStoragePath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/browser");
  auto* view = new QWebEngineView();
  view->setPage(new QWebEnginePage(profile, view));
  view->resize(969, 688);
  view->load(QUrl(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("http://qzone.qq.com/")));
  view->show();
  const int status = app.exec();
  delete view;
  delete profile;
  return status;
}
