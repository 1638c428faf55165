#include <QApplication>
#include <QPointer>

#include "platform/BrowserProfile.h"
#include "platform/PlayerSchemeHandler.h"
#include "platform/TerminationSignals.h"
#include "startup/Form0.h"

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  PlayerSchemeHandler::registerScheme();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Morvane"));
  Q_INIT_RESOURCE(morvane);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/morvane.png")));

  // A logout or kill ends the program as closing its windows would.
  TerminationSignals termination;
  QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, [] {
    QApplication::closeAllWindows();
    QCoreApplication::quit();
  });

  Form0::start();
  const int status = app.exec();

  // Every browser goes before the profile, and the profile before the
  // application, so cookies and caches reach the disk.
  QList<QPointer<QWidget>> windows;
  for (QWidget* w : QApplication::topLevelWidgets()) windows << w;
  for (const QPointer<QWidget>& w : windows) delete w.data();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  BrowserProfile::shutdown();
  return status;
}
