#include "platform/FlashPolicy.h"

#include <QXmlStreamReader>

FlashPolicy FlashPolicy::parse(const QByteArray& xml) {
  FlashPolicy policy;
  QList<Entry> entries;
  QXmlStreamReader reader(xml);
  int depth = 0;
  bool rootSeen = false;
  bool disabled = false;
  while (!reader.atEnd()) {
    const QXmlStreamReader::TokenType token = reader.readNext();
    if (token == QXmlStreamReader::DTD && reader.dtdName() != QLatin1String("cross-domain-policy")) {
      policy.m_error = QStringLiteral("not a policy file");
      return policy;
    }
    if (token == QXmlStreamReader::StartElement) {
      ++depth;
      const QStringView name = reader.name();
      if (depth == 1) {
        if (name != QLatin1String("cross-domain-policy")) {
          policy.m_error = QStringLiteral("not a policy file");
          return policy;
        }
        rootSeen = true;
      } else if (depth == 2 && name == QLatin1String("site-control")) {
        // The meta-policy: "none" takes back every permission of the host.
        if (reader.attributes().value(QLatin1String("permitted-cross-domain-policies")) == QLatin1String("none")) disabled = true;
      } else if (depth == 2 && name == QLatin1String("allow-access-from")) {
        Entry e;
        e.domain = reader.attributes().value(QLatin1String("domain")).toString().trimmed().toLower();
        e.secure = reader.attributes().value(QLatin1String("secure")) != QLatin1String("false");
        if (!e.domain.isEmpty()) entries << e;
      }
    } else if (token == QXmlStreamReader::EndElement) {
      --depth;
    }
  }
  if (reader.hasError() || !rootSeen) {
    policy.m_error = reader.hasError() ? reader.errorString() : QStringLiteral("not a policy file");
    return policy;
  }
  if (disabled) {
    policy.m_error = QStringLiteral("the host permits no policy");
    return policy;
  }
  policy.m_entries = entries;
  policy.m_error.clear();
  return policy;
}

bool FlashPolicy::domainMatches(const QString& pattern, const QString& host) {
  const QString h = host.toLower();
  if (pattern == QLatin1String("*")) return true;
  if (pattern.startsWith(QLatin1String("*."))) {
    const QString name = pattern.mid(2);
    return !name.isEmpty() && (h == name || h.endsWith(QLatin1Char('.') + name));
  }
  return pattern == h;
}

bool FlashPolicy::allows(const QString& requesterHost, bool requesterSecure, bool targetSecure) const {
  if (requesterHost.isEmpty()) return false;
  for (const Entry& e : m_entries) {
    if (!domainMatches(e.domain, requesterHost)) continue;
    if (targetSecure && e.secure && !requesterSecure) continue;
    return true;
  }
  return false;
}
