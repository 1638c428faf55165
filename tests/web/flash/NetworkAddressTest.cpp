// An outside page cannot make the program reach this machine or its
// network, whatever spelling of the address it uses, nor a port the browser
// refuses.
#include <gtest/gtest.h>

#include <QHostAddress>

#include "web/flash/NetworkAddress.h"

namespace {

using network_address::Space;

TEST(NetworkAddress, SpaceOfEveryAddressForm) {
  const struct {
    const char* host;
    Space space;
  } cases[] = {
      {"127.0.0.1", Space::Loopback},       {"127.255.0.9", Space::Loopback},    {"0.0.0.0", Space::Loopback},
      {"224.0.0.1", Space::Loopback},       {"255.255.255.255", Space::Loopback}, {"240.0.0.1", Space::Loopback},
      {"10.0.0.8", Space::Private},         {"172.16.0.1", Space::Private},      {"172.31.255.255", Space::Private},
      {"172.32.0.1", Space::Public},        {"192.168.1.1", Space::Private},     {"169.254.169.254", Space::Private},
      {"100.64.0.1", Space::Private},       {"100.128.0.1", Space::Public},      {"8.8.8.8", Space::Public},
      {"203.0.113.9", Space::Public},       {"::1", Space::Loopback},            {"::", Space::Loopback},
      {"ff02::1", Space::Loopback},         {"fe80::1", Space::Private},         {"fd12:3456::1", Space::Private},
      {"2001:db8::1", Space::Public},       {"2400:cb00::1", Space::Public},
      // IPv4 inside IPv6: mapped, compatible, translated, NAT64, 6to4, Teredo.
      {"::ffff:127.0.0.1", Space::Loopback}, {"::ffff:10.1.1.1", Space::Private}, {"::ffff:8.8.8.8", Space::Public},
      {"::7f00:1", Space::Loopback},        {"::a00:1", Space::Private},         {"::808:808", Space::Public},
      {"::ffff:0:7f00:1", Space::Loopback}, {"::ffff:0:c0a8:101", Space::Private},
      {"64:ff9b::7f00:1", Space::Loopback}, {"64:ff9b::a00:1", Space::Private},  {"64:ff9b::808:808", Space::Public},
      {"64:ff9b:1::5", Space::Private},     {"2002:7f00:1::1", Space::Loopback}, {"2002:c0a8:101::1", Space::Private},
      {"2002:808:808::1", Space::Public},   {"2001:0:4136:e378:8000:63bf:80ff:fffe", Space::Loopback},
  };
  for (const auto& c : cases) {
    const QHostAddress address(QString::fromLatin1(c.host));
    // A host literal that fails to parse would otherwise be checked as the null address, which is
    // Loopback, and could pass by accident.
    ASSERT_FALSE(address.isNull()) << c.host;
    EXPECT_EQ(network_address::spaceOf(address), c.space) << c.host;
    // isLocal must be exactly "not Public" for every address form.
    EXPECT_EQ(network_address::isLocal(address), c.space != Space::Public) << c.host;
  }
  // The null address counts as the most restricted space, so an address that could not be read is
  // never treated as public.
  EXPECT_EQ(network_address::spaceOf(QHostAddress()), Space::Loopback);
}

// spaceOfName strips brackets from IPv6 literals and classifies any IP literal as an address. It
// treats "localhost" in any case, with a trailing dot or as a parent domain (app.localhost) as
// Loopback. Other names, even ones containing "localhost" as a label (localhost.example.com), are
// Public without any lookup.
TEST(NetworkAddress, SpaceOfNames) {
  const struct {
    const char* host;
    Space space;
  } cases[] = {
      {"[::1]", Space::Loopback},          {"[::7f00:1]", Space::Loopback},    {"localhost", Space::Loopback},
      {"LOCALHOST.", Space::Loopback},     {"app.localhost", Space::Loopback}, {"192.168.0.1", Space::Private},
      {"user.qzone.qq.com", Space::Public}, {"localhost.example.com", Space::Public},
  };
  for (const auto& c : cases) EXPECT_EQ(network_address::spaceOfName(QString::fromLatin1(c.host)), c.space) << c.host;
  // An empty name is not local.
  EXPECT_FALSE(network_address::isLocalName(QString()));
}

// The spaces are ordered Public < Private < Loopback: a page reaches targets at or below its own
// rank. So Public reaches only Public, Private cannot reach Loopback, and Loopback reaches
// Private.
TEST(NetworkAddress, APageReachesItsOwnSpaceAndLessPrivateOnes) {
  const struct {
    Space page, target;
    bool reaches;
  } cases[] = {
      {Space::Public, Space::Public, true},     {Space::Public, Space::Private, false},
      {Space::Public, Space::Loopback, false},  {Space::Private, Space::Public, true},
      {Space::Private, Space::Private, true},   {Space::Private, Space::Loopback, false},
      {Space::Loopback, Space::Loopback, true}, {Space::Loopback, Space::Private, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(network_address::mayReach(c.page, c.target), c.reaches) << int(c.page) << " -> " << int(c.target);
}

// Ports outside 1..65535 (0, -1, 65536) are restricted, as are the listed service ports. The
// neighbours 6664, 6670 and 10081 stay open while 6667, 6697 and 10080 are refused, so the checks
// pin the exact bounds.
TEST(NetworkAddress, RestrictedPorts) {
  for (int port : {0, 1, 21, 22, 25, 110, 143, 587, 1720, 4190, 5060, 6000, 6667, 6697, 10080, -1, 65536})
    EXPECT_TRUE(network_address::isRestrictedPort(port)) << port;
  for (int port : {80, 443, 843, 8080, 8443, 6664, 6670, 10081, 65535})
    EXPECT_FALSE(network_address::isRestrictedPort(port)) << port;
}

// choose returns NotFound with a null address for an empty list. It returns Local with no address
// as soon as any address lies beyond the page's reach, wherever it stands in the list. Otherwise
// it returns Reach with the first address: pub rather than pub2, and lan for a Private page even
// though pub follows it.
TEST(NetworkAddress, ANameIsReachedOnlyWhenAllItsAddressesAre) {
  using Verdict = network_address::Choice::Verdict;
  using network_address::Space;
  const QHostAddress pub(QStringLiteral("8.8.8.8")), pub2(QStringLiteral("1.1.1.1")), lan(QStringLiteral("10.0.0.7")),
      loop(QStringLiteral("127.0.0.1"));
  const struct {
    Space page;
    QList<QHostAddress> addresses;
    Verdict verdict;
    QHostAddress chosen;
  } cases[] = {
      {Space::Public, {}, Verdict::NotFound, {}},
      {Space::Public, {pub, pub2}, Verdict::Reach, pub},
      {Space::Public, {pub, lan}, Verdict::Local, {}},
      {Space::Public, {lan, pub}, Verdict::Local, {}},
      {Space::Private, {lan, pub}, Verdict::Reach, lan},
      {Space::Private, {pub, loop}, Verdict::Local, {}},
      {Space::Loopback, {loop, lan}, Verdict::Reach, loop},
  };
  for (const auto& c : cases) {
    const network_address::Choice choice = network_address::choose(c.page, c.addresses);
    EXPECT_EQ(choice.verdict, c.verdict) << c.addresses.size() << " addresses, page space " << static_cast<int>(c.page);
    EXPECT_EQ(choice.address, c.chosen);
  }
}

}  // namespace
