#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "web/flash/HostResolverRules.h"
#include "web/flash/NetworkAddress.h"
#include "web/flash/PolicyCache.h"
#include "web/flash/SocketPolicy.h"
#include "web/flash/SocketVerdicts.h"
#include "web/flash/TargetAddress.h"

// Whether a page's movie may open a socket to host:port, under Flash's
// rules, the one judge both of a connection the relay carries and of a
// page's question through the scheme:
// - the target's address, as the HTTP bridge judges it (TargetAddress);
// - the master policy on port 843 first, then, when 843 gives none or says
//   permitted-cross-domain-policies="all", a policy on the target port.
//   (A movie's Security.loadPolicyFile cannot be seen through the player,
//   so the target port is asked whenever 843 gives none, never a third
//   port; 843 without a site-control counts as "master-only", as in Flash 10.)
// Policies (or their absence) are kept 30 s per host, policy port and the
// address they came from (PolicyCache). An allowed pair is kept for the
// page's origin (SocketVerdicts), one the host or the address rules refuse
// is forgotten.
class SocketJudge : public QObject {
 public:
  struct Ask {
    QString origin;    // the page's, as network_address::originOf names it
    QString pageHost;  // what the policy must name
    QString host;      // the target, as the movie named it
    int port = 0;
  };
  struct Verdict {
    QString verdict;  // "allowed", "refused" or "failed"
    QString reason;   // why not
    std::optional<TargetAddress::Endpoint> at;  // where to connect, when allowed
    bool allowed() const { return verdict == QLatin1String("allowed"); }
  };

  static constexpr int kPolicyTimeoutMs = 3000;
  static constexpr qint64 kMaxPolicyBytes = 64 * 1024;

  // `verdictsFile`: where the allowed pairs are kept (empty: for the run only).
  SocketJudge(HostResolverRules rules, const QString& verdictsFile, QObject* parent);
  ~SocketJudge() override;

  // "host:port", "[v6]:port": a pair as the log and the kept pairs name it.
  static QString pairOf(const QString& host, int port);

  // `done` is called once, perhaps before this returns, never once the judge is gone.
  void judge(const Ask& ask, std::function<void(const Verdict&)> done);

  SocketVerdicts& verdicts() { return m_verdicts; }
  // How names become addresses (the system's resolver unless set; an empty function sets it again).
  void setLookup(network_address::Lookup lookup);
  // How long a policy is kept (tests make it short).
  void setPolicyKeepMs(int ms) { m_policies.setKeepMs(ms); }

 private:
  using Done = std::function<void(const Verdict&)>;
  void askMaster(const Ask& ask, const TargetAddress& where, Done done);
  void askTargetPort(const Ask& ask, const TargetAddress& where, Done done);
  void conclude(const Ask& ask, const Verdict& verdict, const Done& done);
  void withPolicy(const QString& host, int policyPort, const std::optional<TargetAddress::Endpoint>& at,
                  PolicyCache<SocketPolicy>::Ready ready);

  HostResolverRules m_rules;
  network_address::Lookup m_lookup;
  SocketVerdicts m_verdicts;
  PolicyCache<SocketPolicy> m_policies;
};
