/*
 * Turns a host's answer for its policy file into a list of allowed domain patterns, each with a
 * secure flag, or an error with no entries, so allows() refuses everyone. fromResponse() first
 * checks the content type and the header's meta-policies, then parse() walks the XML, then the
 * by-content-type rule is applied whether the header or the file named it. allows() accepts on the
 * first entry whose pattern and secure rule both pass. A default policy has the error "no policy
 * file" and allows nobody.
 */
#include "web/flash/FlashPolicy.h"

#include <QXmlStreamReader>

#include "web/flash/MimeType.h"

namespace {

// The meta-policies Flash knew; over HTTP, "by-ftp-filename" and the
// others below "none" leave the master file (the only one asked) in force.
bool isKnownMetaPolicy(const QByteArray& value) {
  return value == "all" || value == "master-only" || value == "by-content-type" || value == "by-ftp-filename" ||
         value == "none" || value == "none-this-response";
}

}  // namespace

// Entries stay empty, so the result allows nobody.
FlashPolicy FlashPolicy::refused(const QString& why) {
  FlashPolicy policy;
  policy.m_error = why;
  return policy;
}

FlashPolicy FlashPolicy::parse(const QByteArray& xml) {
  FlashPolicy policy;
  QList<Entry> entries;
  QXmlStreamReader reader(xml);
  // Counts open elements: the root is depth 1 and its direct children depth 2, so
  // allow-access-from or site-control nested deeper is ignored.
  int depth = 0;
  bool rootSeen = false;
  bool disabled = false;
  while (!reader.atEnd()) {
    const QXmlStreamReader::TokenType token = reader.readNext();
    // A DOCTYPE naming another root ends the read before any element.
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
        // The meta-policy: "none" (or one Flash did not know) takes back every permission of the host.
        policy.m_metaPolicy =
            reader.attributes().value(QLatin1String("permitted-cross-domain-policies")).toString().trimmed().toLower().toLatin1();
        // An empty attribute changes nothing; "none" or an unknown value only marks the file
        // disabled, and reading goes on, so a malformed document still reports its XML error
        // first.
        if (!policy.m_metaPolicy.isEmpty() && (policy.m_metaPolicy == "none" || !isKnownMetaPolicy(policy.m_metaPolicy)))
          disabled = true;
      } else if (depth == 2 && name == QLatin1String("allow-access-from")) {
        Entry e;
        e.domain = reader.attributes().value(QLatin1String("domain")).toString().trimmed().toLower();
        // Only the exact, case-sensitive text "false" clears the flag; a missing attribute or
        // "FALSE" keeps it secure.
        e.secure = reader.attributes().value(QLatin1String("secure")) != QLatin1String("false");
        // An entry without a domain is dropped.
        if (!e.domain.isEmpty()) entries << e;
      }
    } else if (token == QXmlStreamReader::EndElement) {
      --depth;
    }
  }
  // The reader's error text wins; a well-formed document without the right root gets "not a policy
  // file".
  if (reader.hasError() || !rootSeen) {
    policy.m_error = reader.hasError() ? reader.errorString() : QStringLiteral("not a policy file");
    return policy;
  }
  if (disabled) {
    policy.m_error = QStringLiteral("the host permits no policy");
    return policy;
  }
  // Entries are kept only when everything passed, and the default "no policy file" error is
  // cleared.
  policy.m_entries = entries;
  policy.m_error.clear();
  return policy;
}

FlashPolicy FlashPolicy::fromResponse(const QByteArray& body, const QByteArray& contentType, const QByteArray& permittedPolicies) {
  const QByteArray type = mime_type::essence(contentType);
  // text/plain or text/x-cross-domain-policy pass; application/octet-stream is refused as "served
  // as application/octet-stream", and an empty type as "served as nothing".
  if (!type.startsWith("text/") && type != "application/xml" && type != "application/xhtml+xml")
    return refused(QStringLiteral("served as %1").arg(QString::fromLatin1(type.isEmpty() ? "nothing" : type)));
  bool byContentType = false;
  // The header may list several comma-separated values; any "none" or unknown one refuses at once,
  // so "all, none-this-response" ends at "the answer is no policy".
  for (const QByteArray& part : permittedPolicies.split(',')) {
    const QByteArray value = part.trimmed().toLower();
    if (value.isEmpty()) continue;
    if (value == "none" || !isKnownMetaPolicy(value)) return refused(QStringLiteral("the host permits no policy"));
    if (value == "none-this-response") return refused(QStringLiteral("the answer is no policy"));
    if (value == "by-content-type") byContentType = true;
  }
  FlashPolicy policy = parse(body);
  if (!policy.m_error.isEmpty()) return policy;
  // by-content-type, named in the header or the file, demands the exact type: a file served as
  // text/xml is then refused.
  if ((byContentType || policy.m_metaPolicy == "by-content-type") && type != "text/x-cross-domain-policy")
    return refused(QStringLiteral("the host takes only text/x-cross-domain-policy"));
  return policy;
}

// Entry patterns are already lower case; only the host is lowered here. "*.example.com" takes
// "example.com" and "a.example.com" but not "badexample.com", because of the leading dot; a bare
// "*." matches nothing.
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
    // Over https with a default (secure) entry, a movie of an http page is skipped; an entry with
    // secure="false" lets it through.
    if (targetSecure && e.secure && !requesterSecure) continue;
    return true;
  }
  return false;
}
