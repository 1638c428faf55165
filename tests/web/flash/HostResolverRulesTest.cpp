// The program's own requests for the pages follow the browser's host rules.
#include <gtest/gtest.h>

#include "web/flash/HostResolverRules.h"

namespace {

// Flattens the optional mapping into one comparable string: "-" when no rule applies, "notfound"
// when the matching rule's target is ~NOTFOUND, otherwise host:port, where a target written
// without a port gives port -1 (as in "baz:-1").
QString mapped(const HostResolverRules& rules, const char* host, int port) {
  const auto t = rules.map(QString::fromLatin1(host), port);
  if (!t) return QStringLiteral("-");
  if (t->notFound) return QStringLiteral("notfound");
  return t->host + QLatin1Char(':') + QString::number(t->port);
}

TEST(HostResolverRules, MapsAsTheBrowserEngineDoes) {
  // The rule keyword is read in any case ("map" and "MAP"), and the unparsable "junk rule here"
  // does not stop the rules before it from applying.
  const HostResolverRules rules =
      HostResolverRules::parse(QStringLiteral("map *.com baz , MAP *.net bar:60, EXCLUDE *.foo.com, MAP gone.test ~NOTFOUND, "
                                              "MAP *:8080 proxy.test:1, MAP [::1]:81 v6.test, junk rule here"));
  const struct {
    const char* host;
    int port;
    const char* target;
  } cases[] = {
      {"test", 1234, "-"},
      {"chrome.net", 80, "bar:60"},
      {"crack.com", 80, "baz:-1"},
      {"CRACK.COM", 80, "baz:-1"},
      {"wtf.foo.com", 666, "-"},  // an exclusion wins wherever it stands
      {"gone.test", 80, "notfound"},
      {"anything.example", 8080, "proxy.test:1"},
      {"anything.example", 80, "-"},
      {"::1", 81, "v6.test:-1"},
  };
  // Besides the exclusion case, the cases show that host patterns match in any case, that a
  // pattern with a port matches only that port (8080 maps, 80 does not), and that "[::1]:81"
  // matches the unbracketed host "::1".
  for (const auto& c : cases) EXPECT_EQ(mapped(rules, c.host, c.port), QString::fromLatin1(c.target)) << c.host << ":" << c.port;
}

// fromFlags finds the rules flag among other flags and reads a quoted value with spaces whole. An
// EXCLUDE inside the flag overrides its own MAP, and with no flag, or an empty string, nothing is
// mapped.
TEST(HostResolverRules, ReadsTheRulesFromTheEngineFlags) {
  const struct {
    const char* flags;
    const char* target;  // of user.qzone.qq.com:80
  } cases[] = {
      {"--host-resolver-rules=\"MAP * 127.0.0.1:4321\" --disable-gpu", "127.0.0.1:4321"},
      {"--disable-gpu --host-resolver-rules=MAP*127.0.0.1 --no-sandbox", "-"},  // not a rule the engine reads
      {"--host-resolver-rules=\"MAP *.qq.com 10.0.0.1, EXCLUDE user.qzone.qq.com\"", "-"},
      {"--no-sandbox", "-"},
      {"", "-"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mapped(HostResolverRules::fromFlags(QString::fromLatin1(c.flags)), "user.qzone.qq.com", 80), QString::fromLatin1(c.target))
        << c.flags;
}

}  // namespace
