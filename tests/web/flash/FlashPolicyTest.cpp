// The Flash policy file decides which pages' movies may read from a host.
#include <gtest/gtest.h>

#include "web/flash/FlashPolicy.h"

namespace {

// One policy with a master-only meta-policy and three access entries is checked against many page
// hosts. The file's own "master-only" does not stop its entries: every matching case below expects
// true.
TEST(FlashPolicy, AllowsThePagesItNames) {
  // A raw string keeps the XML declaration and the DOCTYPE with its external DTD exactly as a host
  // would serve them. The empty error below shows that the DOCTYPE does not make parsing fail.
  const FlashPolicy policy = FlashPolicy::parse(R"(<?xml version="1.0"?>
<!DOCTYPE cross-domain-policy SYSTEM "http://www.adobe.com/xml/dtds/cross-domain-policy.dtd">
<cross-domain-policy>
  <site-control permitted-cross-domain-policies="master-only"/>
  <allow-access-from domain="*.qq.com"/>
  <allow-access-from domain="games.example.net" secure="false"/>
  <allow-access-from domain="10.1.2.3"/>
  <allow-http-request-headers-from domain="*" headers="*"/>
</cross-domain-policy>)");
  // An empty error only means the text was read as a policy. The next test shows that a policy
  // read without error can still allow nobody.
  EXPECT_EQ(policy.error(), QString());
  // Each case gives a page host, whether that page came over https, whether the policy came over
  // https, and the expected answer.
  const struct {
    const char* page;
    bool pageSecure, targetSecure, allowed;
  } cases[] = {
      {"user.qzone.qq.com", false, false, true},
      {"qq.com", false, false, true},            // "*.name" takes the name itself
      {"QQ.COM", false, false, true},            // host names have no case
      {"evilqq.com", false, false, false},       // not below qq.com
      {"qq.com.evil.example", false, false, false},
      {"games.example.net", false, false, true},
      {"a.games.example.net", false, false, false},  // an exact name takes only itself
      {"10.1.2.3", false, false, true},
      {"10.1.2.30", false, false, false},
      {"", false, false, false},
      // A policy that came over https lets only https pages in, unless its entry says secure="false".
      {"user.qzone.qq.com", false, true, false},
      {"user.qzone.qq.com", true, true, true},
      {"games.example.net", false, true, true},
  };
  // Example: "user.qzone.qq.com" with a secure target and a plain page is refused, because the
  // "*.qq.com" entry has no secure="false". "games.example.net" passes in the same situation
  // because its entry has one.
  for (const auto& c : cases)
    EXPECT_EQ(policy.allows(QString::fromLatin1(c.page), c.pageSecure, c.targetSecure), c.allowed)
        << c.page << " page secure " << c.pageSecure << " target secure " << c.targetSecure;
}

// Every input here must refuse the same host. `read` separates text that fails as a policy (error
// set) from a well-formed policy that grants nothing (error empty).
TEST(FlashPolicy, AnythingButAWellFormedPolicyAllowsNobody) {
  const struct {
    const char* name;
    const char* xml;
    bool read;  // a policy file, though one that allows nobody
  } cases[] = {
      {"missing", nullptr, false},
      {"empty", "", false},
      {"an HTML error page", "<html><body>Not Found</body></html>", false},
      {"cut short", "<cross-domain-policy><allow-access-from domain=\"*\"/>", false},
      {"not XML", "allow everything", false},
      {"the meta-policy takes every permission back",
       "<cross-domain-policy><site-control permitted-cross-domain-policies=\"none\"/>"
       "<allow-access-from domain=\"*\"/></cross-domain-policy>", false},
      {"an entry outside the root's children counts for nothing",
       "<cross-domain-policy><other><allow-access-from domain=\"*\"/></other></cross-domain-policy>", true},
      {"an entry without a domain", "<cross-domain-policy><allow-access-from/></cross-domain-policy>", true},
  };
  for (const auto& c : cases) {
    // A null `xml` is checked as no file at all: a default-constructed policy, which must refuse
    // and report an error.
    const FlashPolicy policy = c.xml ? FlashPolicy::parse(c.xml) : FlashPolicy();
    EXPECT_FALSE(policy.allows(QStringLiteral("user.qzone.qq.com"), false, false)) << c.name;
    // The "none" meta-policy case expects an error even though its XML is well formed. Taking
    // every permission back counts as not reading a policy, unlike an entry that merely matches
    // nothing.
    EXPECT_EQ(policy.error().isEmpty(), c.read) << c.name << ": " << policy.error().toStdString();
  }
}

// A "*" domain admits any host, IP literals such as loopback included.
TEST(FlashPolicy, EveryoneWhenTheHostSaysSo) {
  const FlashPolicy policy = FlashPolicy::parse("<cross-domain-policy><allow-access-from domain=\"*\"/></cross-domain-policy>");
  EXPECT_TRUE(policy.allows(QStringLiteral("anyone.example"), false, false));
  EXPECT_TRUE(policy.allows(QStringLiteral("127.0.0.1"), false, false));
}

}  // namespace

namespace {

// Flash took a policy file only as the host served it for that: a text or
// XML type, and the host's meta-policy from its header or the file.
TEST(FlashPolicy, TheAnswerAroundTheFileCounts) {
  // `allowAll` carries no meta-policy, so only the served content type and the header decide its
  // cases. `byType` puts "by-content-type" inside the file itself.
  const QByteArray allowAll = "<cross-domain-policy><allow-access-from domain=\"*\"/></cross-domain-policy>";
  const QByteArray byType =
      "<cross-domain-policy><site-control permitted-cross-domain-policies=\"by-content-type\"/>"
      "<allow-access-from domain=\"*\"/></cross-domain-policy>";
  // `type` is the Content-Type value as served, with "" for none. `header` is the meta-policy
  // header's value, with "" meaning the host sent none.
  const struct {
    const char* name;
    QByteArray body;
    const char* type;
    const char* header;
    bool allowed;
  } cases[] = {
      {"the policy type", allowAll, "text/x-cross-domain-policy", "", true},
      {"XML", allowAll, "application/xml", "", true},
      {"any text, with a charset", allowAll, "text/plain; charset=utf-8", "", true},
      {"XHTML", allowAll, "application/xhtml+xml", "", true},
      {"an image", allowAll, "image/gif", "", false},
      {"bytes", allowAll, "application/octet-stream", "", false},
      {"no type", allowAll, "", "", false},
      {"header none", allowAll, "text/x-cross-domain-policy", "none", false},
      {"header none, upper case", allowAll, "text/x-cross-domain-policy", "NONE", false},
      {"header none-this-response", allowAll, "text/x-cross-domain-policy", "none-this-response", false},
      {"header master-only", allowAll, "text/xml", "master-only", true},
      {"header all", allowAll, "text/xml", "all", true},
      {"header by-ftp-filename", allowAll, "text/xml", "by-ftp-filename", true},
      {"header unknown", allowAll, "text/xml", "some-day", false},
      {"header by-content-type, policy type", allowAll, "text/x-cross-domain-policy", "by-content-type", true},
      {"header by-content-type, XML", allowAll, "text/xml", "by-content-type", false},
      {"header listing none among others", allowAll, "text/xml", "master-only, none", false},
      {"file by-content-type, policy type", byType, "text/x-cross-domain-policy", "", true},
      {"file by-content-type, XML", byType, "text/xml", "", false},
      {"file unknown meta-policy",
       "<cross-domain-policy><site-control permitted-cross-domain-policies=\"maybe\"/><allow-access-from domain=\"*\"/>"
       "</cross-domain-policy>", "text/xml", "", false},
      {"file site-control without a value",
       "<cross-domain-policy><site-control/><allow-access-from domain=\"*\"/></cross-domain-policy>", "text/xml", "", true},
  };
  // Both checks must agree on every case: a refusal always comes with a reason in error(), and an
  // acceptance never does.
  for (const auto& c : cases) {
    // Example: header "by-content-type" served with "text/xml" is refused. The same header with
    // "text/x-cross-domain-policy" is allowed. A header listing "none" among other values, in any
    // case, refuses, as does any unknown value.
    const FlashPolicy policy = FlashPolicy::fromResponse(c.body, c.type, c.header);
    EXPECT_EQ(policy.allows(QStringLiteral("user.qzone.qq.com"), false, false), c.allowed)
        << c.name << ": " << policy.error().toStdString();
    EXPECT_EQ(policy.error().isEmpty(), c.allowed) << c.name;
  }
}

}  // namespace
