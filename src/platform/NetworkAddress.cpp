#include "platform/NetworkAddress.h"

#include <QHostAddress>

namespace network_address {

bool isLocal(const QHostAddress& address) {
  if (address.isNull()) return true;  // not an address: never reached
  bool isV4 = false;
  const quint32 v4 = address.toIPv4Address(&isV4);  // also takes ::ffff:a.b.c.d
  if (isV4) {
    const auto in = [v4](quint32 net, int bits) { return (v4 >> (32 - bits)) == (net >> (32 - bits)); };
    return in(0x00000000, 8) || in(0x0A000000, 8) || in(0x64400000, 10) || in(0x7F000000, 8) || in(0xA9FE0000, 16) ||
           in(0xAC100000, 12) || in(0xC0000000, 24) || in(0xC0A80000, 16) || in(0xC6120000, 15) || in(0xE0000000, 4) ||
           in(0xF0000000, 4);
  }
  const Q_IPV6ADDR v6 = address.toIPv6Address();
  bool allZeroButLast = true;
  for (int i = 0; i < 15; ++i) allZeroButLast = allZeroButLast && v6[i] == 0;
  if (allZeroButLast && (v6[15] == 0 || v6[15] == 1)) return true;  // :: and ::1
  if ((v6[0] & 0xFE) == 0xFC) return true;                         // fc00::/7 unique local
  if (v6[0] == 0xFE && (v6[1] & 0xC0) == 0x80) return true;        // fe80::/10 link-local
  if (v6[0] == 0xFE && (v6[1] & 0xC0) == 0xC0) return true;        // fec0::/10 old site-local
  if (v6[0] == 0xFF) return true;                                  // multicast
  return false;
}

bool isLocalName(const QString& host) {
  QString h = host.toLower();
  if (h.endsWith(QLatin1Char('.'))) h.chop(1);
  if (h == QLatin1String("localhost") || h.endsWith(QLatin1String(".localhost"))) return true;
  if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']'))) h = h.mid(1, h.size() - 2);
  const QHostAddress literal(h);
  return !literal.isNull() && isLocal(literal);
}

}  // namespace network_address
