#include <gtest/gtest.h>

#include <QApplication>
#include <unistd.h>

#include "support/RecordingHttpServer.h"

namespace {
RecordingHttpServer* g_server = nullptr;
}

RecordingHttpServer& testServer() { return *g_server; }

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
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
  const QByteArray flags = "--host-resolver-rules=\"MAP * 127.0.0.1:" + QByteArray::number(server.port()) +
                           "\" --disable-gpu --disable-background-networking --disable-component-update "
                           "--no-first-run --disable-sync --disable-quic";
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
