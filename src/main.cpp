#include <QApplication>

#include "startup/Form0.h"

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Morvane"));
  Q_INIT_RESOURCE(morvane);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/morvane.png")));
  Form0::start();
  return app.exec();
}
