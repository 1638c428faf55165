// What the socket relay adds to a movie's socket on this machine: the round
// trip of 1 KB messages (p50, p99) and the throughput of a 10 MB echo,
// through the relay and over a direct TCP connection to the same echo server.
// The echo server and the relay each run in a thread of their own, the
// client in the main thread, so that each hop is a real one.
// Run: build-x/bench/socket_relay/socket_relay_bench   (targets: <= 1 ms added at p99, >= 50 MB/s)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <algorithm>
#include <cstdio>
#include <future>
#include <vector>

#include "web/flash/FlashSocketRelay.h"

namespace {

constexpr int kRoundTrips = 3000;
constexpr int kWarmUp = 300;
constexpr qsizetype kMessage = 1024;
constexpr qsizetype kBulk = 10 * 1024 * 1024;
constexpr qsizetype kPiece = 64 * 1024;

// An echo server and a policy server that allows everyone everywhere.
class Servers : public QThread {
 public:
  std::future<std::pair<quint16, quint16>> ports() { return m_ports.get_future(); }

 protected:
  void run() override {
    QTcpServer echo, policy;
    echo.listen(QHostAddress::LocalHost, 0);
    policy.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&echo, &QTcpServer::newConnection, &echo, [&echo] {
      while (QTcpSocket* s = echo.nextPendingConnection()) {
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] { s->write(s->readAll()); });
      }
    });
    QObject::connect(&policy, &QTcpServer::newConnection, &policy, [&policy] {
      while (QTcpSocket* s = policy.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
          if (!s->readAll().contains('\0')) return;
          s->write("<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"*\"/></cross-domain-policy>");
          s->write(QByteArray(1, '\0'));
          s->disconnectFromHost();
        });
      }
    });
    m_ports.set_value({echo.serverPort(), policy.serverPort()});
    exec();
  }

 private:
  std::promise<std::pair<quint16, quint16>> m_ports;
};

struct Result {
  double p50Us = 0, p99Us = 0, mbPerS = 0;
};

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

QByteArray payload(qsizetype size) {
  QByteArray data(size, '\0');
  for (qsizetype i = 0; i < size; ++i) data[i] = static_cast<char>(i * 7);
  return data;
}

Result direct(quint16 port) {
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, port);
  if (!s.waitForConnected(10000)) qFatal("direct: cannot connect");
  s.setSocketOption(QAbstractSocket::LowDelayOption, 1);
  const QByteArray message = payload(kMessage);
  std::vector<double> times;
  QElapsedTimer t;
  for (int i = 0; i < kWarmUp + kRoundTrips; ++i) {
    t.start();
    s.write(message);
    qsizetype got = 0;
    while (got < kMessage) {
      if (!s.bytesAvailable() && !s.waitForReadyRead(10000)) qFatal("direct: no echo");
      got += s.readAll().size();
    }
    if (i >= kWarmUp) times.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
  }
  const QByteArray bulk = payload(kBulk);
  t.start();
  for (qsizetype at = 0; at < kBulk; at += kPiece) s.write(bulk.mid(at, kPiece));
  qsizetype got = 0;
  while (got < kBulk) {
    if (!s.bytesAvailable() && !s.waitForReadyRead(10000)) qFatal("direct: bulk stalled");
    got += s.readAll().size();
  }
  const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
  return {percentile(times, 0.5), percentile(times, 0.99), static_cast<double>(kBulk) / (1024.0 * 1024.0) / seconds};
}

Result relayed(const QString& url) {
  QWebSocket ws(QStringLiteral("http://game.example.com"));
  QEventLoop loop;
  qsizetype got = 0;
  qsizetype want = 0;
  QObject::connect(&ws, &QWebSocket::connected, &loop, &QEventLoop::quit);
  QObject::connect(&ws, &QWebSocket::disconnected, &loop, [] { qFatal("relay: the socket closed"); });
  QObject::connect(&ws, &QWebSocket::binaryMessageReceived, &loop, [&](const QByteArray& m) {
    got += m.size();
    if (got >= want) loop.quit();
  });
  ws.open(QUrl(url));
  QTimer refused;
  QObject::connect(&refused, &QTimer::timeout, [] { qFatal("relay: no connection"); });
  refused.start(10000);
  loop.exec();
  refused.stop();
  const QByteArray message = payload(kMessage);
  std::vector<double> times;
  QElapsedTimer t;
  for (int i = 0; i < kWarmUp + kRoundTrips; ++i) {
    got = 0;
    want = kMessage;
    t.start();
    ws.sendBinaryMessage(message);
    loop.exec();
    if (i >= kWarmUp) times.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
  }
  const QByteArray bulk = payload(kBulk);
  got = 0;
  want = kBulk;
  t.start();
  for (qsizetype at = 0; at < kBulk; at += kPiece) ws.sendBinaryMessage(bulk.mid(at, kPiece));
  loop.exec();
  const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
  ws.disconnect();
  return {percentile(times, 0.5), percentile(times, 0.99), static_cast<double>(kBulk) / (1024.0 * 1024.0) / seconds};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Servers servers;
  auto ports = servers.ports();
  servers.start();
  const auto [echoPort, policyPort] = ports.get();

  QThread relayThread;
  auto* relay = new FlashSocketRelay(HostResolverRules::parse(
      QStringLiteral("MAP sock.test:843 127.0.0.1:%1, MAP sock.test:7000 127.0.0.1:%2").arg(policyPort).arg(echoPort)));
  relay->moveToThread(&relayThread);
  relayThread.start();
  bool listening = false;
  QMetaObject::invokeMethod(relay, &FlashSocketRelay::start, Qt::BlockingQueuedConnection, &listening);
  if (!listening) qFatal("the relay cannot listen");

  const Result d = direct(echoPort);
  const Result r = relayed(relay->proxyUrl(QStringLiteral("http://game.example.com"), QStringLiteral("sock.test"), 7000));

  std::printf("%-22s %14s %14s %18s\n", "", "1 KB RTT p50", "1 KB RTT p99", "10 MB echo");
  std::printf("%-22s %11.1f us %11.1f us %13.1f MB/s\n", "direct TCP", d.p50Us, d.p99Us, d.mbPerS);
  std::printf("%-22s %11.1f us %11.1f us %13.1f MB/s\n", "through the relay", r.p50Us, r.p99Us, r.mbPerS);
  std::printf("%-22s %11.1f us %11.1f us\n", "added by the relay", r.p50Us - d.p50Us, r.p99Us - d.p99Us);
  std::printf("targets: <= 1000 us added at p99 (%s), >= 50 MB/s through the relay (%s)\n",
              r.p99Us - d.p99Us <= 1000 ? "met" : "MISSED", r.mbPerS >= 50 ? "met" : "MISSED");

  QMetaObject::invokeMethod(relay, &QObject::deleteLater);
  relayThread.quit();
  relayThread.wait();
  servers.quit();
  servers.wait();
  return 0;
}
