#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

#include "web/flash/BridgeCookieJar.h"
#include "web/flash/FlashPolicy.h"
#include "web/flash/HostResolverRules.h"
#include "web/flash/HttpTransfers.h"
#include "web/flash/MemoryBudget.h"
#include "web/flash/NetworkAddress.h"
#include "web/flash/PolicyCache.h"
#include "web/flash/VerdictLog.h"

class QWebEngineCookieStore;
class QWebEngineUrlRequestJob;

// A movie's requests to other hosts, made by the program under Flash's
// rules instead of the browser's CORS check:
// - http and https only, never to a port the browser refuses, and never
//   from a page to a more private network than its own (a public page
//   neither the LAN nor this machine, a LAN page not this machine);
// - with the target host's /crossdomain.xml allowing the page's host, the
//   request goes as the movie sent it (method, body, a plain content type)
//   with the browser profile's cookies for the target, and the cookies it
//   sets are kept where the browser would keep them;
// - without, only a GET of content Flash would show from anywhere (a movie
//   or an image, known by its first bytes), without cookies.
// The page's host is the origin the browser names as the request's
// initiator, which a page cannot choose. Answers go to the page's script
// only, never as a document; they are bounded in size and time, and a page
// has a few requests under way at once, the rest waiting their turn. The
// transfers run through libcurl (HttpTransfers), each on its own, so that no
// server's answer holds up another page's; an answer cut short is a failure.
class FlashNetworkBridge : public QObject {
  Q_OBJECT
 public:
  // Made with the profile, so that it sees every cookie the profile loads or
  // sets. `rules`: the browser engine's host resolver rules, the same the
  // relay follows. `budget`: what the answers under way and those waiting
  // for their page may hold together, shared with the player's other parts.
  FlashNetworkBridge(QWebEngineCookieStore* cookies, HostResolverRules rules, std::shared_ptr<MemoryBudget> budget,
                     QObject* parent = nullptr);
  ~FlashNetworkBridge() override;

  const std::shared_ptr<MemoryBudget>& budget() const { return m_budget; }

  // Answers a request for "<scheme>://net/fetch?u=<url>&m=<method>[&t=<type>&b=<base64 body>]"
  // in the name of `share`, the page it came from (PageMarks): whose share of the places it takes.
  void handle(QWebEngineUrlRequestJob* job, const QString& share);

  // A request the browser blocked before it reached the bridge (not a
  // script's): logged as refused, like the bridge's own refusals.
  void noteBlocked(const QUrl& bridgeUrl);

  // What became of each request, in order: "<verdict> <url>", the verdict
  // one of "policy", "content", "refused:<reason>", "failed:<reason>" (VerdictLog).
  QStringList log() const { return m_log.lines(); }
  qint64 logCount() const { return m_log.count(); }
  QStringList logSince(qint64 count) const { return m_log.since(count); }

  struct Limits {
    qint64 maxBody = 64ll * 1024 * 1024;  // the largest answer; games' movies stay well below
    qint64 maxPolicy = 1024 * 1024;       // the largest policy file
    int policyMs = 10000;                 // a policy file's whole transfer
    int answerMs = 120000;                // an answer's whole transfer
    int idleMs = 30000;                   // the longest silence within either
    // Once an answer began, at least this many bytes every rateWindowMs:
    // an answer that trickles is ended, so a page cannot hold places with
    // answers that never finish. A slow link still passes it by far.
    qint64 minBytesPerWindow = 16 * 1024;
    int rateWindowMs = 10000;
    int perPage = 4;                      // requests under way for one page, all its frames together
    int total = 8;                        // requests under way in all
    // A page with nothing under way starts its first request even
    // when the others hold every shared place, up to this many more: one
    // page's requests never wait behind another's.
    int firstOfPage = 8;
    int waitingPerPage = 256;             // requests waiting for one page
    // A POST's body: Flash's posts (AMF calls, forms) were small.
    qsizetype maxBodyBytes = 1024 * 1024;
    // The bodies of every page's waiting requests together: past it a
    // request is refused at once, whatever the pages queue.
    qsizetype waitingBodyBytes = 16 * 1024 * 1024;
  };
  const Limits& limits() const { return m_limits; }
  void setLimits(const Limits& limits) { m_limits = limits; }
  // The most requests that were under way at once since the start.
  int mostUnderWay() const { return m_mostUnderWay; }

  // How a name becomes addresses: the system's resolver, or what is set
  // here (tests give the answers a hostile name server could; an empty
  // function sets the system's again). `done` gets the addresses, none when
  // the name has none.
  using Lookup = network_address::Lookup;
  void setLookup(Lookup lookup);

 private:
  // A request's place among those under way, given back when the last copy
  // of the request (in a lookup, a policy wait or a transfer) is gone.
  class Slot;
  struct Request {
    QPointer<QWebEngineUrlRequestJob> job;
    QUrl target;
    QUrl initiator;
    QString page;  // the page it came from: whose share of the limits it takes
    QByteArray method;
    QByteArray contentType;
    QByteArray body;
    int redirects = 0;
    std::shared_ptr<Slot> slot;
  };
  struct Destination {
    QString connectHost;  // the address judged, or a rule's target
    int connectPort = -1;
  };
  using PolicyReady = PolicyCache<FlashPolicy>::Ready;

  void admit();
  void release(const QString& page);
  void start(Request request);
  void resolved(Request request, const Destination& destination);
  void withPolicy(const QUrl& target, const Destination& destination, PolicyReady ready);
  void send(Request request, const Destination& destination, bool withCookies);
  void finished(Request request, HttpTransfers::Response& response, bool withCookies);
  HttpTransfers::Request transfer(const QUrl& url, const Destination& destination) const;
  void refuse(const Request& request, const QString& reason);
  void fail(const Request& request, const QString& reason);

  QWebEngineCookieStore* m_cookieStore;
  BridgeCookieJar m_cookies;  // a mirror of the profile's cookies, kept from the profile's start
  // Made at the first load: a session without cross-host movie loads never needs it.
  std::unique_ptr<HttpTransfers> m_http;
  HttpTransfers& http();
  HostResolverRules m_rules;
  Lookup m_lookup;
  std::shared_ptr<MemoryBudget> m_budget;
  Limits m_limits;
  QList<Request> m_waiting;              // in the order they came
  QHash<QString, int> m_underWayByPage;  // by page
  int m_underWay = 0;
  int m_mostUnderWay = 0;
  bool m_trimWhenIdle = false;
  PolicyCache<FlashPolicy> m_policies;
  VerdictLog m_log;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
