#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

class QObject;

// Which addresses belong to the user's own machine or network, so that an
// outside page cannot make the program reach them for it; and which ports a
// browser never connects to.
namespace network_address {

// A page's or a target's origin as the bridge and the relay both name it:
// "scheme://host[:port]" in lower case; empty for anything but http(s).
QString originOf(const QUrl& url);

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

// How a name becomes addresses: `done` gets them, none when the name has
// none. The system's resolver, or in tests the answers a hostile name server could give.
using Lookup = std::function<void(const QString& host, std::function<void(const QList<QHostAddress>&)> done)>;
// The system's resolver; answers arrive on `context`'s thread, never after it is gone.
Lookup systemLookup(QObject* context);

// What a page in `page` may connect to of a name's addresses: the first, and
// only when none of them is beyond its reach (which one a connection of the
// system's would take is not ours to know). The address chosen is the one to
// connect to, so a name that answers otherwise a moment later gains nothing.
struct Choice {
  enum class Verdict { Reach, NotFound, Local };
  Verdict verdict = Verdict::NotFound;
  QHostAddress address;  // null unless Reach
};
Choice choose(Space page, const QList<QHostAddress>& addresses);

// The ports the browser refuses to connect to (the fetch standard's "bad
// ports": other protocols' services a request could be smuggled into).
bool isRestrictedPort(int port);

}  // namespace network_address
