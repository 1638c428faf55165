/*
 * Routes each request of the player's scheme by host and path: the player's files from the scanned
 * folder, the movie script (built once and kept), and, only for requests started by an http or
 * https page, the HTTP bridge and the relay's two socket questions. install() puts the scheme
 * handler and the request filter into the profile, and the filter passes blocked URLs to the
 * bridge. markPage() gives each page a mark that travels as a request header, which pageOf() reads
 * back so the bridge and relay know the asking page. The bridge and the relay share one memory
 * budget and one set of host rules, and the relay is made only on first need.
 */
#include "web/flash/FlashPlayer.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>

#include "web/flash/FlashNetworkBridge.h"
#include "web/flash/FlashSocketRelay.h"
#include "web/flash/HostResolverRules.h"
#include "web/flash/NetworkAddress.h"
#include "web/flash/PlayerPageMark.h"
#include "web/flash/PlayerRequestFilter.h"
#include "web/flash/PlayerSchemeHandler.h"
#include "web/flash/SocketVerdicts.h"

namespace {

// The buffer is the job's child, so it is deleted with the job, and it is opened read-only before
// reply() because the job reads the answer from it as a device.
void replyWith(QWebEngineUrlRequestJob* job, const QByteArray& type, const QByteArray& data) {
  auto* buffer = new QBuffer(job);
  buffer->setData(data);
  buffer->open(QIODevice::ReadOnly);
  job->reply(type, buffer);
}

void replyJson(QWebEngineUrlRequestJob* job, const QJsonObject& answer) {
  replyWith(job, "application/json", QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

}  // namespace

FlashPlayer::FlashPlayer(FlashPlayerFiles files, QWebEngineCookieStore* cookies, const QString& storeFolder, QObject* parent)
    : QObject(parent),
      m_files(std::move(files)),
      m_budget(std::make_shared<MemoryBudget>(kMemoryBudget)),
      m_storeFolder(storeFolder),
      m_rules(HostResolverRules::fromEnvironment()),
      m_bridge(std::make_unique<FlashNetworkBridge>(cookies, m_rules, m_budget)) {}

FlashPlayer::~FlashPlayer() = default;

// Tried once per session: a relay whose start() fails is dropped here, and every later caller gets
// null without a new attempt.
FlashSocketRelay* FlashPlayer::relay() {
  if (!m_relayTried) {
    // The relay listens from the first page whose movies ask: a session
    // without Flash sockets opens no port.
    m_relayTried = true;
    // With no store folder an empty verdicts path is passed.
    const QString verdicts = m_storeFolder.isEmpty() ? QString() : m_storeFolder + QStringLiteral("/flash-sockets.json");
    m_relay = std::make_unique<FlashSocketRelay>(m_rules, verdicts, m_budget);
    if (!m_relay->start()) m_relay.reset();
  }
  return m_relay.get();
}

void FlashPlayer::install(QWebEngineProfile* profile) {
  // The handler is this object's child and calls back into route() for every job.
  profile->installUrlSchemeHandler(FlashPlayerFiles::scheme(),
                                   new PlayerSchemeHandler([this](QWebEngineUrlRequestJob* job) { route(job); }, this));
  FlashNetworkBridge* bridge = m_bridge.get();
  // Captures the bridge's pointer, not this; the bridge lives in m_bridge for this object's whole
  // life, and the filter is this object's child.
  m_requestFilter = new PlayerRequestFilter([bridge](const QUrl& url) { bridge->noteBlocked(url); }, this);
  profile->setUrlRequestInterceptor(m_requestFilter);
}

void FlashPlayer::route(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  const QString host = url.host();
  // Host decides first, then path: "flash/movies.js" is the script, any other path on "flash"
  // falls through to the net-host check and fails as UrlNotFound.
  if (host == FlashPlayerFiles::host()) return serveFile(job);
  if (host == FlashPlayerFiles::moviesHost() && url.path() == FlashPlayerFiles::moviesPath()) return serveMoviesScript(job);
  if (host != FlashPlayerFiles::netHost()) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
  // The network is used in a page's name, with its rights: only a page of the web may ask.
  const QString initiator = job->initiator().scheme();
  if (initiator != QLatin1String("http") && initiator != QLatin1String("https"))
    return job->fail(QWebEngineUrlRequestJob::RequestDenied);
  if (url.path() == FlashPlayerFiles::netPath()) return m_bridge->handle(job, shareOf(job));
  if (url.path() == FlashPlayerFiles::relayPath()) return answerRelay(job);
  if (url.path() == FlashPlayerFiles::mayConnectPath()) return answerMayConnect(job);
  job->fail(QWebEngineUrlRequestJob::UrlNotFound);
}

void FlashPlayer::markPage(QWebEnginePage* page) {
  // The page owns its interceptor; each call takes a new mark, so marking a page twice gives it a
  // new mark.
  page->setUrlRequestInterceptor(new PlayerPageMark(m_marks.newMark(), page));
}

quint64 FlashPlayer::pageOf(const QWebEngineUrlRequestJob* job) const {
  // The page's mark comes back in its requests' header; a missing or unknown value gives 0.
  return m_marks.pageOf(job->requestHeaders().value(PageMarks::kHeader));
}

QString FlashPlayer::shareOf(const QWebEngineUrlRequestJob* job) const {
  return PageMarks::shareOf(pageOf(job), network_address::originOf(job->initiator()));
}

void FlashPlayer::serveFile(QWebEngineUrlRequestJob* job) {
  // Fully decoded, so an encoded separator or dots reach localFileFor() as plain characters and
  // are refused there.
  const QString local = m_files.localFileFor(job->requestUrl().path(QUrl::FullyDecoded));
  // The file is the job's child; an empty local path (a name not in the listing) fails the same
  // way as a file that cannot be opened.
  auto* file = local.isEmpty() ? nullptr : new QFile(local, job);
  if (!file || !file->open(QIODevice::ReadOnly)) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
  const QString name = QFileInfo(local).fileName();
  // A name is recorded only once its file opened.
  m_served << name;
  job->reply(FlashPlayerFiles::mimeType(name), file);
}

void FlashPlayer::serveMoviesScript(QWebEngineUrlRequestJob* job) {
  // Built from the embedded parts on the first request and reused; each request still adds
  // "movies.js" to m_served.
  if (m_moviesScript.isEmpty()) m_moviesScript = FlashPlayerFiles::moviesScript();
  m_served << QStringLiteral("movies.js");
  replyWith(job, FlashPlayerFiles::mimeType(FlashPlayerFiles::moviesPath()), m_moviesScript);
}

void FlashPlayer::answerRelay(QWebEngineUrlRequestJob* job) {
  const QString origin = network_address::originOf(job->initiator());
  // An empty origin starts no relay; the answer is then {"relay": ""} with no "pairs" key.
  FlashSocketRelay* sockets = origin.isEmpty() ? nullptr : relay();
  QJsonObject answer{{QStringLiteral("relay"), sockets ? sockets->proxyBase(origin, pageOf(job)) : QString()}};
  if (sockets) answer.insert(QStringLiteral("pairs"), QJsonArray::fromStringList(sockets->verdicts().allowed(origin)));
  replyJson(job, answer);
}

void FlashPlayer::answerMayConnect(QWebEngineUrlRequestJob* job) {
  const QString origin = network_address::originOf(job->initiator());
  const QUrlQuery query(job->requestUrl());
  bool portOk = false;
  // A missing or non-numeric "p" leaves portOk false, which answers {"allowed": false} without
  // asking the relay.
  const int port = query.queryItemValue(QStringLiteral("p")).toInt(&portOk);
  const QString host = query.queryItemValue(QStringLiteral("h"), QUrl::FullyDecoded);
  FlashSocketRelay* sockets = origin.isEmpty() ? nullptr : relay();
  if (!sockets || !portOk) return replyJson(job, {{QStringLiteral("allowed"), false}});
  // The relay may answer later; the guarded pointer becomes null if the job is deleted in the
  // meantime, and then no reply is sent.
  sockets->judge(origin, host, port, [job = QPointer<QWebEngineUrlRequestJob>(job)](bool allowed) {
    if (job) replyJson(job, {{QStringLiteral("allowed"), allowed}});
  });
}
