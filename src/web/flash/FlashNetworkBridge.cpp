#include "web/flash/FlashNetworkBridge.h"

#include <QBuffer>
#include <QHostAddress>
#include <QNetworkCookie>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEngineCookieStore>
#include <QWebEngineUrlRequestJob>

#include "platform/FreedMemory.h"
#include "web/flash/MimeType.h"
#include "web/flash/TargetAddress.h"

namespace {

using network_address::originOf;  // the one origin rule of the bridge and the relay

bool isHttp(const QUrl& url) {
  return url.isValid() && !url.host().isEmpty() &&
         (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// Content that Flash showed from any host without asking it: movies and
// images, known by their first bytes whatever type the server names.
bool isShowableContent(const QByteArray& body) {
  return body.startsWith("FWS") || body.startsWith("CWS") || body.startsWith("ZWS") || body.startsWith("\x89PNG\r\n\x1a\n") ||
         body.startsWith("\xFF\xD8\xFF") || body.startsWith("GIF87a") || body.startsWith("GIF89a");
}
int portOf(const QUrl& url) { return url.port(url.scheme() == QLatin1String("https") ? 443 : 80); }

// The type the page's script gets the answer as. The script reads bytes and
// needs no type; what could be shown as a document (HTML, XML, SVG) is
// named as plain bytes, so that not even a frame could render it.
QByteArray answerType(const QByteArray& served) {
  const QByteArray type = mime_type::essence(served);
  static const QByteArray kKept[] = {"application/x-shockwave-flash", "image/png", "image/jpeg", "image/gif",
                                     "text/plain", "application/x-amf"};
  for (const QByteArray& kept : kKept)
    if (type == kept) return type;
  return "application/octet-stream";
}

// The engine marks a document's request: it asks for an upgrade to https
// and takes HTML first, which a script's request does not.
bool isNavigation(const QMap<QByteArray, QByteArray>& headers) {
  const QByteArray destination = headers.value("Sec-Fetch-Dest");
  return headers.contains("Upgrade-Insecure-Requests") || headers.value("Accept").startsWith("text/html") ||
         (!destination.isEmpty() && destination != "empty");
}

constexpr int kMaxRedirects = 5;
// An answer past this size leaves enough freed memory to give back.
constexpr qsizetype kLargeAnswer = 1024 * 1024;

}  // namespace

class FlashNetworkBridge::Slot {
 public:
  Slot(FlashNetworkBridge* bridge, QString page) : m_bridge(bridge), m_alive(bridge->m_alive), m_page(std::move(page)) {}
  ~Slot() {
    const auto alive = m_alive.lock();
    if (!alive || !*alive) return;
    // Later, not from inside whatever let go of the request.
    QMetaObject::invokeMethod(m_bridge, [bridge = m_bridge, page = m_page] { bridge->release(page); }, Qt::QueuedConnection);
  }
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;

 private:
  FlashNetworkBridge* m_bridge;
  std::weak_ptr<bool> m_alive;
  QString m_page;
};

FlashNetworkBridge::FlashNetworkBridge(QWebEngineCookieStore* cookies, HostResolverRules rules,
                                       std::shared_ptr<MemoryBudget> budget, QObject* parent)
    : QObject(parent), m_cookieStore(cookies), m_rules(std::move(rules)), m_budget(std::move(budget)) {
  setLookup({});
  connect(m_cookieStore, &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie& c) { m_cookies.mirror(c); });
  connect(m_cookieStore, &QWebEngineCookieStore::cookieRemoved, this, [this](const QNetworkCookie& c) { m_cookies.forget(c); });
}

FlashNetworkBridge::~FlashNetworkBridge() { *m_alive = false; }

void FlashNetworkBridge::setLookup(Lookup lookup) {
  m_lookup = lookup ? std::move(lookup) : network_address::systemLookup(this);
}

HttpTransfers& FlashNetworkBridge::http() {
  if (!m_http) m_http = std::make_unique<HttpTransfers>();
  return *m_http;
}

void FlashNetworkBridge::handle(QWebEngineUrlRequestJob* job, const QString& share) {
  const QUrlQuery query(job->requestUrl());
  Request request;
  request.job = job;
  request.target = QUrl(query.queryItemValue(QStringLiteral("u"), QUrl::FullyDecoded), QUrl::StrictMode);
  request.initiator = job->initiator();
  request.page = share;
  request.method = query.queryItemValue(QStringLiteral("m"), QUrl::FullyDecoded).toLatin1().toUpper();
  if (request.method.isEmpty()) request.method = "GET";
  // Only the page's script may ask: a frame, an object or a navigation
  // would show the answer as a document of our scheme's origin, which
  // every page shares. (The pages refuse such navigations already; a
  // navigation's request says what it is besides.)
  if (isNavigation(job->requestHeaders())) return refuse(request, QStringLiteral("not a script's request"));
  // The engine counts an EventSource as a script's request: Flash had no such
  // thing, and its endless answer would only hold a place.
  if (mime_type::essence(job->requestHeaders().value("Accept")) == "text/event-stream")
    return refuse(request, QStringLiteral("an event stream"));
  // Flash sent GET and POST; a movie has no use for more.
  if (request.method != "GET" && request.method != "POST" && request.method != "HEAD")
    return refuse(request, QStringLiteral("method"));
  if (request.method == "POST") {
    // The type goes into a header of ours: a plain MIME type or nothing.
    request.contentType = query.queryItemValue(QStringLiteral("t"), QUrl::FullyDecoded).toUtf8();
    if (!request.contentType.isEmpty() && !mime_type::isPlain(request.contentType))
      return refuse(request, QStringLiteral("content type"));
    const QString encoded = query.queryItemValue(QStringLiteral("b"), QUrl::FullyDecoded);
    // Judged by its encoded size first, so a body too large is never decoded.
    if (encoded.size() / 4 * 3 > m_limits.maxBodyBytes + 2) return refuse(request, QStringLiteral("body too large"));
    request.body = QByteArray::fromBase64(encoded.toLatin1());
    if (request.body.size() > m_limits.maxBodyBytes) return refuse(request, QStringLiteral("body too large"));
  }
  if (m_waiting.size() >= m_limits.waitingPerPage &&
      std::count_if(m_waiting.cbegin(), m_waiting.cend(), [&](const Request& r) { return r.page == request.page; }) >=
          m_limits.waitingPerPage)
    return refuse(request, QStringLiteral("too many requests"));
  qsizetype waitingBodies = request.body.size();
  for (const Request& waiting : std::as_const(m_waiting)) waitingBodies += waiting.body.size();
  if (waitingBodies > m_limits.waitingBodyBytes) return refuse(request, QStringLiteral("memory budget"));
  m_waiting << request;
  admit();
}

void FlashNetworkBridge::admit() {
  for (auto it = m_waiting.begin(); it != m_waiting.end();) {
    if (!it->job) {
      it = m_waiting.erase(it);
      continue;
    }
    const int ofPage = m_underWayByPage.value(it->page);
    const bool shared = m_underWay < m_limits.total;
    const bool first = ofPage == 0 && m_underWay < m_limits.total + m_limits.firstOfPage;
    if (ofPage >= m_limits.perPage || (!shared && !first)) {
      ++it;
      continue;
    }
    ++m_underWayByPage[it->page];
    m_mostUnderWay = std::max(m_mostUnderWay, ++m_underWay);
    Request request = *it;
    it = m_waiting.erase(it);
    request.slot = std::make_shared<Slot>(this, request.page);
    start(request);
  }
}

void FlashNetworkBridge::release(const QString& page) {
  --m_underWay;
  if (--m_underWayByPage[page] <= 0) m_underWayByPage.remove(page);
  admit();
  // Large answers leave freed blocks that the C library keeps resident;
  // once none is under way, they go back to the system.
  if (m_underWay == 0 && m_trimWhenIdle) {
    m_trimWhenIdle = false;
    freed_memory::release();
  }
}

void FlashNetworkBridge::start(Request request) {
  if (!request.job) return;
  if (!isHttp(request.target)) return refuse(request, QStringLiteral("scheme"));
  if (!isHttp(request.initiator)) return refuse(request, QStringLiteral("no page"));
  const QString host = request.target.host();
  const int port = portOf(request.target);
  // The browser's own rule: other protocols' ports are never spoken to.
  if (network_address::isRestrictedPort(port)) return refuse(request, QStringLiteral("port"));
  TargetAddress::judge(m_rules, m_lookup, request.initiator.host(), host, {port},
                       [this, alive = std::weak_ptr<bool>(m_alive), request, port](const TargetAddress& target) {
                         if (alive.expired() || !request.job) return;
                         if (target.verdict() == TargetAddress::Verdict::LocalNetwork) return refuse(request, target.reason());
                         const auto at = target.endpoint(port);
                         if (!at) return fail(request, target.reason());
                         // The address just judged is the one connected to, for http and https alike.
                         resolved(request, Destination{at->host, at->port});
                       });
}

void FlashNetworkBridge::resolved(Request request, const Destination& destination) {
  const bool sameOrigin = originOf(request.target) == originOf(request.initiator);
  if (sameOrigin) return send(request, destination, true);
  withPolicy(request.target, destination, [this, request, destination](const FlashPolicy& policy) {
    if (!request.job) return;
    const bool pageSecure = request.initiator.scheme() == QLatin1String("https");
    const bool targetSecure = request.target.scheme() == QLatin1String("https");
    if (policy.allows(request.initiator.host(), pageSecure, targetSecure)) return send(request, destination, true);
    if (request.method == "GET") return send(request, destination, false);
    refuse(request, QStringLiteral("no policy"));
  });
}

HttpTransfers::Request FlashNetworkBridge::transfer(const QUrl& url, const Destination& destination) const {
  HttpTransfers::Request r;
  r.url = url;
  r.connectHost = destination.connectHost;
  r.connectPort = destination.connectPort;
  r.idleMs = m_limits.idleMs;
  r.minBytesPerWindow = m_limits.minBytesPerWindow;
  r.rateWindowMs = m_limits.rateWindowMs;
  return r;
}

void FlashNetworkBridge::withPolicy(const QUrl& target, const Destination& destination, PolicyReady ready) {
  // Kept for the address it came from: the same name at another address is asked again.
  const QString origin = originOf(target);
  const QString key =
      PolicyCache<FlashPolicy>::keyOf(origin, destination.connectHost + QLatin1Char(':') + QString::number(destination.connectPort));
  if (!m_policies.want(key, std::move(ready))) return;

  QUrl policyUrl = target.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
  policyUrl.setPath(QStringLiteral("/crossdomain.xml"));
  HttpTransfers::Request r = transfer(policyUrl, destination);
  r.maxBody = m_limits.maxPolicy;
  r.totalMs = m_limits.policyMs;
  http().start(r, [this, alive = std::weak_ptr<bool>(m_alive), key, origin](HttpTransfers::Response& response) {
    if (alive.expired()) return;
    // A policy must come from the file itself: no redirect, no error page,
    // nothing cut short.
    FlashPolicy policy;
    if (response.outcome == HttpTransfers::Response::Outcome::Complete && response.status == 200)
      policy = FlashPolicy::fromResponse(response.body, response.header("content-type"),
                                         response.header("x-permitted-cross-domain-policies"));
    else if (response.outcome != HttpTransfers::Response::Outcome::Complete)
      m_log.add(QStringLiteral("failed"), QStringLiteral("policy ") + response.error, origin);
    m_policies.arrived(key, policy);
  });
}

void FlashNetworkBridge::send(Request request, const Destination& destination, bool withCookies) {
  if (!request.job) return;
  HttpTransfers::Request r = transfer(request.target, destination);
  r.method = request.method;
  r.maxBody = m_limits.maxBody;
  r.totalMs = m_limits.answerMs;
  r.budget = m_budget;
  // As Flash's requests went from the page's browser: its cookies for the
  // target, and the page's origin as the referrer.
  r.headers << "Referer: " + originOf(request.initiator).toUtf8() + '/';
  if (withCookies) {
    QByteArray header;
    for (const QNetworkCookie& c : m_cookies.cookiesForUrl(request.target)) {
      if (!header.isEmpty()) header += "; ";
      header += c.toRawForm(QNetworkCookie::NameAndValueOnly);
    }
    if (!header.isEmpty()) r.headers << "Cookie: " + header;
  }
  if (request.method == "POST") {
    // Checked when the request came: a plain MIME type, no line break in it.
    if (!request.contentType.isEmpty()) r.headers << "Content-Type: " + request.contentType;
    r.body = request.body;
  }
  if (!withCookies) r.keep = isShowableContent;
  const quint64 id = http().start(r, [this, alive = std::weak_ptr<bool>(m_alive), request, withCookies](
                                         HttpTransfers::Response& response) {
    if (!alive.expired()) finished(request, response, withCookies);
  });
  // The page went: so does its request, and its connection.
  connect(request.job, &QObject::destroyed, this, [this, id] { http().cancel(id); });
}

void FlashNetworkBridge::finished(Request request, HttpTransfers::Response& response, bool withCookies) {
  using Outcome = HttpTransfers::Response::Outcome;
  // Also after an answer cut off at its limit: what it held is freed now.
  if (response.received > kLargeAnswer) m_trimWhenIdle = true;
  if (!request.job) return;
  switch (response.outcome) {
    case Outcome::TimeLimit:
    case Outcome::Failed:
      return fail(request, response.error);
    case Outcome::TooLarge:
    case Outcome::Refused:
      return refuse(request, response.error);
    case Outcome::Complete:
      break;
  }
  const int status = response.status;
  if (withCookies) {
    // What the server sets is kept where the browser would keep it.
    for (const QByteArray& line : response.headerValues("set-cookie")) {
      for (const QNetworkCookie& c : QNetworkCookie::parseCookies(line))
        if (m_cookies.setCookiesFromUrl({c}, request.target)) m_cookieStore->setCookie(c, request.target);
    }
  }
  const QByteArray location = response.header("location");
  if (status >= 300 && status < 400 && !location.isEmpty()) {
    if (++request.redirects > kMaxRedirects) return fail(request, QStringLiteral("too many redirects"));
    request.target = request.target.resolved(QUrl::fromEncoded(location, QUrl::StrictMode));
    if (status != 307 && status != 308) {
      request.method = "GET";
      request.body.clear();
      request.contentType.clear();
    }
    return start(request);  // every rule again, for the new address
  }
  if (status < 200 || status > 299) return fail(request, QStringLiteral("HTTP %1").arg(status));
  // Taken, not copied: an answer may be tens of megabytes.
  QByteArray body = std::move(response.body);
  if (!withCookies && !isShowableContent(body)) return refuse(request, QStringLiteral("no policy"));
  // Held until the page has read it (the buffer goes with the request).
  const qint64 size = body.size();
  if (!m_budget->take(size)) return refuse(request, QStringLiteral("memory budget"));
  m_log.add(withCookies ? QStringLiteral("policy") : QStringLiteral("content"), {}, request.target.toString());
  auto* buffer = new QBuffer(request.job);
  connect(buffer, &QObject::destroyed, [budget = m_budget, size] { budget->give(size); });
  buffer->setData(std::move(body));
  buffer->open(QIODevice::ReadOnly);
  request.job->reply(answerType(response.header("content-type")), buffer);
}

void FlashNetworkBridge::noteBlocked(const QUrl& bridgeUrl) {
  m_log.add(QStringLiteral("refused"), QStringLiteral("not fetched by a script"),
            QUrlQuery(bridgeUrl).queryItemValue(QStringLiteral("u"), QUrl::FullyDecoded));
}

void FlashNetworkBridge::refuse(const Request& request, const QString& reason) {
  m_log.add(QStringLiteral("refused"), reason, request.target.toString());
  if (request.job) request.job->fail(QWebEngineUrlRequestJob::RequestDenied);
}

void FlashNetworkBridge::fail(const Request& request, const QString& reason) {
  m_log.add(QStringLiteral("failed"), reason, request.target.toString());
  if (request.job) request.job->fail(QWebEngineUrlRequestJob::RequestFailed);
}
