#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "web/flash/HostResolverRules.h"
#include "web/flash/MemoryBudget.h"
#include "web/flash/NetworkAddress.h"
#include "web/flash/PolicyCache.h"
#include "web/flash/SocketPolicy.h"
#include "web/flash/SocketJudge.h"
#include "web/flash/SocketVerdicts.h"
#include "web/flash/TargetAddress.h"
#include "web/flash/VerdictLog.h"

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
//   sets and a page cannot choose; the URL must carry the token of that
//   origin and that page (made from this run's secret), which the program
//   gives only to that page;
// - a connection takes one of the setup places only once its token is good;
//   until then it has kHandshakeMs to send its handshake, among at most
//   kMaxUnjudged such connections (the oldest goes for a newer one), so idle
//   local connections never keep the pages' sockets out. Setup places are
//   shared by page: one page (or whoever holds its tokens) has at most
//   kMaxPendingPerPage, and a page with none being set up gets one even when
//   the others hold the kMaxPending shared ones;
// - the target host's socket policy must allow the page's host and the
//   port: the master policy on port 843 first, then, when 843 gives none or
//   says permitted-cross-domain-policies="all", a policy on the target port;
// - never to this machine or the local network from a page outside it
//   (the HTTP bridge's address rules), and always to the address checked;
// - at most kMaxPerOrigin connections per page origin.
// The WebSocket handshake is answered at once (the engine opens one
// renderer's WebSockets to one address one after the other, so a slow
// target must not hold the handshake); the relay then sends the text
// message kOpenMark once the TCP connection stands, or closes the WebSocket
// with a code (kRefusedCode, kFailedCode) and the reason. The player's
// WebSocket says "open" only at the mark, and a close before it reads as a
// failed handshake (FlashPageScript.js); the player itself reports a socket
// to its movie as connected when it makes it, so a movie sees a socket
// refused here as one that closed. A refusal is one warning line.
//
// What differs from Flash, and why:
// - A movie's Security.loadPolicyFile cannot be seen through the player, so
//   the target port's policy is asked whenever 843 gives none (as the
//   movie's call would have made Flash do), never a policy on a third port.
// - 843 without a site-control counts as "master-only" (Flash 10): its
//   entries decide alone. A value other than "all", "master-only" or
//   "none" reads as "master-only".
// - Policies (or their absence) are kept 30 s per host, policy port and the
//   address they came from (PolicyCache), so a host that fixes its policy is
//   heard soon and a name that now resolves elsewhere is asked again; Flash
//   kept them per run.
// - Bytes from the movie wait for the target in a buffer of at most
//   kMaxQueued bytes per socket, taken from the player's memory budget for
//   all sockets together; a target that stops reading longer loses the
//   connection (Flash's buffer had no bound). Bytes from the target are read
//   only as fast as the WebSocket sends them on.
class FlashSocketRelay : public QObject {
  Q_OBJECT
 public:
  // `rules`: the browser engine's host resolver rules; a host they map goes
  // where they say, without the address check (the user's own rule).
  // `verdictsFile`: where the pairs each origin was allowed are kept
  // (SocketVerdicts); empty keeps them for the run only.
  // `budget`: what the bytes waiting for the targets of all sockets may
  // hold together, shared with the player's other parts (none: a budget of
  // the relay's own).
  explicit FlashSocketRelay(HostResolverRules rules, const QString& verdictsFile = {},
                            std::shared_ptr<MemoryBudget> budget = {}, QObject* parent = nullptr);
  ~FlashSocketRelay() override;

  // Listens on 127.0.0.1 at a port the system chooses; false (and a
  // warning) when it cannot.
  Q_INVOKABLE bool start();
  quint16 port() const;

  // The WebSocket address for a socket of the movie of `origin` in page
  // `page` (a PageMarks serial; 0 for a request without a page's mark) to
  // host:port: "ws://127.0.0.1:<port>/<page>.<token>/<host, percent-encoded>/<port>".
  QString proxyUrl(const QString& origin, const QString& host, int port, quint64 page = 0) const;
  // What every proxyUrl of `origin` in `page` begins with, for the pages'
  // script, which makes the rest itself.
  QString proxyBase(const QString& origin, quint64 page = 0) const;

  // Whether a socket of `origin`'s movie to host:port would be allowed,
  // judged as a connection is (policies, addresses), without opening it.
  // An allowed pair is remembered for the origin (verdicts()), a refused
  // one forgotten. At most kMaxPerOrigin questions of one origin are judged
  // at once; more are refused. `done` is not called once the relay is gone.
  void judge(const QString& origin, const QString& host, int port, std::function<void(bool allowed)> done);
  SocketVerdicts& verdicts() { return m_judge->verdicts(); }
  SocketJudge& socketJudge() { return *m_judge; }

  // How a target's name becomes addresses (the system's resolver unless set;
  // an empty function sets it again), judged as the HTTP bridge judges them.
  void setLookup(network_address::Lookup lookup);

  // What became of each connection, in order: "<verdict> <host>:<port>",
  // the verdict one of "connected", "allowed" (a judgement asked for),
  // "refused:<reason>", "failed:<reason>".
  QStringList log() const { return m_log.lines(); }
  qint64 logCount() const { return m_log.count(); }
  QStringList logSince(qint64 count) const { return m_log.since(count); }

  static constexpr int kMaxPerOrigin = 8;
  static constexpr int kMaxPending = 32;
  static constexpr int kMaxPendingPerPage = 8;
  static constexpr int kMaxUnjudged = 64;
  static constexpr int kHandshakeMs = 2000;
  // The time a new connection has to send its handshake (tests make it long).
  void setHandshakeMs(int ms) { m_handshakeMs = ms; }
  static constexpr int kSetupTimeoutMs = 20000;
  static constexpr qint64 kMaxQueued = 16 * 1024 * 1024;
  // The relay's word to the player that the target stands, and its close codes.
  static constexpr char kOpenMark[] = "open";
  static constexpr quint16 kRefusedCode = 4403;  // the rules refused it (the reason says which)
  static constexpr quint16 kFailedCode = 4502;   // the target could not be reached, or went

 private:
  struct Link;

  void accept();
  void readHandshake(quint64 id);
  void tooManyUnjudged();
  void route(quint64 id);
  void connectTarget(quint64 id, const TargetAddress::Endpoint& at);
  void handOver(quint64 id);
  void bind(QWebSocket* ws);
  void pump(Link& link);
  void refuse(quint64 id, const QString& verdict, const QString& reason);
  // One line of the log; a refusal is also a warning.
  void note(const QString& verdict, const QString& reason, const QString& pair, const QString& origin);
  void drop(quint64 id);
  Link* find(quint64 id);
  // The time a link has until it is set up (its handshake, or the whole setup); then it is refused.
  void armSetup(quint64 id, Link& link, int ms);
  QByteArray tokenFor(const QString& origin, quint64 page) const;
  void targetReady(quint64 id);
  void toTarget(quint64 id, const QByteArray& data);

  QTcpServer* m_listener;
  QWebSocketServer* m_websockets;
  QByteArray m_secret;
  SocketJudge* m_judge;  // policies, addresses and kept pairs: this class only carries bytes
  QHash<QString, int> m_asking;  // questions being judged, by origin
  int m_handshakeMs = kHandshakeMs;
  std::shared_ptr<MemoryBudget> m_budget;
  QHash<quint64, Link*> m_links;
  quint64 m_nextId = 1;
  VerdictLog m_log;
};
