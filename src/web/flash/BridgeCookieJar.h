#pragma once

#include <QNetworkCookieJar>

// The cookies the Flash bridge sends and keeps: a mirror of the browser
// profile's, and what a bridged answer sets, taken only where the browser
// would take it (Qt's checks with the system's public suffix list, plus the
// browser's): no Domain that is a public suffix or a single label such as
// "test", no Domain on an address, no Secure cookie from http, and the
// __Secure- and __Host- prefixes kept.
class BridgeCookieJar : public QNetworkCookieJar {
 public:
  using QNetworkCookieJar::QNetworkCookieJar;
  // The profile's own cookies, which the browser has judged already.
  void mirror(const QNetworkCookie& cookie) { insertCookie(cookie); }
  void forget(const QNetworkCookie& cookie) { deleteCookie(cookie); }

 protected:
  bool validateCookie(const QNetworkCookie& cookie, const QUrl& url) const override;
};
