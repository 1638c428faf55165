#pragma once

#include <QList>
#include <QString>
#include <optional>

// The browser engine's --host-resolver-rules (MAP and EXCLUDE rules), so
// the program's own requests for the pages reach the same servers as the
// pages' requests do. QtCore only.
class HostResolverRules {
 public:
  // The rules given to the browser engine in QTWEBENGINE_CHROMIUM_FLAGS.
  static HostResolverRules fromEnvironment();
  // Reads the value of --host-resolver-rules from a flags string.
  static HostResolverRules fromFlags(const QString& flags);
  // Reads a rules list: "MAP pattern[:port] replacement[:port], EXCLUDE pattern, ...".
  static HostResolverRules parse(const QString& rules);

  struct Target {
    QString host;
    int port = -1;          // -1: the request's own port
    bool notFound = false;  // "~NOTFOUND": the name does not resolve
  };
  // Where a request for host:port goes, or nothing when no rule maps it.
  std::optional<Target> map(const QString& host, int port) const;
  bool empty() const { return m_rules.isEmpty(); }

 private:
  struct Rule {
    bool exclude = false;
    QString pattern;
    int patternPort = -1;
    Target target;
  };
  QList<Rule> m_rules;
};
