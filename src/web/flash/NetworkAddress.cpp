/*
 * Sorts hosts and addresses into the Space classes by fixed prefixes, judging IPv6 forms that
 * embed an IPv4 address by that IPv4 address. spaceOfName judges a URL host before resolution, and
 * choose turns the resolved address list into one Choice, both measured against the page by
 * mayReach. isRestrictedPort is a separate check on the port alone.
 */
#include "web/flash/NetworkAddress.h"

#include <QHostAddress>
#include <QHostInfo>
#include <algorithm>
#include <array>
#include <optional>

namespace network_address {

QString originOf(const QUrl& url) {
  if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) return {};
  if (url.host().isEmpty()) return {};
  return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString().toLower();
}

namespace {

Space spaceOfV4(quint32 v4) {
  const auto in = [v4](quint32 net, int bits) { return (v4 >> (32 - bits)) == (net >> (32 - bits)); };
  // This machine, and what is no unicast address: "this network", loopback,
  // multicast, reserved and broadcast.
  if (in(0x00000000, 8) || in(0x7F000000, 8) || in(0xE0000000, 4) || in(0xF0000000, 4)) return Space::Loopback;
  // Private, carrier NAT, link-local, IETF protocol assignments, benchmarking.
  if (in(0x0A000000, 8) || in(0x64400000, 10) || in(0xA9FE0000, 16) || in(0xAC100000, 12) || in(0xC0000000, 24) ||
      in(0xC0A80000, 16) || in(0xC6120000, 15))
    return Space::Private;
  // Any address outside the listed ranges counts as public.
  return Space::Public;
}

quint32 v4At(const Q_IPV6ADDR& a, int at) {
  // Reads four bytes starting at `at` as one big-endian value.
  return (quint32(a[at]) << 24) | (quint32(a[at + 1]) << 16) | (quint32(a[at + 2]) << 8) | quint32(a[at + 3]);
}

bool zeroes(const Q_IPV6ADDR& a, int from, int to) {
  for (int i = from; i < to; ++i)
    if (a[i] != 0) return false;
  return true;
}

// The IPv4 address an IPv6 address stands for, where it has one.
std::optional<quint32> embeddedV4(const Q_IPV6ADDR& a) {
  // ::ffff:a.b.c.d (mapped) and ::ffff:0:a.b.c.d (translated)
  if (zeroes(a, 0, 10) && a[10] == 0xFF && a[11] == 0xFF) return v4At(a, 12);
  if (zeroes(a, 0, 8) && a[8] == 0xFF && a[9] == 0xFF && a[10] == 0 && a[11] == 0) return v4At(a, 12);
  // ::a.b.c.d (compatible; :: and ::1 are IPv6's own)
  if (zeroes(a, 0, 12) && !(zeroes(a, 12, 15) && a[15] <= 1)) return v4At(a, 12);
  // 64:ff9b::/96, the well-known NAT64 prefix
  if (a[0] == 0x00 && a[1] == 0x64 && a[2] == 0xFF && a[3] == 0x9B && zeroes(a, 4, 12)) return v4At(a, 12);
  // 2002::/16, 6to4
  if (a[0] == 0x20 && a[1] == 0x02) return v4At(a, 2);
  // 2001::/32, Teredo: the client's address, inverted
  if (a[0] == 0x20 && a[1] == 0x01 && a[2] == 0 && a[3] == 0) return ~v4At(a, 12);
  // An IPv6 address with no IPv4 address inside is judged by its own prefix in spaceOf.
  return std::nullopt;
}

}  // namespace

Space spaceOf(const QHostAddress& address) {
  if (address.isNull()) return Space::Loopback;  // not an address: never reached from outside
  bool isV4 = false;
  const quint32 v4 = address.toIPv4Address(&isV4);
  // isV4 is set only for IPv4 addresses, so every IPv6 address goes on to the checks below.
  if (isV4) return spaceOfV4(v4);
  const Q_IPV6ADDR v6 = address.toIPv6Address();
  if (zeroes(v6, 0, 15) && v6[15] <= 1) return Space::Loopback;  // :: and ::1
  if (const auto v4 = embeddedV4(v6)) return spaceOfV4(*v4);
  if (v6[0] == 0xFF) return Space::Loopback;                                // multicast
  if (v6[0] == 0x00 && v6[1] == 0x64 && v6[2] == 0xFF && v6[3] == 0x9B) return Space::Private;  // 64:ff9b:1::/48, local NAT64
  if ((v6[0] & 0xFE) == 0xFC) return Space::Private;                        // fc00::/7 unique local
  if (v6[0] == 0xFE && (v6[1] & 0xC0) == 0x80) return Space::Private;       // fe80::/10 link-local
  if (v6[0] == 0xFE && (v6[1] & 0xC0) == 0xC0) return Space::Private;       // fec0::/10 old site-local
  return Space::Public;
}

Space spaceOfName(const QString& host) {
  QString h = host.toLower();
  // The trailing dot is dropped first, so "localhost." matches too.
  if (h.endsWith(QLatin1Char('.'))) h.chop(1);
  if (h == QLatin1String("localhost") || h.endsWith(QLatin1String(".localhost"))) return Space::Loopback;
  // URL hosts carry IPv6 literals in brackets, which QHostAddress would not parse.
  if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']'))) h = h.mid(1, h.size() - 2);
  const QHostAddress literal(h);
  // A name that is no literal address is public here; its resolved addresses are judged later by
  // choose.
  return literal.isNull() ? Space::Public : spaceOf(literal);
}

bool isLocal(const QHostAddress& address) { return spaceOf(address) != Space::Public; }

bool isLocalName(const QString& host) { return !host.isEmpty() && spaceOfName(host) != Space::Public; }

bool isRestrictedPort(int port) {
  static constexpr std::array<int, 83> kBad = {
      0,    1,    7,    9,    11,   13,   15,   17,   19,   20,   21,   22,   23,   25,   37,   42,   43,
      53,   69,   77,   79,   87,   95,   101,  102,  103,  104,  109,  110,  111,  113,  115,  117,  119,
      123,  135,  137,  139,  143,  161,  179,  389,  427,  465,  512,  513,  514,  515,  526,  530,  531,
      532,  540,  548,  554,  556,  563,  587,  601,  636,  989,  990,  993,  995,  1719, 1720, 1723, 2049,
      3659, 4045, 4190, 5060, 5061, 6000, 6566, 6665, 6666, 6667, 6668, 6669, 6679, 6697, 10080};
  // Out-of-range numbers are refused too, and binary_search needs kBad to stay sorted in ascending
  // order.
  if (port < 0 || port > 65535) return true;
  return std::binary_search(kBad.begin(), kBad.end(), port);
}

}  // namespace network_address

namespace network_address {

Lookup systemLookup(QObject* context) {
  return [context](const QString& host, std::function<void(const QList<QHostAddress>&)> done) {
    QHostInfo::lookupHost(host, context, [done = std::move(done)](const QHostInfo& info) {
      // A failed lookup delivers an empty list, which choose turns into NotFound.
      done(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>());
    });
  };
}

Choice choose(Space page, const QList<QHostAddress>& addresses) {
  if (addresses.isEmpty()) return {};
  for (const QHostAddress& a : addresses)
    if (!mayReach(page, spaceOf(a))) return {Choice::Verdict::Local, {}};
  // Returning the exact address judged means the connection goes there and not wherever a second
  // lookup points.
  return {Choice::Verdict::Reach, addresses.first()};
}

}  // namespace network_address
