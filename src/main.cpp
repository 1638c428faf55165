#include <QApplication>
#include <QIcon>

#include "app/ProgramSession.h"
#include "core/AppTitle.h"
#include "platform/CjkFont.h"
#include "platform/GraphicsStack.h"
#include "platform/PlayerSchemeHandler.h"
#include "platform/TerminationSignals.h"
#include "widgets/AppIcon.h"
#include "widgets/DeferredIconStyle.h"

int main(int argc, char** argv) {
  graphics_stack::prepare(graphics_stack::choose());
  PlayerSchemeHandler::registerScheme();
  QApplication app(argc, argv);
  QApplication::setStyle(new DeferredIconStyle);
  // The windows' own face for all their text: the Latin letters of the menus
  // and boxes then match their Chinese, as on a Chinese desktop, and a start
  // loads one font, not two.
  QApplication::setFont(cjk_font::font(cjk_font::Face::Song, 9));
  // Also the caption of every message box.
  QApplication::setApplicationName(appTitle());
  // The menu entry's name: Wayland desktops match the windows to it by this id.
  QGuiApplication::setDesktopFileName(QStringLiteral("com.example.morvane.Morvane"));
  Q_INIT_RESOURCE(morvane);
  QApplication::setWindowIcon(appIcon());

  // A logout or kill ends the program as closing its windows would.
  TerminationSignals termination;
  QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, [] {
    QApplication::closeAllWindows();
    QCoreApplication::quit();
  });

  // Its end deletes every window and then the browser profile, before the application goes.
  ProgramSession session;
  session.start();
  return app.exec();
}
