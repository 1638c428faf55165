/*
 * Decides where a page's connection to a host may go, in steps that stop at the first that settles
 * it: the host's name against the page's network space, the resolver rules, a literal address,
 * then a lookup. The TargetAddress it hands back keeps the rules, the host and one judged address,
 * so endpoint later maps each port by the rules first and otherwise to that single address.
 */
#include "web/flash/TargetAddress.h"

#include <algorithm>

using namespace network_address;

void TargetAddress::judge(const HostResolverRules& rules, const Lookup& lookup, const QString& pageHost, const QString& host,
                          const QList<int>& ports, std::function<void(const TargetAddress&)> done) {
  TargetAddress target(rules, host, spaceOfName(pageHost));
  // A literal local address or a name of this machine is judged before any
  // rule: a rule maps names, it does not open the user's own machine to an
  // outside page.
  if (!mayReach(target.m_pageSpace, spaceOfName(host))) return done(target.withVerdict(Verdict::LocalNetwork));
  // Only the first port's rule is asked whether the name is not found; with no ports, value(0)
  // asks port 0.
  if (const auto mapped = rules.map(host, ports.value(0)); mapped && mapped->notFound)
    return done(target.withVerdict(Verdict::NotFound));
  // When every port asked is mapped no address is needed and m_address stays null; an empty ports
  // list also passes here, since all_of is true on it.
  if (std::all_of(ports.cbegin(), ports.cend(), [&](int port) { return rules.map(host, port).has_value(); }))
    return done(target.withVerdict(Verdict::Allowed));
  if (const QHostAddress literal(host); !literal.isNull()) {
    target.m_address = literal;
    return done(target.withVerdict(mayReach(target.m_pageSpace, spaceOf(literal)) ? Verdict::Allowed : Verdict::LocalNetwork));
  }
  // The callback holds its own copy of target, so it does not depend on this call's frame still
  // being there when the lookup answers.
  lookup(host, [target, done = std::move(done)](const QList<QHostAddress>& addresses) mutable {
    const Choice choice = choose(target.m_pageSpace, addresses);
    switch (choice.verdict) {
      case Choice::Verdict::NotFound:
        return done(target.withVerdict(Verdict::NotFound));
      case Choice::Verdict::Local:
        return done(target.withVerdict(Verdict::LocalNetwork));
      case Choice::Verdict::Reach:
        break;
    }
    target.m_address = choice.address;
    done(target.withVerdict(Verdict::Allowed));
  });
}

QString TargetAddress::reason() const {
  switch (m_verdict) {
    case Verdict::LocalNetwork:
      return QStringLiteral("local network");
    case Verdict::NotFound:
      return QStringLiteral("name not found");
    case Verdict::Allowed:
      break;
  }
  return {};
}

std::optional<TargetAddress::Endpoint> TargetAddress::endpoint(int port) const {
  if (m_verdict != Verdict::Allowed) return std::nullopt;
  // A mapped port below zero keeps the asked one: asked for 5000, it gives the rule's host with
  // port 5000.
  if (const auto mapped = m_rules.map(m_host, port)) {
    if (mapped->notFound) return std::nullopt;
    return Endpoint{mapped->host, mapped->port >= 0 ? mapped->port : port};
  }
  // A port no rule maps, on a host whose other ports were all mapped, finds m_address null and
  // gets none.
  if (m_address.isNull() || !mayReach(m_pageSpace, spaceOf(m_address))) return std::nullopt;
  return Endpoint{m_address.toString(), port};
}
