#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

#include "web/flash/HostResolverRules.h"
#include "web/flash/NetworkAddress.h"
#include "web/flash/SocketPolicy.h"

class QTcpServer;
class QTcpSocket;
class QTimer;
class QWebSocket;
class QWebSocketServer;

// Movies' sockets (Socket, XMLSocket). The player cannot open TCP itself: it
// opens a WebSocket to proxyUrl(host, port) and sends and receives the
// socket's bytes as binary messages. The relay opens the TCP connection
// under Flash's rules:
// - the page is the host of the handshake's Origin header, which the browser
//   sets and a page cannot choose; the URL must carry this run's secret;
// - the target host's socket policy must allow the page's host and the
//   port: the master policy on port 843 first, then, when 843 gives none or
//   says permitted-cross-domain-policies="all", a policy on the target port;
// - never to this machine or the local network from a page outside it
//   (the HTTP bridge's address rules), and always to the address checked;
// - at most kMaxPerOrigin connections per page origin, kMaxPending being set up.
// The WebSocket handshake is answered only once the TCP connection stands,
// so the movie sees a refused or failed socket as a failed connection,
// never as one that opened and closed. A refusal is one warning line.
//
// What differs from Flash, and why:
// - A movie's Security.loadPolicyFile cannot be seen through the player, so
//   the target port's policy is asked whenever 843 gives none (as the
//   movie's call would have made Flash do), never a policy on a third port.
// - 843 without a site-control counts as "master-only" (Flash 10): its
//   entries decide alone. A value other than "all", "master-only" or
//   "none" reads as "master-only".
// - Policies (or their absence) are kept 30 s per host and policy port, so
//   a host that fixes its policy is heard soon; Flash kept them per run.
// - The movie sees "connected" only once TCP stands; a refusal fails the
//   handshake rather than raising a security error by name.
// - Bytes from the movie wait for the target in a buffer of at most
//   kMaxQueued bytes; a target that stops reading longer loses the connection
//   (Flash's buffer had no bound). Bytes from the target are read only as
//   fast as the WebSocket sends them on.
class FlashSocketRelay : public QObject {
  Q_OBJECT
 public:
  // `rules`: the browser engine's host resolver rules; a host they map goes
  // where they say, without the address check (the user's own rule).
  explicit FlashSocketRelay(HostResolverRules rules, QObject* parent = nullptr);
  ~FlashSocketRelay() override;

  // Listens on 127.0.0.1 at a port the system chooses; false (and a
  // warning) when it cannot.
  Q_INVOKABLE bool start();
  quint16 port() const;

  // The WebSocket address for a socket to host:port:
  // "ws://127.0.0.1:<port>/<secret>/<host, percent-encoded>/<port>".
  // With "/probe" appended, the relay only judges the socket: the
  // handshake succeeds (and the WebSocket closes at once) where the socket
  // would be allowed, and fails where not. The player reports a refused
  // proxy as a connection that opened and closed, so the pages' script
  // asks first and lists only the pairs that would be allowed.
  QString proxyUrl(const QString& host, int port) const;
  // What every proxyUrl begins with: "ws://127.0.0.1:<port>/<secret>", for
  // the pages' script, which makes the rest itself.
  QString proxyBase() const;

  // How a target's name becomes addresses (the system's resolver unless set;
  // an empty function sets it again), judged as the HTTP bridge judges them.
  void setLookup(network_address::Lookup lookup);

  // What became of each connection, in order: "<verdict> <host>:<port>",
  // the verdict one of "connected", "allowed" (a probe), "refused:<reason>",
  // "failed:<reason>".
  QStringList log() const { return m_log; }

  static constexpr int kMaxPerOrigin = 8;
  static constexpr int kMaxPending = 32;
  static constexpr int kPolicyTimeoutMs = 3000;
  static constexpr qint64 kMaxPolicyBytes = 64 * 1024;
  static constexpr int kPolicyCacheMs = 30000;
  static constexpr int kSetupTimeoutMs = 20000;
  static constexpr qint64 kMaxQueued = 16 * 1024 * 1024;

 signals:
  // Each new line of log().
  void logged(const QString& entry);

 private:
  struct Link;
  struct Endpoint {
    QString host;
    quint16 port = 0;
  };
  struct CachedPolicy {
    SocketPolicy policy;
    QDeadlineTimer expires;
  };
  using PolicyReady = std::function<void(const SocketPolicy&)>;

  void accept();
  void readHandshake(quint64 id);
  void route(quint64 id);
  void resolved(quint64 id);
  void askMaster(quint64 id);
  void askTargetPort(quint64 id);
  void connectTarget(quint64 id);
  void handOver(quint64 id);
  void bind(QWebSocket* ws);
  void pump(Link& link);
  std::optional<Endpoint> endpoint(const Link& link, int port) const;
  void withPolicy(const QString& host, int policyPort, const std::optional<Endpoint>& at, PolicyReady ready);
  void refuse(quint64 id, const QString& verdict, const QString& reason);
  void drop(quint64 id);
  void record(const QString& entry);
  Link* find(quint64 id);

  QTcpServer* m_listener;
  QWebSocketServer* m_websockets;
  HostResolverRules m_rules;
  network_address::Lookup m_lookup;
  QByteArray m_secret;
  QHash<quint64, Link*> m_links;
  quint64 m_nextId = 1;
  QHash<QString, CachedPolicy> m_policies;           // by "host:policyPort"
  QHash<QString, QList<PolicyReady>> m_policyWaiters;  // the same, while one is asked
  QStringList m_log;
};
