/*
 * Reads the browser engine's host resolver rules from its flags and says where a host and port go.
 * fromFlags takes the last --host-resolver-rules= value, whole when quoted, else up to the first
 * blank; parse keeps only two-word EXCLUDE items and three-word MAP items; map checks every
 * exclusion before any mapping.
 */
#include "web/flash/HostResolverRules.h"

#include <QRegularExpression>

namespace {

// "host:port" or "[v6]:port" -> host, port (-1 when none).
std::pair<QString, int> splitPort(const QString& text) {
  if (text.startsWith(QLatin1Char('['))) {
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    if (close < 0) return {text, -1};
    bool ok = false;
    // The port starts after "]:", so "[::1]:80" gives close 4, host "::1" and port 80; "[::1]"
    // alone gives port -1.
    const int port = text.mid(close + 2).toInt(&ok);
    return {text.mid(1, close - 1), text.size() > close + 1 && ok ? port : -1};
  }
  const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
  // More than one colon without brackets is a bare IPv6 address: all host, no port.
  if (colon < 0 || text.indexOf(QLatin1Char(':')) != colon) return {text, -1};
  bool ok = false;
  const int port = text.mid(colon + 1).toInt(&ok);
  return ok ? std::pair<QString, int>{text.left(colon), port} : std::pair<QString, int>{text, -1};
}

// '*' takes any run of characters, '?' one; case does not count in host names.
bool wildcardMatch(QStringView pattern, QStringView text) {
  // star is where the last '*' stood and resume the text position it was tried from, for
  // backtracking.
  qsizetype p = 0, t = 0, star = -1, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p].toLower() == text[t].toLower())) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
      star = p++;
      resume = t;
    } else if (star >= 0) {
      // The last '*' takes one more character and matching starts again after it: "*.a" against
      // "b.a" fails at 'b', then resumes at '.'.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == QLatin1Char('*')) ++p;
  return p == pattern.size();
}

}  // namespace

HostResolverRules HostResolverRules::fromEnvironment() {
  return fromFlags(qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS"));
}

HostResolverRules HostResolverRules::fromFlags(const QString& flags) {
  static const QString name = QStringLiteral("--host-resolver-rules=");
  // lastIndexOf: when the flag is given twice, the later one counts.
  const qsizetype at = flags.lastIndexOf(name);
  if (at < 0) return {};
  QString value = flags.mid(at + name.size());
  if (value.startsWith(QLatin1Char('"'))) {
    const qsizetype close = value.indexOf(QLatin1Char('"'), 1);
    // A quote that is never closed takes the rest of the string.
    value = value.mid(1, close < 0 ? -1 : close - 1);
  } else {
    const qsizetype blank = value.indexOf(QRegularExpression(QStringLiteral("\\s")));
    if (blank >= 0) value.truncate(blank);
  }
  return parse(value);
}

HostResolverRules HostResolverRules::parse(const QString& rules) {
  HostResolverRules out;
  for (const QString& item : rules.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QStringList words = item.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    Rule rule;
    if (words.size() == 2 && words[0].compare(QLatin1String("EXCLUDE"), Qt::CaseInsensitive) == 0) {
      rule.exclude = true;
      std::tie(rule.pattern, rule.patternPort) = splitPort(words[1]);
    } else if (words.size() == 3 && words[0].compare(QLatin1String("MAP"), Qt::CaseInsensitive) == 0) {
      std::tie(rule.pattern, rule.patternPort) = splitPort(words[1]);
      if (words[2] == QLatin1String("~NOTFOUND")) {
        rule.target.notFound = true;
      } else {
        std::tie(rule.target.host, rule.target.port) = splitPort(words[2]);
      }
    } else {
      continue;  // what the engine would not read either
    }
    out.m_rules << rule;
  }
  return out;
}

std::optional<HostResolverRules::Target> HostResolverRules::map(const QString& host, int port) const {
  const auto matches = [&](const Rule& rule) {
    return (rule.patternPort < 0 || rule.patternPort == port) && wildcardMatch(rule.pattern, host);
  };
  // An exclusion wins over every mapping, wherever it stands in the list.
  for (const Rule& rule : m_rules)
    if (rule.exclude && matches(rule)) return std::nullopt;
  // Mappings are tried in list order; the first match decides.
  for (const Rule& rule : m_rules)
    if (!rule.exclude && matches(rule)) return rule.target;
  return std::nullopt;
}
