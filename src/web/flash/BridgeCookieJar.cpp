#include "web/flash/BridgeCookieJar.h"

#include <QHostAddress>
#include <QNetworkCookie>
#include <QUrl>

bool BridgeCookieJar::validateCookie(const QNetworkCookie& cookie, const QUrl& url) const {
  if (!QNetworkCookieJar::validateCookie(cookie, url)) return false;
  const bool secureUrl = url.scheme() == QLatin1String("https");
  // A page over http may not set what only https may read.
  if (cookie.isSecure() && !secureUrl) return false;
  // Normalized: a cookie of the host alone has its name as the domain, one
  // with a Domain attribute a leading dot.
  const bool domainCookie = cookie.domain().startsWith(QLatin1Char('.'));
  // The prefixes in any case, as the browser reads them.
  const QByteArray name = cookie.name().toLower();
  if (name.startsWith("__secure-")) {
    if (!cookie.isSecure()) return false;
  }
  if (name.startsWith("__host-")) {
    if (!cookie.isSecure() || domainCookie || cookie.path() != QLatin1String("/")) return false;
  }
  if (domainCookie) {
    const QString host = url.host().toLower();
    const QString domain = cookie.domain().mid(1).toLower();
    // An address has no parent domain; a single label is a top-level
    // domain, known to the suffix list or not.
    if (!QHostAddress(host).isNull() && domain != host) return false;
    if (!domain.contains(QLatin1Char('.')) && domain != host) return false;
  }
  return true;
}
