// A host's socket policy decides which pages' movies may open which of its ports.
#include <gtest/gtest.h>

#include "web/flash/SocketPolicy.h"

namespace {

// The parser stops at the NUL byte, so the bytes after it are ignored, and it accepts an XML
// declaration and a DOCTYPE named cross-domain-policy.
TEST(SocketPolicy, AllowsTheNamedPagesOnTheNamedPorts) {
  const SocketPolicy policy = SocketPolicy::parse(QByteArrayLiteral(R"(<?xml version="1.0"?>
<!DOCTYPE cross-domain-policy SYSTEM "/xml/dtds/cross-domain-policy.dtd">
<cross-domain-policy>
  <allow-access-from domain="*.qq.com" to-ports="8000-8010, 9000 ,443"/>
  <allow-access-from domain="games.example.net" to-ports="*"/>
  <allow-access-from domain="10.1.2.3" to-ports="5000"/>
  <allow-access-from domain="noports.example.net"/>
</cross-domain-policy>)") + '\0' + "trailing bytes after the end");
  // Streaming error() shows why the document was rejected when this assertion fails.
  ASSERT_TRUE(policy.isPolicy()) << policy.error().toStdString();
  const struct {
    const char* page;
    int port;
    bool allowed;
  } cases[] = {
      {"user.qzone.qq.com", 8000, true},  // a range takes both ends
      {"user.qzone.qq.com", 8010, true},
      {"user.qzone.qq.com", 8011, false},
      {"user.qzone.qq.com", 7999, false},
      {"user.qzone.qq.com", 9000, true},  // blanks around list items
      {"qq.com", 443, true},
      {"QQ.com", 9000, true},
      {"evilqq.com", 9000, false},
      {"games.example.net", 1, true},
      {"games.example.net", 65535, true},
      {"a.games.example.net", 80, false},
      {"10.1.2.3", 5000, true},
      {"10.1.2.3", 5001, false},
      {"noports.example.net", 80, false},  // an entry without to-ports opens no port
      {"", 9000, false},
  };
  // Per the cases, "*.qq.com" matches subdomains and bare qq.com in any case, but not evilqq.com.
  // An exact domain does not match its subdomains, an IP literal matches only itself, "*" opens 1
  // through 65535, and an empty page name is never allowed.
  for (const auto& c : cases)
    EXPECT_EQ(policy.allows(QString::fromLatin1(c.page), c.port), c.allowed) << c.page << ":" << c.port;
}

// Every document here would grant games.example.net port 80 through domain "*" and to-ports "*" if
// that entry were honoured, so the single probe at the end shows each document granting nothing.
// Port syntax must be strictly decimal and inside 1..65535, with ascending ranges and no empty
// items or signs. One bad entry makes the whole document not a policy. The last two documents
// still parse as policies but grant nothing: site-control "none" voids their own entries, and an
// entry nested under another element is not read.
TEST(SocketPolicy, AnythingMalformedAllowsNobody) {
  const struct {
    const char* name;
    QByteArray answer;
    bool isPolicy;
  } cases[] = {
      {"nothing", "", false},
      {"the request echoed back", SocketPolicy::request(), false},
      {"an HTTP answer", "HTTP/1.1 400 Bad Request\r\n\r\n", false},
      {"cut short", "<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"*\"/>", false},
      {"another root", "<policy><allow-access-from domain=\"*\" to-ports=\"*\"/></policy>", false},
      {"a DTD of another name",
       "<!DOCTYPE html><cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"*\"/></cross-domain-policy>", false},
      {"a second document after the first",
       "<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"*\"/></cross-domain-policy><x/>", false},
      {"a word for a port", "<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"http\"/></cross-domain-policy>",
       false},
      {"port 0", "<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"0-100\"/></cross-domain-policy>", false},
      {"past the last port", "<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"65536\"/></cross-domain-policy>",
       false},
      {"a range backwards", "<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"2000-1000\"/></cross-domain-policy>",
       false},
      {"an empty list item", "<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"80,,81\"/></cross-domain-policy>",
       false},
      {"a sign", "<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"+80\"/></cross-domain-policy>", false},
      // The bad entry spoils the good one beside it.
      {"one good entry, one bad",
       "<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"*\"/>"
       "<allow-access-from domain=\"*\" to-ports=\"1-2-3\"/></cross-domain-policy>",
       false},
      {"\"none\" takes its own entries back",
       "<cross-domain-policy><site-control permitted-cross-domain-policies=\"none\"/>"
       "<allow-access-from domain=\"*\" to-ports=\"*\"/></cross-domain-policy>",
       true},
      {"an entry below another element",
       "<cross-domain-policy><x><allow-access-from domain=\"*\" to-ports=\"*\"/></x></cross-domain-policy>", true},
  };
  for (const auto& c : cases) {
    const SocketPolicy policy = SocketPolicy::parse(c.answer);
    EXPECT_EQ(policy.isPolicy(), c.isPolicy) << c.name;
    EXPECT_FALSE(policy.allows(QStringLiteral("games.example.net"), 80)) << c.name;
  }
  // A default-constructed policy, standing for "no answer", allows nobody either.
  EXPECT_FALSE(SocketPolicy().allows(QStringLiteral("games.example.net"), 80));
}

TEST(SocketPolicy, TheMasterPolicySaysWhetherOtherPortsMayDecide) {
  // Builds a master policy with the given site-control elements before one entry for a.example:80,
  // so allows() on that page and port reveals whether the policy's own entries count.
  const auto master = [](const char* siteControl) {
    return SocketPolicy::parse(QByteArrayLiteral("<cross-domain-policy>") + siteControl +
                               "<allow-access-from domain=\"a.example\" to-ports=\"80\"/></cross-domain-policy>");
  };
  const struct {
    const char* name;
    SocketPolicy policy;
    SocketPolicy::Meta meta;
    bool ownEntriesCount, otherPortsDecide;
  } cases[] = {
      {"no master policy at all", SocketPolicy(), SocketPolicy::Meta::Unset, false, true},
      {"not a policy", SocketPolicy::parse("garbage"), SocketPolicy::Meta::Unset, false, true},
      {"no site-control", master(""), SocketPolicy::Meta::Unset, true, false},
      {"all", master("<site-control permitted-cross-domain-policies=\"all\"/>"), SocketPolicy::Meta::All, true, true},
      {"master-only", master("<site-control permitted-cross-domain-policies=\"master-only\"/>"),
       SocketPolicy::Meta::MasterOnly, true, false},
      {"none", master("<site-control permitted-cross-domain-policies=\"none\"/>"), SocketPolicy::Meta::None, false, false},
      {"a value for HTTP only", master("<site-control permitted-cross-domain-policies=\"by-content-type\"/>"),
       SocketPolicy::Meta::MasterOnly, true, false},
      {"the strictest of several",
       master("<site-control permitted-cross-domain-policies=\"all\"/><site-control permitted-cross-domain-policies=\"none\"/>"),
       SocketPolicy::Meta::None, false, false},
  };
  // With no master policy, or an unreadable one, meta is Unset, its entries grant nothing and
  // other ports decide. A readable master without site-control is also Unset but keeps its entries
  // and lets no other port decide. "all" lets both count, "master-only" keeps only its own, and
  // "none" allows neither. The HTTP-only value "by-content-type" is read as MasterOnly, and of
  // several site-control elements the strictest wins.
  for (const auto& c : cases) {
    EXPECT_EQ(c.policy.meta(), c.meta) << c.name;
    EXPECT_EQ(c.policy.allows(QStringLiteral("a.example"), 80), c.ownEntriesCount) << c.name;
    EXPECT_EQ(c.policy.letsOtherPortsDecide(), c.otherPortsDecide) << c.name;
  }
}

}  // namespace
