#pragma once

#include <QString>

class QHostAddress;

// Which addresses belong to the user's own machine or network, so that an
// outside page cannot make the program reach them for it.
namespace network_address {

// Loopback, private, link-local, unique-local, shared (carrier NAT),
// unspecified, multicast and broadcast addresses, IPv4 in IPv6 included.
bool isLocal(const QHostAddress& address);

// A host name that means this machine ("localhost", "*.localhost") or a
// literal local address.
bool isLocalName(const QString& host);

}  // namespace network_address
