// An outside page cannot make the program reach this machine or its network.
#include <gtest/gtest.h>

#include <QHostAddress>

#include "platform/NetworkAddress.h"

namespace {

TEST(NetworkAddress, LocalAddressesAndNames) {
  const struct {
    const char* host;
    bool local;
  } cases[] = {
      {"127.0.0.1", true},       {"127.255.0.9", true},   {"10.0.0.8", true},        {"172.16.0.1", true},
      {"172.31.255.255", true},  {"172.32.0.1", false},   {"192.168.1.1", true},     {"169.254.169.254", true},
      {"100.64.0.1", true},      {"100.128.0.1", false},  {"0.0.0.0", true},         {"224.0.0.1", true},
      {"255.255.255.255", true}, {"8.8.8.8", false},      {"203.0.113.9", false},    {"::1", true},
      {"::", true},              {"fe80::1", true},       {"fd12:3456::1", true},    {"ff02::1", true},
      {"::ffff:127.0.0.1", true}, {"::ffff:10.1.1.1", true}, {"::ffff:8.8.8.8", false}, {"2001:db8::1", false},
      {"[::1]", true},           {"localhost", true},     {"LOCALHOST.", true},      {"app.localhost", true},
      {"user.qzone.qq.com", false}, {"localhost.example.com", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(network_address::isLocalName(QString::fromLatin1(c.host)), c.local) << c.host;
}

}  // namespace
