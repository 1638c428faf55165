#pragma once

#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

#include "platform/FlashPolicy.h"
#include "platform/HostResolverRules.h"

class QNetworkReply;
class QWebEngineCookieStore;
class QWebEngineUrlRequestJob;

// A movie's requests to other hosts, made by the program under Flash's
// rules instead of the browser's CORS check:
// - http and https only, and never to this machine or the local network
//   from a page outside it;
// - with the target host's /crossdomain.xml allowing the page's host, the
//   request goes as the movie sent it (method, body) with the browser
//   profile's cookies for the target, and the cookies it sets are kept;
// - without, only a GET of content Flash would show from anywhere (a movie
//   or an image), without cookies.
// The page's host is the origin the browser names as the request's
// initiator, which a page cannot choose.
class FlashNetworkBridge : public QObject {
  Q_OBJECT
 public:
  // Made with the profile, so that it sees every cookie the profile loads or sets.
  FlashNetworkBridge(QWebEngineCookieStore* cookies, QObject* parent = nullptr);

  // Answers a request for "<scheme>://net/fetch?u=<url>&m=<method>[&t=<type>&b=<base64 body>]".
  void handle(QWebEngineUrlRequestJob* job);

  // What became of each request, in order: "<verdict> <url>", the verdict
  // one of "policy", "content", "refused:<reason>", "failed:<reason>".
  QStringList log() const { return m_log; }

  // A bridged body may be at most this large; movies of games stay well below.
  static constexpr qint64 kMaxBody = 256ll * 1024 * 1024;

 private:
  struct Request {
    QPointer<QWebEngineUrlRequestJob> job;
    QUrl target;
    QUrl initiator;
    QByteArray method;
    QByteArray contentType;
    QByteArray body;
    int redirects = 0;
  };
  struct Destination {
    QUrl connectTo;  // the URL to connect to (host replaced by an address or a rule's target)
    QByteArray hostHeader;  // empty: the URL's own
  };
  using PolicyReady = std::function<void(const FlashPolicy&)>;

  void start(Request request);
  void resolved(Request request, const Destination& destination);
  void withPolicy(const QUrl& target, const Destination& destination, PolicyReady ready);
  void send(Request request, const Destination& destination, bool withCookies);
  void finished(Request request, QNetworkReply* reply, bool withCookies);
  void refuse(const Request& request, const QString& reason);
  void fail(const Request& request, const QString& reason);
  QNetworkRequest networkRequest(const QUrl& original, const Destination& destination) const;

  QWebEngineCookieStore* m_cookieStore;
  QNetworkCookieJar m_cookies;  // a mirror of the profile's cookies, kept from the profile's start
  // Made at the first load: building it touches much of the network library,
  // which a session without cross-host movie loads never needs.
  std::unique_ptr<QNetworkAccessManager> m_network;
  QNetworkAccessManager& network();
  HostResolverRules m_rules;
  QHash<QString, FlashPolicy> m_policies;                // by origin
  QHash<QString, QList<PolicyReady>> m_policyWaiters;    // by origin, while its file loads
  QStringList m_log;
};
