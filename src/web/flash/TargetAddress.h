#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "web/flash/HostResolverRules.h"
#include "web/flash/NetworkAddress.h"

// Where a page's load (the bridge) or socket (the relay) to a host may go,
// judged by one rule for both: never to a more private network than the
// page's own (by the host's name, then by the addresses it resolves to); a
// host the browser's resolver rules map goes where they say (the user's own
// rule); and every connection goes to the one address judged, so a name that
// answers otherwise a moment later gains nothing.
class TargetAddress {
 public:
  enum class Verdict { Allowed, LocalNetwork, NotFound };
  struct Endpoint {
    QString host;  // a literal address, or a rule's host
    int port = 0;
  };

  // Judges `host` for a page on `pageHost`. `ports`: the ports of the host
  // the caller will connect to, the one it is for first (a socket also asks
  // the policy port). `done` may be called before this returns; the caller
  // keeps it from reaching an object that is gone.
  static void judge(const HostResolverRules& rules, const network_address::Lookup& lookup, const QString& pageHost,
                    const QString& host, const QList<int>& ports, std::function<void(const TargetAddress&)> done);

  Verdict verdict() const { return m_verdict; }
  // Why not, as the logs say it: "local network" or "name not found".
  QString reason() const;
  // Where a connection to `port` of the host goes; none when it may not.
  std::optional<Endpoint> endpoint(int port) const;

 private:
  TargetAddress(const HostResolverRules& rules, const QString& host, network_address::Space pageSpace)
      : m_rules(rules), m_host(host), m_pageSpace(pageSpace) {}
  TargetAddress& withVerdict(Verdict verdict) {
    m_verdict = verdict;
    return *this;
  }

  HostResolverRules m_rules;
  QString m_host;
  network_address::Space m_pageSpace;
  QHostAddress m_address;  // the judged address; null where the rules map every port asked
  Verdict m_verdict = Verdict::NotFound;
};
