// A bare browser window: the least a Qt WebEngine program does to show a
// page, measured beside the real program by run_startup_bench.py.
#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QWebEngineView view;
  view.resize(969, 688);
  view.load(QUrl(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("http://qzone.qq.com/")));
  view.show();
  return app.exec();
}
