/*
 * Decides whether a page may open a socket to a host and port. TargetAddress::judge resolves and
 * checks the target first; askMaster then reads the master port's policy, askTargetPort optionally
 * the target port's own, and conclude records and reports the verdict. withPolicy fetches policies
 * over short-lived child sockets and shares them through PolicyCache, keyed by name and resolved
 * address, so concurrent askers wait for one fetch.
 */
#include "web/flash/SocketJudge.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

QString SocketJudge::pairOf(const QString& host, int port) {
  const QString h = host.isEmpty() ? QStringLiteral("-") : host;
  // IPv6 literals get brackets so the port stays separable: ("::1", 80) gives "[::1]:80", and an
  // empty host gives "-:80".
  return (h.contains(QLatin1Char(':')) ? QLatin1Char('[') + h + QLatin1Char(']') : h) + QLatin1Char(':') + QString::number(port);
}

SocketJudge::SocketJudge(HostResolverRules rules, const QString& verdictsFile, QObject* parent)
    : QObject(parent), m_rules(std::move(rules)), m_verdicts(verdictsFile) {
  // An empty lookup makes setLookup use the system resolver bound to this object.
  setLookup({});
}

// The sockets asking for policies go with this object's children, after its
// members: one that closes then must not report to the policy cache.
SocketJudge::~SocketJudge() {
  // Direct children are exactly the policy sockets withPolicy parents to this object.
  for (QTcpSocket* socket : findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly)) disconnect(socket, nullptr, nullptr, nullptr);
}

void SocketJudge::setLookup(network_address::Lookup lookup) {
  m_lookup = lookup ? std::move(lookup) : network_address::systemLookup(this);
}

void SocketJudge::judge(const Ask& ask, std::function<void(const Verdict&)> done) {
  TargetAddress::judge(m_rules, m_lookup, ask.pageHost, ask.host, {ask.port, SocketPolicy::kMasterPort},
                       [this, alive = QPointer<SocketJudge>(this), ask, done = std::move(done)](const TargetAddress& where) {
                         // The lookup may answer after this object is destroyed, in which case
                         // nothing is reported.
                         if (!alive) return;
                         if (where.verdict() == TargetAddress::Verdict::Allowed) return askMaster(ask, where, done);
                         const bool local = where.verdict() == TargetAddress::Verdict::LocalNetwork;
                         // A local-network target reads "refused"; any other failure reads
                         // "failed", with TargetAddress's reason.
                         conclude(ask, {local ? QStringLiteral("refused") : QStringLiteral("failed"), where.reason(), {}}, done);
                       });
}

void SocketJudge::askMaster(const Ask& ask, const TargetAddress& where, Done done) {
  withPolicy(ask.host, SocketPolicy::kMasterPort, where.endpoint(SocketPolicy::kMasterPort),
             [this, ask, where, done](const SocketPolicy& master) {
               if (master.allows(ask.pageHost, ask.port))
                 return conclude(ask, {QStringLiteral("allowed"), {}, where.endpoint(ask.port)}, done);
               // The target port is asked only when it differs from the master port and the master
               // policy lets other ports decide.
               if (ask.port == SocketPolicy::kMasterPort || !master.letsOtherPortsDecide())
                 return conclude(ask, {QStringLiteral("refused"), QStringLiteral("no policy"), {}}, done);
               askTargetPort(ask, where, done);
             });
}

void SocketJudge::askTargetPort(const Ask& ask, const TargetAddress& where, Done done) {
  withPolicy(ask.host, ask.port, where.endpoint(ask.port), [this, ask, where, done](const SocketPolicy& policy) {
    if (policy.allows(ask.pageHost, ask.port))
      return conclude(ask, {QStringLiteral("allowed"), {}, where.endpoint(ask.port)}, done);
    conclude(ask, {QStringLiteral("refused"), QStringLiteral("no policy"), {}}, done);
  });
}

void SocketJudge::conclude(const Ask& ask, const Verdict& verdict, const Done& done) {
  const QString pair = pairOf(ask.host, ask.port);
  // An allowed verdict without an endpoint becomes "name not found", and the verdicts list is left
  // as it was.
  if (verdict.allowed() && !verdict.at) return done({QStringLiteral("failed"), QStringLiteral("name not found"), {}});
  // Kept for the origin's next movies; a pair the host or the rules no longer allow is no longer listed.
  if (verdict.allowed())
    m_verdicts.remember(ask.origin, pair);
  else if (verdict.reason == QLatin1String("no policy") || verdict.reason == QLatin1String("local network"))
    m_verdicts.forget(ask.origin, pair);
  done(verdict);
}

void SocketJudge::withPolicy(const QString& host, int policyPort, const std::optional<TargetAddress::Endpoint>& at,
                             PolicyCache<SocketPolicy>::Ready ready) {
  // Kept for the address it came from: the same name at another address is asked again.
  const QString key = PolicyCache<SocketPolicy>::keyOf(QStringLiteral("socket://") + pairOf(host, policyPort),
                                                       at ? pairOf(at->host, at->port) : QStringLiteral("-"));
  // Only the first asker for a key goes on to fetch; later ones wait in the cache, and a kept
  // policy answers at once.
  if (!m_policies.want(key, std::move(ready))) return;

  const auto done = [this, key](const SocketPolicy& policy) { m_policies.arrived(key, policy); };
  // With no endpoint, the empty SocketPolicy is stored under the key and answers every waiter.
  if (!at) return done(SocketPolicy());

  auto* socket = new QTcpSocket(this);
  auto answer = std::make_shared<QByteArray>();
  // `over` lets finish act once, whichever of timeout, error, close or data comes first; the
  // shared pointers outlive this call with the lambdas.
  auto over = std::make_shared<bool>(false);
  const auto finish = [socket, answer, over, done](bool complete) {
    if (*over) return;
    *over = true;
    socket->abort();
    socket->deleteLater();
    // Only a complete answer is parsed; a timeout, an error or an oversize answer store the empty
    // policy, which the cache keeps like any other.
    done(complete ? SocketPolicy::parse(*answer) : SocketPolicy());
  };
  // Ended by a zero byte or by the connection closing; too much is no policy.
  const auto take = [socket, answer, over, finish](bool closed) {
    if (*over) return;
    *answer += socket->read(kMaxPolicyBytes + 1 - answer->size());
    if (answer->size() > kMaxPolicyBytes) return finish(false);
    if (closed || answer->contains('\0')) finish(true);
  };
  // The policy request is written only once the connection is up.
  connect(socket, &QTcpSocket::connected, socket, [socket] { socket->write(SocketPolicy::request()); });
  connect(socket, &QTcpSocket::readyRead, socket, [take] { take(false); });
  connect(socket, &QTcpSocket::disconnected, socket, [take] { take(true); });
  connect(socket, &QTcpSocket::errorOccurred, socket, [finish, take](QAbstractSocket::SocketError error) {
    // The peer closing ends the answer normally and counts as complete; every other error fails
    // the fetch.
    error == QAbstractSocket::RemoteHostClosedError ? take(true) : finish(false);
  });
  // With the socket as context, the timer never fires after the socket is deleted.
  QTimer::singleShot(kPolicyTimeoutMs, socket, [finish] { finish(false); });
  // The fetch goes to the resolved endpoint, not the name, so the policy comes from the address
  // its key names.
  socket->connectToHost(at->host, at->port);
}
