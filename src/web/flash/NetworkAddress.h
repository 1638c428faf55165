#pragma once

#include <QString>

class QHostAddress;

// Which addresses belong to the user's own machine or network, so that an
// outside page cannot make the program reach them for it; and which ports a
// browser never connects to.
namespace network_address {

// How private an address is, in the browser's order for private networks:
// a page may reach its own space and any less private one, never a more
// private one (a public page neither the LAN nor this machine, a LAN page
// not this machine).
enum class Space { Public = 0, Private = 1, Loopback = 2 };

// The space of an address. An IPv6 address that carries an IPv4 address
// (mapped, compatible, translated, NAT64, 6to4, Teredo) is judged by the
// IPv4 address, as that is what it reaches. What is no unicast address at
// all (unspecified, multicast, broadcast, reserved, null) counts as this
// machine, so that only a page of this machine gets that far.
Space spaceOf(const QHostAddress& address);

// The space of a URL's host: "localhost" and "*.localhost" are this
// machine, a literal address its space, any other name public (its
// addresses are judged when they are known).
Space spaceOfName(const QString& host);

// Whether a page in `page` may reach `target`.
inline bool mayReach(Space page, Space target) { return static_cast<int>(target) <= static_cast<int>(page); }

// Anything but a public address.
bool isLocal(const QHostAddress& address);
bool isLocalName(const QString& host);

// The ports the browser refuses to connect to (the fetch standard's "bad
// ports": other protocols' services a request could be smuggled into).
bool isRestrictedPort(int port);

}  // namespace network_address
