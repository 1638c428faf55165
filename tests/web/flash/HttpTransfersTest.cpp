#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <optional>

#include "support/UnloadableModules.h"
#include "web/flash/HttpTransfers.h"

namespace {

// A request to a local port nobody listens on: the engine, once loaded, fails it as a connection failure.
HttpTransfers::Request toClosedPort() {
  QTcpServer probe;
  EXPECT_TRUE(probe.listen(QHostAddress::LocalHost));
  const quint16 port = probe.serverPort();
  probe.close();
  HttpTransfers::Request request;
  request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/crossdomain.xml").arg(port));
  request.connectHost = QStringLiteral("127.0.0.1");
  request.connectPort = port;
  request.maxBody = 1024;
  request.totalMs = 10000;
  request.idleMs = 10000;
  return request;
}

bool waitFor(const std::function<bool()>& done, int ms = 15000) {
  const QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return done();
}

}  // namespace

// The module with the HTTP library cannot be loaded: each transfer fails with
// the reason, later and from the event loop as any failure comes, a cancelled
// one never answers, and once the module is there the same transfers load it.
TEST(HttpTransfers, AModuleThatCannotLoadFailsEachTransferAndIsTriedAgain) {
  const QByteArray kept = qgetenv("MORVANE_HTTP_MODULE");
  ASSERT_FALSE(kept.isEmpty()) << "the tests name the built module";
  const UnloadableModules unloadable(QStringLiteral("libmorvane_http.so"));
  ASSERT_TRUE(unloadable.ready());
  for (const UnloadableModules::Case& c : unloadable.cases()) {
    SCOPED_TRACE(c.what);
    qputenv("MORVANE_HTTP_MODULE", c.path.toLocal8Bit());
    HttpTransfers transfers;
    std::optional<HttpTransfers::Response> answer;
    bool cancelledAnswered = false;
    transfers.start(toClosedPort(), [&](HttpTransfers::Response& r) { answer = r; });
    const quint64 cancelled = transfers.start(toClosedPort(), [&](HttpTransfers::Response&) { cancelledAnswered = true; });
    EXPECT_FALSE(answer) << "answered before start() returned";
    EXPECT_EQ(transfers.running(), 2);
    transfers.cancel(cancelled);
    EXPECT_EQ(transfers.running(), 1);
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->outcome, HttpTransfers::Response::Outcome::Failed);
    EXPECT_TRUE(answer->error.startsWith(QStringLiteral("the HTTP module cannot be loaded: "))) << answer->error.toStdString();
    EXPECT_TRUE(answer->body.isEmpty());
    EXPECT_EQ(transfers.running(), 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(cancelledAnswered);

    // The module is back: the next transfer loads it and reaches the network.
    qputenv("MORVANE_HTTP_MODULE", kept);
    answer.reset();
    transfers.start(toClosedPort(), [&](HttpTransfers::Response& r) { answer = r; });
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->outcome, HttpTransfers::Response::Outcome::Failed);
    EXPECT_FALSE(answer->error.isEmpty());
    EXPECT_FALSE(answer->error.startsWith(QStringLiteral("the HTTP module"))) << answer->error.toStdString();
  }
}

// An answer that trickles after its first bytes ends as a failure, however
// patient its idle and time limits; one that keeps the rate completes.
TEST(HttpTransfers, AnAnswerThatTricklesIsEnded) {
  const struct {
    const char* name;
    int bytesPerTick;  // every 50 ms
    bool completes;
  } rows[] = {
      {"20 bytes a second", 1, false},
      {"4000 bytes a second", 200, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    constexpr int kLength = 12000;
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
      QTcpSocket* s = server.nextPendingConnection();
      QObject::connect(s, &QTcpSocket::readyRead, s, [s, &row] {
        if (!s->readAll().contains("\r\n\r\n")) return;
        s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(kLength) + "\r\n\r\n");
        auto* tick = new QTimer(s);
        auto sent = std::make_shared<int>(0);
        QObject::connect(tick, &QTimer::timeout, s, [s, sent, &row] {
          const int n = std::min(row.bytesPerTick, kLength - *sent);
          s->write(QByteArray(n, 'x'));
          *sent += n;
        });
        tick->start(50);
      });
    });
    HttpTransfers transfers;
    HttpTransfers::Request request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/data").arg(server.serverPort()));
    request.connectHost = QStringLiteral("127.0.0.1");
    request.connectPort = server.serverPort();
    request.maxBody = 1 << 20;
    request.totalMs = 60000;
    request.idleMs = 60000;
    request.minBytesPerWindow = 1000;
    request.rateWindowMs = 1000;
    std::optional<HttpTransfers::Response> answer;
    transfers.start(request, [&](HttpTransfers::Response& r) { answer = r; });
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }, 20000));
    if (row.completes) {
      EXPECT_EQ(answer->outcome, HttpTransfers::Response::Outcome::Complete) << answer->error.toStdString();
      EXPECT_EQ(answer->body.size(), kLength);
    } else {
      EXPECT_EQ(answer->outcome, HttpTransfers::Response::Outcome::Failed);
      EXPECT_EQ(answer->error, QStringLiteral("too slow"));
      EXPECT_TRUE(answer->body.isEmpty());
    }
  }
}
