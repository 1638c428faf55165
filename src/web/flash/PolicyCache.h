#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <utility>

// The policies hosts served (crossdomain.xml for the HTTP bridge, socket
// policies for the relay), one rule for both: a policy counts only for the
// address it came from, and only for a short time, so a name that now
// resolves elsewhere (DNS rebinding) or a host that changed its policy is
// asked again. While one is being asked, later askers wait for the same answer.
template <typename Policy>
class PolicyCache {
 public:
  static constexpr int kKeepMs = 30000;
  using Ready = std::function<void(const Policy&)>;

  // `what`: whose policy ("http://host:port" for a policy file,
  // "socket://host:policyPort" for a socket policy); `address`: the
  // address:port it is fetched from.
  static QString keyOf(const QString& what, const QString& address) { return what.toLower() + QLatin1Char('@') + address; }

  // Calls `ready` at once with a policy still kept; otherwise keeps it
  // waiting and returns true when the caller is the first, who must fetch it
  // and call arrived().
  bool want(const QString& key, Ready ready) {
    if (const auto it = m_kept.constFind(key); it != m_kept.constEnd()) {
      if (!it->second.hasExpired()) {
        ready(it->first);
        return false;
      }
      m_kept.erase(it);
    }
    auto& waiting = m_waiting[key];
    waiting << std::move(ready);
    return waiting.size() == 1;
  }

  void arrived(const QString& key, const Policy& policy) {
    m_kept.removeIf([](typename QHash<QString, std::pair<Policy, QDeadlineTimer>>::iterator it) { return it->second.hasExpired(); });
    m_kept.insert(key, {policy, QDeadlineTimer(m_keepMs)});
    const QList<Ready> waiting = m_waiting.take(key);
    for (const Ready& f : waiting) f(policy);
  }

  void clear() { m_kept.clear(); }
  void setKeepMs(int ms) { m_keepMs = ms; }

 private:
  QHash<QString, std::pair<Policy, QDeadlineTimer>> m_kept;
  QHash<QString, QList<Ready>> m_waiting;
  int m_keepMs = kKeepMs;
};
