/*
 * Carries a movie's cross-host request from a scheme job to the network and back. handle decodes
 * the job's query, start applies the method, scheme and local-network rules and picks the address,
 * resolved chooses cookies or none by origin and crossdomain.xml, send issues the request, and
 * finished mirrors cookies, re-enters start on a redirect and answers the job. Policies are
 * fetched once per origin and cached, with callers queuing while the file loads, and every outcome
 * adds one log line.
 */
#include "platform/FlashNetworkBridge.h"

#include <QBuffer>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QWebEngineCookieStore>
#include <QWebEngineUrlRequestJob>

#include "platform/NetworkAddress.h"

namespace {

QString originOf(const QUrl& url) { return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString(); }

bool isHttp(const QUrl& url) {
  return url.isValid() && !url.host().isEmpty() &&
         (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// Content that Flash showed from any host without asking it: movies and images.
bool isShowableContent(const QByteArray& body) {
  return body.startsWith("FWS") || body.startsWith("CWS") || body.startsWith("ZWS") || body.startsWith("\x89PNG\r\n\x1a\n") ||
         body.startsWith("\xFF\xD8\xFF") || body.startsWith("GIF87a") || body.startsWith("GIF89a");
}

QByteArray hostHeaderOf(const QUrl& url) {
  const int port = url.port();
  const bool defaultPort = port < 0 || (url.scheme() == QLatin1String("http") && port == 80) ||
                           (url.scheme() == QLatin1String("https") && port == 443);
  QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
  if (host.contains(':')) host = '[' + host + ']';
  return defaultPort ? host : host + ':' + QByteArray::number(port);
}

// Redirect hops allowed, the bytes a policy file may reach before its download is aborted, and the
// policy and request transfer timeouts in milliseconds.
constexpr int kMaxRedirects = 5;
constexpr qint64 kMaxPolicyFile = 1024 * 1024;
constexpr int kPolicyTimeoutMs = 10000;
constexpr int kRequestTimeoutMs = 120000;

}  // namespace

FlashNetworkBridge::FlashNetworkBridge(QWebEngineCookieStore* cookies, QObject* parent)
    : QObject(parent), m_cookieStore(cookies), m_rules(HostResolverRules::fromEnvironment()) {
  connect(m_cookieStore, &QWebEngineCookieStore::cookieAdded, this,
          [this](const QNetworkCookie& c) { m_cookies.insertCookie(c); });
  connect(m_cookieStore, &QWebEngineCookieStore::cookieRemoved, this,
          [this](const QNetworkCookie& c) { m_cookies.deleteCookie(c); });
}

// Redirects stay manual, so every 3xx comes back to finished, which runs start's checks again on
// the new address.
QNetworkAccessManager& FlashNetworkBridge::network() {
  if (!m_network) {
    m_network = std::make_unique<QNetworkAccessManager>();
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  }
  return *m_network;
}

// Values are fully decoded. The target is parsed strictly, so a malformed u fails isHttp in start,
// and the method is upper-cased, so "post" passes as POST. A missing m means GET.
void FlashNetworkBridge::handle(QWebEngineUrlRequestJob* job) {
  const QUrlQuery query(job->requestUrl());
  Request request;
  request.job = job;
  request.target = QUrl(query.queryItemValue(QStringLiteral("u"), QUrl::FullyDecoded), QUrl::StrictMode);
  request.initiator = job->initiator();
  request.method = query.queryItemValue(QStringLiteral("m"), QUrl::FullyDecoded).toLatin1().toUpper();
  request.contentType = query.queryItemValue(QStringLiteral("t"), QUrl::FullyDecoded).toLatin1();
  request.body = QByteArray::fromBase64(query.queryItemValue(QStringLiteral("b"), QUrl::FullyDecoded).toLatin1());
  if (request.method.isEmpty()) request.method = "GET";
  start(request);
}

void FlashNetworkBridge::start(Request request) {
  // The job is held by a QPointer and may be gone, after a redirect as well as on the first pass.
  if (!request.job) return;
  // Flash sent GET and POST; a movie has no use for more.
  if (request.method != "GET" && request.method != "POST" && request.method != "HEAD")
    return refuse(request, QStringLiteral("method"));
  if (!isHttp(request.target)) return refuse(request, QStringLiteral("scheme"));
  if (!isHttp(request.initiator)) return refuse(request, QStringLiteral("no page"));
  const QString host = request.target.host();
  // A page on a local name may reach local hosts and any other page may not: here by name, and
  // after the lookup by every address returned.
  const bool pageIsLocal = network_address::isLocalName(request.initiator.host());
  if (!pageIsLocal && network_address::isLocalName(host)) return refuse(request, QStringLiteral("local network"));

  const int port = request.target.port(request.target.scheme() == QLatin1String("https") ? 443 : 80);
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

  // The request is captured by copy; its QPointer shows whether the job outlived the lookup.
  QHostInfo::lookupHost(host, this, [this, request, pageIsLocal](const QHostInfo& info) {
    if (!request.job) return;
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
      return fail(request, QStringLiteral("name not found"));
    for (const QHostAddress& a : info.addresses())
      if (!pageIsLocal && network_address::isLocal(a)) return refuse(request, QStringLiteral("local network"));
    Destination d{request.target, {}};
    if (request.target.scheme() == QLatin1String("http")) {
      // The address just checked is the one connected to: a name that
      // answers differently a moment later gains nothing.
      const QHostAddress a = info.addresses().first();
      d.connectTo.setHost(a.toString());
      d.hostHeader = hostHeaderOf(request.target);
    }
    resolved(request, d);
  });
}

// A same-origin request is sent with cookies. Otherwise, if the policy allows it, the request is
// sent as given, with cookies. Without a policy, a GET still goes out without cookies, and
// finished accepts only a movie or image body; any other method is refused.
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

// Cookie handling is manual both ways, so the manager's own jar never takes part, and the cache is
// skipped. When the connect host is an address or a rule's host, TLS still checks the original
// name.
QNetworkRequest FlashNetworkBridge::networkRequest(const QUrl& original, const Destination& destination) const {
  QNetworkRequest r(destination.connectTo);
  if (!destination.hostHeader.isEmpty()) r.setRawHeader("Host", destination.hostHeader);
  if (destination.connectTo.host() != original.host()) r.setPeerVerifyName(original.host());
  r.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  r.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  return r;
}

// A cached answer, even the empty policy of a failed fetch, holds for the rest of the run; while a
// fetch is in flight, later callers only queue.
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
  QNetworkRequest r = networkRequest(policyUrl, d);
  r.setTransferTimeout(kPolicyTimeoutMs);
  QNetworkReply* reply = network().get(r);
  // An abort makes the reply end in error, so the finished handler caches an empty policy.
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
    if (received > kMaxPolicyFile) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply, origin] {
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A policy must come from the file itself: no redirect, no error page.
    const FlashPolicy policy = reply->error() == QNetworkReply::NoError && status == 200 ? FlashPolicy::parse(reply->readAll())
                                                                                         : FlashPolicy();
    m_policies.insert(origin, policy);
    // The waiters are taken out before the callbacks run, so a callback that asks again for this
    // origin finds the cache rather than a stale waiter list.
    const QList<PolicyReady> waiting = m_policyWaiters.take(origin);
    for (const PolicyReady& f : waiting) f(policy);
  });
}

void FlashNetworkBridge::send(Request request, const Destination& destination, bool withCookies) {
  if (!request.job) return;
  QNetworkRequest r = networkRequest(request.target, destination);
  r.setTransferTimeout(kRequestTimeoutMs);
  // As Flash's requests went from the page's browser: its cookies for the
  // target, and the page's origin as the referrer.
  r.setRawHeader("Referer", originOf(request.initiator).toUtf8() + '/');
  if (withCookies) {
    QByteArray header;
    // Only the name=value pairs of the jar's cookies that match the target, joined with "; ".
    for (const QNetworkCookie& c : m_cookies.cookiesForUrl(request.target)) {
      if (!header.isEmpty()) header += "; ";
      header += c.toRawForm(QNetworkCookie::NameAndValueOnly);
    }
    if (!header.isEmpty()) r.setRawHeader("Cookie", header);
  }
  if (!request.contentType.isEmpty()) r.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
  QNetworkReply* reply = request.method == "POST"   ? network().post(r, request.body)
                         : request.method == "HEAD" ? network().head(r)
                                                    : network().get(r);
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
    if (received > kMaxBody) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this,
          [this, request, reply, withCookies] { finished(request, reply, withCookies); });
}

// Cookies are mirrored before the redirect check, so a 3xx that sets one keeps it.
void FlashNetworkBridge::finished(Request request, QNetworkReply* reply, bool withCookies) {
  reply->deleteLater();
  if (!request.job) return;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (withCookies) {
    // What the server sets is kept, as the browser kept it for Flash.
    for (const QNetworkCookie& c : QNetworkCookie::parseCookies(reply->rawHeader("Set-Cookie"))) {
      // The profile takes a cookie without a domain as the host's alone.
      if (m_cookies.setCookiesFromUrl({c}, request.target)) m_cookieStore->setCookie(c, request.target);
    }
  }
  // Hops are counted on the request copy, so the sixth redirect fails. Location is resolved
  // against the old target, so a relative one works. Apart from 307 and 308, the follow-up is a
  // GET with no body or type.
  if (status >= 300 && status < 400 && reply->hasRawHeader("Location")) {
    if (++request.redirects > kMaxRedirects) return fail(request, QStringLiteral("too many redirects"));
    request.target = request.target.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
    if (status != 307 && status != 308) {
      request.method = "GET";
      request.body.clear();
      request.contentType.clear();
    }
    return start(request);  // every rule again, for the new address
  }
  // A transport error with no HTTP status fails with Qt's message; any status outside 2xx fails
  // as, e.g., "HTTP 404".
  if (reply->error() != QNetworkReply::NoError && status == 0) return fail(request, reply->errorString());
  if (status < 200 || status > 299) return fail(request, QStringLiteral("HTTP %1").arg(status));
  const QByteArray body = reply->readAll();
  // Cookieless means no policy allowed the request, so the body is served only when its leading
  // bytes mark a movie or image.
  if (!withCookies && !isShowableContent(body)) return refuse(request, QStringLiteral("no policy"));
  m_log << (withCookies ? QStringLiteral("policy ") : QStringLiteral("content ")) + request.target.toString();
  QByteArray type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
  if (type.isEmpty()) type = "application/octet-stream";
  // The buffer is parented to the job, so it is deleted with the job.
  auto* buffer = new QBuffer(request.job);
  buffer->setData(body);
  buffer->open(QIODevice::ReadOnly);
  request.job->reply(type, buffer);
}

// refuse answers RequestDenied for rule violations and fail answers RequestFailed for network and
// HTTP trouble; both log, even when the job is gone.
void FlashNetworkBridge::refuse(const Request& request, const QString& reason) {
  m_log << QStringLiteral("refused:%1 %2").arg(reason, request.target.toString());
  if (request.job) request.job->fail(QWebEngineUrlRequestJob::RequestDenied);
}

void FlashNetworkBridge::fail(const Request& request, const QString& reason) {
  m_log << QStringLiteral("failed:%1 %2").arg(reason, request.target.toString());
  if (request.job) request.job->fail(QWebEngineUrlRequestJob::RequestFailed);
}
