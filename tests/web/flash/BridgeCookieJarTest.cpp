// The Flash bridge keeps a cookie a bridged answer sets only where the
// browser would keep it, and sends none the browser would not send.
#include <gtest/gtest.h>

#include <QNetworkCookie>
#include <QUrl>

#include "web/flash/BridgeCookieJar.h"

namespace {

TEST(BridgeCookieJar, KeepsOnlyWhatTheBrowserKeeps) {
  const struct {
    const char* url;
    const char* setCookie;
    bool kept;
  } cases[] = {
      {"http://policy.assets.test/", "a=1; Path=/", true},
      {"http://policy.assets.test/", "a=1; Domain=assets.test", true},
      {"http://policy.assets.test/", "a=1; Domain=policy.assets.test", true},
      {"http://policy.assets.test/", "a=1; Domain=test", false},        // a single label: a top-level domain
      {"http://policy.assets.test/", "a=1; Domain=.test", false},
      {"http://user.qzone.qq.com/", "a=1; Domain=qq.com", true},
      {"http://user.qzone.qq.com/", "a=1; Domain=com", false},
      {"http://game.example.co.uk/", "a=1; Domain=co.uk", false},      // a public suffix
      {"http://game.example.co.uk/", "a=1; Domain=example.co.uk", true},
      {"http://other.assets.test/", "a=1; Domain=policy.assets.test", false},  // not the host's own
      {"http://10.1.2.3/", "a=1; Domain=2.3", false},                  // an address has no parent
      {"http://10.1.2.3/", "a=1", true},
      {"http://policy.assets.test/", "s=1; Secure", false},            // Secure from http
      {"https://policy.assets.test/", "s=1; Secure", true},
      {"https://policy.assets.test/", "__Secure-s=1", false},
      {"https://policy.assets.test/", "__Secure-s=1; Secure", true},
      {"http://policy.assets.test/", "__Secure-s=1; Secure", false},
      {"https://policy.assets.test/", "__Host-h=1; Secure; Path=/", true},
      {"https://policy.assets.test/", "__Host-h=1; Secure; Path=/; Domain=policy.assets.test", false},
      {"https://policy.assets.test/", "__Host-h=1; Secure; Path=/sub", false},
      {"https://policy.assets.test/", "__Host-h=1; Path=/", false},
      {"https://policy.assets.test/", "__host-h=1; Path=/", false},
  };
  for (const auto& c : cases) {
    BridgeCookieJar jar;
    const QList<QNetworkCookie> cookies = QNetworkCookie::parseCookies(c.setCookie);
    ASSERT_EQ(cookies.size(), 1) << c.setCookie;
    EXPECT_EQ(jar.setCookiesFromUrl(cookies, QUrl(QString::fromLatin1(c.url))), c.kept) << c.url << " " << c.setCookie;
  }
}

// What a host set goes back to that host, or to its domain, and no further.
TEST(BridgeCookieJar, SendsWhereTheBrowserSends) {
  BridgeCookieJar jar;
  const QUrl policyHost(QStringLiteral("http://policy.assets.test/"));
  jar.setCookiesFromUrl(QNetworkCookie::parseCookies("host=1"), policyHost);
  jar.setCookiesFromUrl(QNetworkCookie::parseCookies("dom=1; Domain=assets.test"), policyHost);
  jar.setCookiesFromUrl(QNetworkCookie::parseCookies("tld=1; Domain=test"), policyHost);
  // The browser's own cookies arrive judged already.
  QNetworkCookie secure("sec", "1");
  secure.setDomain(QStringLiteral("policy.assets.test"));
  secure.setSecure(true);
  jar.mirror(secure);
  const auto names = [&](const char* url) {
    QStringList found;
    for (const QNetworkCookie& c : jar.cookiesForUrl(QUrl(QString::fromLatin1(url)))) found << QString::fromLatin1(c.name());
    found.sort();
    return found.join(QLatin1Char(','));
  };
  EXPECT_EQ(names("http://policy.assets.test/x"), QStringLiteral("dom,host"));
  EXPECT_EQ(names("https://policy.assets.test/x"), QStringLiteral("dom,host,sec"));
  EXPECT_EQ(names("http://a.policy.assets.test/x"), QStringLiteral("dom"));
  EXPECT_EQ(names("http://other.assets.test/x"), QStringLiteral("dom"));
  EXPECT_EQ(names("http://elsewhere.test/x"), QString());
}

}  // namespace
