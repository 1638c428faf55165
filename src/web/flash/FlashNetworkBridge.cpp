#include "web/flash/FlashNetworkBridge.h"

#include <QBuffer>
#include <QHostAddress>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEngineCookieStore>
#include <QWebEngineUrlRequestJob>

#include "platform/FreedMemory.h"
#include "web/flash/MimeType.h"

namespace {

QString originOf(const QUrl& url) { return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString(); }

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
// Enough bytes to tell.
constexpr qsizetype kMagicLength = 8;

QByteArray hostHeaderOf(const QUrl& url) {
  const int port = url.port();
  const bool defaultPort = port < 0 || (url.scheme() == QLatin1String("http") && port == 80) ||
                           (url.scheme() == QLatin1String("https") && port == 443);
  QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
  if (host.contains(':')) host = '[' + host + ']';
  return defaultPort ? host : host + ':' + QByteArray::number(port);
}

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

FlashNetworkBridge::FlashNetworkBridge(QWebEngineCookieStore* cookies, QObject* parent)
    : QObject(parent), m_cookieStore(cookies), m_rules(HostResolverRules::fromEnvironment()) {
  setLookup({});
  connect(m_cookieStore, &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie& c) { m_cookies.mirror(c); });
  connect(m_cookieStore, &QWebEngineCookieStore::cookieRemoved, this, [this](const QNetworkCookie& c) { m_cookies.forget(c); });
}

FlashNetworkBridge::~FlashNetworkBridge() { *m_alive = false; }

void FlashNetworkBridge::setLookup(Lookup lookup) {
  m_lookup = lookup ? std::move(lookup) : network_address::systemLookup(this);
}

QNetworkAccessManager& FlashNetworkBridge::network() {
  if (!m_network) {
    m_network = std::make_unique<QNetworkAccessManager>();
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  }
  return *m_network;
}

void FlashNetworkBridge::handle(QWebEngineUrlRequestJob* job) {
  const QUrlQuery query(job->requestUrl());
  Request request;
  request.job = job;
  request.target = QUrl(query.queryItemValue(QStringLiteral("u"), QUrl::FullyDecoded), QUrl::StrictMode);
  request.initiator = job->initiator();
  request.page = originOf(request.initiator);
  request.method = query.queryItemValue(QStringLiteral("m"), QUrl::FullyDecoded).toLatin1().toUpper();
  if (request.method.isEmpty()) request.method = "GET";
  // Only the page's script may ask: a frame, an object or a navigation
  // would show the answer as a document of our scheme's origin, which
  // every page shares. (The pages refuse such navigations already; a
  // navigation's request says what it is besides.)
  if (isNavigation(job->requestHeaders())) return refuse(request, QStringLiteral("not a script's request"));
  // Flash sent GET and POST; a movie has no use for more.
  if (request.method != "GET" && request.method != "POST" && request.method != "HEAD")
    return refuse(request, QStringLiteral("method"));
  if (request.method == "POST") {
    // The type goes into a header of ours: a plain MIME type or nothing.
    request.contentType = query.queryItemValue(QStringLiteral("t"), QUrl::FullyDecoded).toUtf8();
    if (!request.contentType.isEmpty() && !mime_type::isPlain(request.contentType))
      return refuse(request, QStringLiteral("content type"));
    request.body = QByteArray::fromBase64(query.queryItemValue(QStringLiteral("b"), QUrl::FullyDecoded).toLatin1());
  }
  if (m_waiting.size() >= m_limits.waitingPerPage &&
      std::count_if(m_waiting.cbegin(), m_waiting.cend(), [&](const Request& r) { return r.page == request.page; }) >=
          m_limits.waitingPerPage)
    return refuse(request, QStringLiteral("too many requests"));
  m_waiting << request;
  admit();
}

void FlashNetworkBridge::admit() {
  for (auto it = m_waiting.begin(); it != m_waiting.end() && m_underWay < m_limits.total;) {
    if (!it->job) {
      it = m_waiting.erase(it);
      continue;
    }
    int& ofPage = m_underWayByPage[it->page];
    if (ofPage >= m_limits.perPage) {
      ++it;
      continue;
    }
    ++ofPage;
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
  const int port = request.target.port(request.target.scheme() == QLatin1String("https") ? 443 : 80);
  // The browser's own rule: other protocols' ports are never spoken to.
  if (network_address::isRestrictedPort(port)) return refuse(request, QStringLiteral("port"));
  const network_address::Space pageSpace = network_address::spaceOfName(request.initiator.host());
  if (!network_address::mayReach(pageSpace, network_address::spaceOfName(host)))
    return refuse(request, QStringLiteral("local network"));

  if (const auto mapped = m_rules.map(host, port)) {
    // The user's own rule for the browser: the same for the program.
    if (mapped->notFound) return fail(request, QStringLiteral("name not found"));
    Destination d;
    d.connectTo = request.target;
    d.connectTo.setHost(mapped->host);
    d.connectTo.setPort(mapped->port >= 0 ? mapped->port : port);
    d.hostHeader = hostHeaderOf(request.target);
    return resolved(request, d);
  }
  if (!QHostAddress(host).isNull()) return resolved(request, Destination{request.target, {}});

  m_lookup(host, [this, alive = std::weak_ptr<bool>(m_alive), request, pageSpace](const QList<QHostAddress>& addresses) {
    if (alive.expired() || !request.job) return;
    const network_address::Choice choice = network_address::choose(pageSpace, addresses);
    if (choice.verdict == network_address::Choice::Verdict::NotFound) return fail(request, QStringLiteral("name not found"));
    if (choice.verdict == network_address::Choice::Verdict::Local) return refuse(request, QStringLiteral("local network"));
    Destination d{request.target, {}};
    if (request.target.scheme() == QLatin1String("http")) {
      // The address just checked is the one connected to.
      d.connectTo.setHost(choice.address.toString());
      d.hostHeader = hostHeaderOf(request.target);
    }
    resolved(request, d);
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

QNetworkRequest FlashNetworkBridge::networkRequest(const QUrl& original, const Destination& destination) const {
  QNetworkRequest r(destination.connectTo);
  if (!destination.hostHeader.isEmpty()) r.setRawHeader("Host", destination.hostHeader);
  if (destination.connectTo.host() != original.host()) r.setPeerVerifyName(original.host());
  r.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  r.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  r.setTransferTimeout(m_limits.idleMs);
  return r;
}

std::shared_ptr<FlashNetworkBridge::Transfer> FlashNetworkBridge::watch(QNetworkReply* reply, qint64 cap, int totalMs,
                                                                        std::function<bool(const QByteArray&)> keep) {
  auto transfer = std::make_shared<Transfer>();
  const auto cut = [this, reply, transfer](const QString& why) {
    if (transfer->body.size() > kLargeAnswer) m_trimWhenIdle = true;
    if (transfer->cut.isEmpty()) transfer->cut = why;
    transfer->body.clear();
    reply->abort();
  };
  // The whole transfer has a time limit, not only each silence in it.
  QTimer::singleShot(totalMs, reply, [cut] { cut(QStringLiteral("time limit")); });
  const auto successful = [reply] {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status <= 299;
  };
  connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cap, cut, successful] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (successful() && length.isValid() && length.toLongLong() > cap) cut(QStringLiteral("too large"));
  });
  connect(reply, &QNetworkReply::readyRead, reply, [reply, transfer, cap, cut, successful, keep] {
    const QByteArray piece = reply->readAll();
    if (!successful() || !transfer->cut.isEmpty()) return;  // a redirect's or an error's body is not kept
    transfer->body += piece;
    if (transfer->body.size() > cap) return cut(QStringLiteral("too large"));
    if (keep && transfer->body.size() >= kMagicLength && !keep(transfer->body)) cut(QStringLiteral("no policy"));
  });
  return transfer;
}

void FlashNetworkBridge::withPolicy(const QUrl& target, const Destination& destination, PolicyReady ready) {
  const QString origin = originOf(target);
  if (const auto it = m_policies.constFind(origin); it != m_policies.constEnd()) return ready(*it);
  auto& waiters = m_policyWaiters[origin];
  waiters << std::move(ready);
  if (waiters.size() > 1) return;  // already on its way

  QUrl policyUrl = target.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
  policyUrl.setPath(QStringLiteral("/crossdomain.xml"));
  Destination d = destination;
  d.connectTo.setPath(QStringLiteral("/crossdomain.xml"));
  d.connectTo.setQuery(QString());
  QNetworkReply* reply = network().get(networkRequest(policyUrl, d));
  const auto transfer = watch(reply, m_limits.maxPolicy, m_limits.policyMs, nullptr);
  connect(reply, &QNetworkReply::finished, this, [this, reply, origin, transfer] {
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A policy must come from the file itself: no redirect, no error page,
    // nothing cut short.
    FlashPolicy policy;
    if (reply->error() == QNetworkReply::NoError && status == 200 && transfer->cut.isEmpty()) {
      transfer->body += reply->readAll();
      if (transfer->body.size() <= m_limits.maxPolicy)
        policy = FlashPolicy::fromResponse(transfer->body, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
                                           reply->rawHeader("X-Permitted-Cross-Domain-Policies"));
    }
    if (!transfer->cut.isEmpty()) m_log << QStringLiteral("failed:policy %1 %2").arg(transfer->cut, origin);
    m_policies.insert(origin, policy);
    const QList<PolicyReady> waiting = m_policyWaiters.take(origin);
    for (const PolicyReady& f : waiting) f(policy);
  });
}

void FlashNetworkBridge::send(Request request, const Destination& destination, bool withCookies) {
  if (!request.job) return;
  QNetworkRequest r = networkRequest(request.target, destination);
  // As Flash's requests went from the page's browser: its cookies for the
  // target, and the page's origin as the referrer.
  r.setRawHeader("Referer", originOf(request.initiator).toUtf8() + '/');
  if (withCookies) {
    QByteArray header;
    for (const QNetworkCookie& c : m_cookies.cookiesForUrl(request.target)) {
      if (!header.isEmpty()) header += "; ";
      header += c.toRawForm(QNetworkCookie::NameAndValueOnly);
    }
    if (!header.isEmpty()) r.setRawHeader("Cookie", header);
  }
  if (request.method == "POST" && !request.contentType.isEmpty())
    r.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
  QNetworkReply* reply = request.method == "POST"   ? network().post(r, request.body)
                         : request.method == "HEAD" ? network().head(r)
                                                    : network().get(r);
  // The page went: so does its request.
  connect(request.job, &QObject::destroyed, reply, &QNetworkReply::abort);
  const auto transfer = watch(reply, m_limits.maxBody, m_limits.answerMs,
                              withCookies ? std::function<bool(const QByteArray&)>() : isShowableContent);
  connect(reply, &QNetworkReply::finished, this,
          [this, request, reply, withCookies, transfer] { finished(request, reply, *transfer, withCookies); });
}

void FlashNetworkBridge::finished(Request request, QNetworkReply* reply, Transfer& transfer, bool withCookies) {
  reply->deleteLater();
  if (!request.job) return;
  if (transfer.cut == QLatin1String("time limit")) return fail(request, transfer.cut);
  if (!transfer.cut.isEmpty()) return refuse(request, transfer.cut);
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (withCookies) {
    // What the server sets is kept where the browser would keep it.
    for (const QNetworkCookie& c : QNetworkCookie::parseCookies(reply->rawHeader("Set-Cookie"))) {
      if (m_cookies.setCookiesFromUrl({c}, request.target)) m_cookieStore->setCookie(c, request.target);
    }
  }
  if (status >= 300 && status < 400 && reply->hasRawHeader("Location")) {
    if (++request.redirects > kMaxRedirects) return fail(request, QStringLiteral("too many redirects"));
    request.target = request.target.resolved(QUrl::fromEncoded(reply->rawHeader("Location"), QUrl::StrictMode));
    if (status != 307 && status != 308) {
      request.method = "GET";
      request.body.clear();
      request.contentType.clear();
    }
    return start(request);  // every rule again, for the new address
  }
  if (reply->error() != QNetworkReply::NoError && status == 0) return fail(request, reply->errorString());
  if (status < 200 || status > 299) return fail(request, QStringLiteral("HTTP %1").arg(status));
  // Taken, not copied: an answer may be tens of megabytes.
  QByteArray body = std::move(transfer.body);
  body += reply->readAll();
  if (body.size() > kLargeAnswer) m_trimWhenIdle = true;
  if (body.size() > m_limits.maxBody) return refuse(request, QStringLiteral("too large"));
  if (!withCookies && !isShowableContent(body)) return refuse(request, QStringLiteral("no policy"));
  m_log << (withCookies ? QStringLiteral("policy ") : QStringLiteral("content ")) + request.target.toString();
  auto* buffer = new QBuffer(request.job);
  buffer->setData(std::move(body));
  buffer->open(QIODevice::ReadOnly);
  request.job->reply(answerType(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()), buffer);
}

void FlashNetworkBridge::refuse(const Request& request, const QString& reason) {
  m_log << QStringLiteral("refused:%1 %2").arg(reason, request.target.toString());
  if (request.job) request.job->fail(QWebEngineUrlRequestJob::RequestDenied);
}

void FlashNetworkBridge::fail(const Request& request, const QString& reason) {
  m_log << QStringLiteral("failed:%1 %2").arg(reason, request.target.toString());
  if (request.job) request.job->fail(QWebEngineUrlRequestJob::RequestFailed);
}
