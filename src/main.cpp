#include <QApplication>
#include <QIcon>
#include <cstdio>

#include "app/InstanceChannel.h"
#include "app/ProgramSession.h"
#include "app/LaunchRequest.h"
#include "core/AppTitle.h"
#include "navigation/LaunchArguments.h"
#include "platform/desktop/CjkFont.h"
#include "platform/desktop/DesktopWarmUp.h"
#include "platform/desktop/QtChineseTexts.h"
#include "platform/desktop/WindowActivation.h"
#include "platform/process/TerminationSignals.h"
#include "web/BrowserProfile.h"
#include "web/WebEngineStart.h"
#include "widgets/AppIcon.h"
#include "widgets/DeferredIconStyle.h"

namespace {

// How long a launch waits for a copy that is still starting before it runs alone.
constexpr int kWaitForRunningMs = 60000;

void print(std::FILE* stream, const QString& text) { std::fputs(text.toLocal8Bit().constData(), stream); }

}  // namespace

int main(int argc, char** argv) {
  // Answered before any window system is needed, as GNU programs do.
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const LaunchArguments launch = LaunchArguments::parse(arguments);
  switch (launch.action()) {
    case LaunchArguments::Action::Help:
      print(stdout, LaunchArguments::helpText(QStringLiteral("morvane")));
      return 0;
    case LaunchArguments::Action::Version:
      print(stdout, LaunchArguments::versionText(QStringLiteral(MORVANE_VERSION)));
      return 0;
    case LaunchArguments::Action::Error:
      print(stderr, QStringLiteral("morvane: ") + launch.error() + QLatin1Char('\n'));
      return 2;
    case LaunchArguments::Action::Start:
      break;
  }
  LaunchRequest request;
  request.page = launch.page();
  request.account = launch.account();
  // Before the application object: the X11 plugin takes its variable away.
  request.activationToken = window_activation::launchToken();

  WebEngineStart::beforeApplication();
  QApplication app(argc, argv);
  QApplication::setStyle(new DeferredIconStyle);
  // Qt's own texts in Chinese, as the program's; without the files, Qt's English ones.
  if (const QString missing = qt_chinese_texts::install(); !missing.isEmpty())
    print(stderr, QStringLiteral("morvane: Qt的中文翻译文件缺失（请安装 qt6-translations-l10n）：") + missing + QLatin1Char('\n'));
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

  // A copy already running for this user and store gets the request and
  // opens the window; this one ends. Declared before the session, so the
  // channel closes after the last window.
  InstanceChannel channel(InstanceChannel::defaultAddress(BrowserProfile::prepareStorageFolder()));
  channel.setLineCheck(&LaunchRequest::refusalOf);
  switch (channel.claim(request.toLine(), kWaitForRunningMs)) {
    case InstanceChannel::Outcome::Passed:
      return 0;
    case InstanceChannel::Outcome::Refused:
      print(stderr, QStringLiteral("morvane: ") + channel.refusal() + QLatin1Char('\n'));
      return 1;
    case InstanceChannel::Outcome::First:
    case InstanceChannel::Outcome::Unreachable:
      break;
  }

  // Its end deletes every window and then the browser profile, before the application goes.
  ProgramSession session;
  QObject::connect(&channel, &InstanceChannel::received, &session, [&session](const QByteArray& line) {
    if (const std::optional<LaunchRequest> later = LaunchRequest::fromLine(line)) session.openLaunchedWindow(*later);
  });
  {
    // The window's desktop services get ready while the engine starts; the
    // worker is done before the launch's window may set a variable.
    const DesktopWarmUp warmUp;
    session.start();
  }
  // An account's window comes up in front of the default one, on the page asked for.
  if (request.account > 0)
    session.openLaunchedWindow(request);
  else
    session.showPageInDefaultWindow(request.page);
  return app.exec();
}
