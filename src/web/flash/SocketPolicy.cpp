/*
 * Turns a host's policy answer into the page domains it names and the port ranges each may reach,
 * and answers whether a page host may connect to a port. parse reads the XML once, counting
 * element depth so that only direct children of the root count. A wrong DTD or root, a malformed
 * to-ports or a reader error ends it with an error set and no entries. allows then matches the
 * page host against each kept entry and its ranges.
 */
#include "web/flash/SocketPolicy.h"

#include <QXmlStreamReader>
#include <optional>

#include "web/flash/FlashPolicy.h"

namespace {

// Digits only are checked before toInt, so a sign or a blank is refused rather than read; "0443"
// still gives 443, and anything outside 1-65535 gives none.
std::optional<int> portNumber(QStringView text) {
  for (const QChar c : text)
    if (c.unicode() < '0' || c.unicode() > '9') return std::nullopt;
  bool ok = false;
  const int port = text.toInt(&ok);
  if (!ok || port < 1 || port > 65535) return std::nullopt;
  return port;
}

}  // namespace

SocketPolicy SocketPolicy::parse(const QByteArray& answer) {
  SocketPolicy policy;
  // Only the text before the first zero byte is read, since the answer ends there.
  const qsizetype end = answer.indexOf('\0');
  QXmlStreamReader reader(end < 0 ? answer : answer.left(end));
  QList<Entry> entries;
  Meta meta = Meta::Unset;
  // Depth 1 is the root and depth 2 its direct children; a site-control or allow-access-from
  // nested deeper is passed over.
  int depth = 0;
  bool rootSeen = false;
  // The rejected policy keeps its default entries and meta, because entries are gathered in a
  // local list until the end, so isPolicy is false and allows refuses every host.
  const auto reject = [&policy](const QString& why) {
    policy.m_error = why;
    return policy;
  };
  while (!reader.atEnd()) {
    const QXmlStreamReader::TokenType token = reader.readNext();
    if (token == QXmlStreamReader::DTD && reader.dtdName() != QLatin1String("cross-domain-policy"))
      return reject(QStringLiteral("not a policy"));
    if (token == QXmlStreamReader::EndElement) --depth;
    if (token != QXmlStreamReader::StartElement) continue;
    ++depth;
    const QStringView name = reader.name();
    if (depth == 1) {
      if (name != QLatin1String("cross-domain-policy")) return reject(QStringLiteral("not a policy"));
      rootSeen = true;
    } else if (depth == 2 && name == QLatin1String("site-control")) {
      const QStringView value = reader.attributes().value(QLatin1String("permitted-cross-domain-policies"));
      // A missing or unknown value, "by-content-type" for one, reads as MasterOnly. Smaller enum
      // values are stricter, so "all" followed by "none" leaves None.
      const Meta said = value == QLatin1String("none")  ? Meta::None
                        : value == QLatin1String("all") ? Meta::All
                                                        : Meta::MasterOnly;
      // Of several, the strictest holds.
      if (meta == Meta::Unset || static_cast<int>(said) < static_cast<int>(meta)) meta = said;
    } else if (depth == 2 && name == QLatin1String("allow-access-from")) {
      Entry e;
      e.domain = reader.attributes().value(QLatin1String("domain")).toString().trimmed().toLower();
      // Sockets need their ports named: an entry without any opens none.
      if (!reader.attributes().hasAttribute(QLatin1String("to-ports"))) continue;
      const QString ports = reader.attributes().value(QLatin1String("to-ports")).toString();
      for (const QString& item : ports.split(QLatin1Char(','))) {
        const QString t = item.trimmed();
        if (t == QLatin1String("*")) {
          e.ports << Range{1, 65535};
          continue;
        }
        const qsizetype dash = t.indexOf(QLatin1Char('-'));
        // "1000-1005" gives 1000 to 1005, "80" gives 80 to 80, and "-5" has an empty first part,
        // so it gives none and the whole document is rejected, as "5-3" is by first > last.
        const auto first = portNumber(dash < 0 ? QStringView(t) : QStringView(t).left(dash).trimmed());
        const auto last = dash < 0 ? first : portNumber(QStringView(t).mid(dash + 1).trimmed());
        // One bad item makes the document suspect: it allows nobody.
        if (!first || !last || *first > *last) return reject(QStringLiteral("malformed to-ports \"%1\"").arg(ports));
        e.ports << Range{*first, *last};
      }
      // An entry with an empty domain is dropped, but its to-ports were still checked, so a bad
      // one there still rejects the document.
      if (!e.domain.isEmpty()) entries << e;
    }
  }
  // A parse error, or a document cut short, rejects it even when entries were already read.
  if (reader.hasError()) return reject(reader.errorString());
  if (!rootSeen) return reject(QStringLiteral("not a policy"));
  policy.m_meta = meta;
  // The default error is "no policy"; clearing it is what makes isPolicy true.
  policy.m_error.clear();
  // "none" takes back every permission of the host, this document's own too.
  if (meta != Meta::None) policy.m_entries = entries;
  return policy;
}

bool SocketPolicy::allows(const QString& pageHost, int port) const {
  if (pageHost.isEmpty()) return false;
  for (const Entry& e : m_entries) {
    // The first entry whose domain matches and whose inclusive range holds the port allows, so a
    // range of 843-843 allows 843 alone.
    if (!FlashPolicy::domainMatches(e.domain, pageHost)) continue;
    for (const Range& r : e.ports)
      if (port >= r.first && port <= r.last) return true;
  }
  return false;
}
