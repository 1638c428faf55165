#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>

#include "app/ProgramSession.h"
#include "core/SettingsRecord.h"
#include "core/SettingsStore.h"
#include "core/ShellPreferences.h"
#include "platform/RunState.h"
#include "platform/desktop/MessageBox.h"
#include "support/BuildTreeEnvironment.h"
#include "support/ExtraHostRules.h"
#include "support/GuiHelpers.h"
#include "web/WebBrowser.h"
#include "platform/desktop/QtChineseTexts.h"
#include "web/WebEngineStart.h"

#include "support/RecordingHttpServer.h"

namespace {
RecordingHttpServer* g_server = nullptr;

// Each case starts from the process-wide state of a fresh run: nothing told
// yet, no zoom chosen, the system's time, the settings record as a start over
// the default file reads it. So a case passes alone, again, or in any order.
class FreshRunState : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { gui_test::startFreshRun(); }
};
}

RecordingHttpServer& testServer() { return *g_server; }

// Most test binaries need no rules of their own.
__attribute__((weak)) QByteArray gui_test::extraHostRules() { return {}; }

void gui_test::startFreshRun() {
  RunState::current().resetToFreshRun();
  ShellPreferences::forgetRunChoices();
  SettingsStore::loadDefaults(SettingsRecord::global());
}

int main(int argc, char** argv) {
  test_support::useBuildTree();
  // The browsers keep their stores under the XDG folders: a fresh set per
  // test process, never the user's own.
  QTemporaryDir home;
  for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
    qputenv(name, QFile::encodeName(home.path() + "/" + name));
  if (qEnvironmentVariableIsEmpty("MORVANE_RUFFLE_DIR")) qputenv("MORVANE_RUFFLE_DIR", MORVANE_BUILD_RUFFLE_DIR);
  // Drawn as the program draws on this machine.
  WebEngineStart::beforeApplication();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Morvane"));
  // As the program: Qt's own texts in Chinese.
  if (const QString missing = qt_chinese_texts::install(); !missing.isEmpty()) {
    fprintf(stderr, "Qt's Chinese translations are missing: %s\n", qPrintable(missing));
    return 2;
  }
  // Tests close every window between cases; that must not end the event loop machinery.
  QApplication::setQuitOnLastWindowClosed(false);
  RecordingHttpServer server;
  if (!server.listen()) {
    fprintf(stderr, "cannot listen on 127.0.0.1\n");
    return 2;
  }
  g_server = &server;
  // Every host name resolves to the local server; Chromium splits the flags
  // at blanks, so the rule needs its inner quotes.
  QByteArray extra = gui_test::extraHostRules();
  if (!extra.isEmpty()) extra += ", ";
  const QByteArray flags = "--host-resolver-rules=\"" + extra + "MAP * 127.0.0.1:" + QByteArray::number(server.port()) +
                           "\" --disable-gpu --disable-background-networking --disable-component-update "
                           "--no-first-run --disable-sync --disable-quic";
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshRunState);
  int status = 0;
  {
    ProgramSession session;
    gui_test::setSession(&session);
    status = RUN_ALL_TESTS();
    gui_test::closeAllWindows();
    gui_test::setSession(nullptr);
  }
  return status;
}
