/*
 * Runs HTTP transfers on libcurl's multi interface inside Qt's event loop: curl names the sockets
 * to watch through a callback, and QSocketNotifiers plus one single-shot timer drive
 * curl_multi_socket_action, after which finished transfers are collected and answered. Each
 * Transfer holds the request, its done callback, the response being built and its limit state; the
 * static callbacks in CurlCallbacks get it as user data and enforce header size, body size, a
 * memory budget, a rate bound, a keep check and the pinned address. start returns an id for
 * cancel; a cancelled transfer is deleted without its callback.
 */
#include "web/flash/CurlHttpEngine.h"

#include <curl/curl.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QSocketNotifier>
#include <algorithm>

namespace {

void initCurlOnce() {
  // A function-local static, so curl_global_init runs once, even with engines made on several
  // threads.
  static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)done;
}

CURLM* multiOf(void* m) { return static_cast<CURLM*>(m); }

// An IPv6 literal gets brackets for curl's host:port strings: "::1" becomes "[::1]", while "[::1]"
// and a plain name stay as they are.
QByteArray bracketed(const QString& host) {
  const QByteArray h = host.toUtf8();
  return h.contains(':') && !h.startsWith('[') ? '[' + h + ']' : h;
}

}  // namespace

// Owned through m_transfers until collect or cancel takes it; the easy handle is cleaned up by
// whoever deletes it, not by the destructor.
struct CurlHttpEngine::Transfer {
  quint64 id = 0;
  CURL* easy = nullptr;
  HttpRequest request;
  Done done;
  HttpResponse response;
  curl_slist* headerList = nullptr;
  curl_slist* connectTo = nullptr;
  QHostAddress pinned;  // null when the connection goes to a rule's name
  qsizetype headerBytes = 0;
  bool keepAsked = false;
  bool headerEnded = false;  // the final response's header block ended with its empty line
  bool cut = false;  // ended by a limit of ours; response says which
  QElapsedTimer window;      // started at the answer's first byte, again at each window's end
  qint64 windowBytes = 0;    // bytes of the answer (head and body) in the current window
  qint64 budgeted = 0;       // taken from the request's budget
  char errorText[CURL_ERROR_SIZE] = {};

  // The first limit hit wins: later calls leave the recorded outcome and reason alone.
  void stop(HttpResponse::Outcome outcome, const QString& why) {
    if (cut) return;
    cut = true;
    response.outcome = outcome;
    response.error = why;
  }
  // The rate window opens at the first byte of the answer, header or body.
  void arrived(size_t n) {
    if (!window.isValid()) window.start();
    windowBytes += static_cast<qint64>(n);
  }
  // False once a whole window passed with fewer bytes than the request's bound.
  bool fastEnough() {
    // With a bound of 1000 bytes per 5000 ms window, 800 bytes after 5000 ms fails; 1200 bytes
    // opens a new window from zero. Before any byte it always passes.
    if (request.minBytesPerWindow <= 0 || !window.isValid() || window.elapsed() < request.rateWindowMs) return true;
    if (windowBytes < request.minBytesPerWindow) return false;
    window.start();
    windowBytes = 0;
    return true;
  }
  ~Transfer() {
    // Whatever this transfer took from the shared budget goes back to it.
    if (request.budget) request.budget->give(budgeted);
    curl_slist_free_all(headerList);
    curl_slist_free_all(connectTo);
  }
};

// One per socket curl watches, each notifier made only when first wanted.
struct CurlHttpEngine::Watch {
  QSocketNotifier* read = nullptr;
  QSocketNotifier* write = nullptr;
};

// The C callbacks curl calls, each handing over to the object.
struct CurlCallbacks {
  static int socket(CURL*, curl_socket_t s, int what, void* self, void*) {
    static_cast<CurlHttpEngine*>(self)->watch(s, what);
    return 0;
  }
  static int timer(CURLM*, long timeoutMs, void* self) {
    auto* transfers = static_cast<CurlHttpEngine*>(self);
    // A negative timeout means curl wants no timer. The cap of 86,400,000 ms keeps the value
    // inside QTimer's int.
    if (timeoutMs < 0)
      transfers->m_timer.stop();
    else
      transfers->m_timer.start(static_cast<int>(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
    return 0;
  }
  // Only the address the rules judged: a connection (new or reused) to any
  // other is ended here, before the request is sent, whatever led curl to it.
  static int connected(void* data, char* primaryIp, char*, int, int) {
    const auto* t = static_cast<CurlHttpEngine::Transfer*>(data);
    // A null pin (the connection goes to a name) lets any address through.
    if (!t->pinned.isNull() && QHostAddress(QString::fromLatin1(primaryIp)) != t->pinned) return CURL_PREREQFUNC_ABORT;
    return CURL_PREREQFUNC_OK;
  }
  static size_t header(char* buffer, size_t size, size_t count, void* data) {
    auto* t = static_cast<CurlHttpEngine::Transfer*>(data);
    const size_t n = size * count;
    t->arrived(n);
    t->headerBytes += static_cast<qsizetype>(n);
    // Counts every header line, those of any 1xx answers included.
    if (t->headerBytes > HttpResponse::kMaxHeaderBytes) {
      t->stop(HttpResponse::Outcome::Failed, QStringLiteral("header too large"));
      return 0;
    }
    // Drops a trailing CRLF, or otherwise the last byte; "Host: a\r\n" with n 9 becomes "Host: a".
    const QByteArray line = QByteArray(buffer, static_cast<qsizetype>(n)).chopped(n >= 2 && buffer[n - 2] == '\r' ? 2 : (n >= 1 ? 1 : 0));
    auto& headers = t->response.headers;
    if (line.startsWith("HTTP/")) {
      // A new response (after a 1xx): only the last one's headers count.
      headers.clear();
      // "HTTP/1.1 404 Not Found" splits on spaces into parts whose second is "404".
      t->response.status = line.split(' ').value(1).toInt();
      t->headerEnded = false;
    } else if (line.isEmpty()) {
      // The empty line of a 100 Continue leaves headerEnded false; only a final status of 200 or
      // more ends the block.
      t->headerEnded = t->response.status >= 200;
    } else if (!line.isEmpty() && (line[0] == ' ' || line[0] == '\t') && !headers.isEmpty()) {
      // A folded line continues the previous header's value after one space.
      headers.last().second += ' ' + line.trimmed();
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
      // Names are lowercased, values trimmed; a line with no colon, or one at its start, is
      // dropped.
      headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
    }
    return n;
  }
  // Called at least once a second while the transfer runs, bytes or none.
  static int progress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<CurlHttpEngine::Transfer*>(data);
    // A nonzero return makes curl abort the transfer; since stop marked it cut, finish keeps "too
    // slow" as the reason.
    if (t->fastEnough()) return 0;
    t->stop(HttpResponse::Outcome::Failed, QStringLiteral("too slow"));
    return 1;
  }
  static size_t body(char* data, size_t size, size_t count, void* userData) {
    auto* t = static_cast<CurlHttpEngine::Transfer*>(userData);
    const size_t n = size * count;
    t->arrived(n);
    const int status = t->response.status;
    // Such bytes still count toward the rate but are neither kept nor budgeted.
    if (status < 200 || status > 299) return n;  // a redirect's or an error's body is not kept
    QByteArray& body = t->response.body;
    // Checked before appending: with maxBody 1000, a body of 900 and a chunk of 200 the transfer
    // stops, and the chunk is never kept.
    if (body.size() + static_cast<qint64>(n) > t->request.maxBody) {
      t->stop(HttpResponse::Outcome::TooLarge, QStringLiteral("too large"));
      return 0;
    }
    if (t->request.budget) {
      // Taken chunk by chunk and summed in budgeted, so the destructor returns exactly what was
      // taken.
      if (!t->request.budget->take(static_cast<qint64>(n))) {
        t->stop(HttpResponse::Outcome::TooLarge, QStringLiteral("memory budget"));
        return 0;
      }
      t->budgeted += static_cast<qint64>(n);
    }
    body.append(data, static_cast<qsizetype>(n));
    t->response.received = body.size();
    // Asked once, as soon as kMagicLength bytes are in; a refusal returns 0, which curl reports as
    // a write error that finish then ignores because the transfer is cut.
    if (t->request.keep && !t->keepAsked && body.size() >= HttpRequest::kMagicLength) {
      t->keepAsked = true;
      if (!t->request.keep(body)) {
        t->stop(HttpResponse::Outcome::Refused, QStringLiteral("no policy"));
        return 0;
      }
    }
    return n;
  }
};

CurlHttpEngine::CurlHttpEngine() {
  initCurlOnce();
  m_multi = curl_multi_init();
  curl_multi_setopt(multiOf(m_multi), CURLMOPT_SOCKETFUNCTION, &CurlCallbacks::socket);
  curl_multi_setopt(multiOf(m_multi), CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multiOf(m_multi), CURLMOPT_TIMERFUNCTION, &CurlCallbacks::timer);
  curl_multi_setopt(multiOf(m_multi), CURLMOPT_TIMERDATA, this);
  m_timer.setSingleShot(true);
  // The timer's expiry is handed to curl as a timeout action, not a socket event.
  connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

CurlHttpEngine::~CurlHttpEngine() {
  // Transfers still running are dropped without their done callbacks.
  for (Transfer* t : std::as_const(m_transfers)) {
    curl_multi_remove_handle(multiOf(m_multi), t->easy);
    curl_easy_cleanup(t->easy);
    delete t;
  }
  m_transfers.clear();
  curl_multi_cleanup(multiOf(m_multi));
  for (Watch* w : std::as_const(m_watches)) {
    delete w->read;
    delete w->write;
    delete w;
  }
}

// Called by curl, through the socket callback, whenever what it waits for on a socket changes.
void CurlHttpEngine::watch(int socket, int what) {
  Watch* w = m_watches.value(socket);
  if (what == CURL_POLL_REMOVE) {
    if (!w) return;
    m_watches.remove(socket);
    for (QSocketNotifier* n : {w->read, w->write}) {
      if (!n) continue;
      n->setEnabled(false);
      n->deleteLater();  // perhaps from inside its own signal
    }
    delete w;
    return;
  }
  // A socket seen for the first time gets an empty Watch.
  if (!w) w = m_watches.insert(socket, new Watch).value();
  // Never makes a notifier just to disable it; an existing one is switched on or off to match
  // curl's wish.
  const auto want = [this, socket](QSocketNotifier*& n, QSocketNotifier::Type type, bool on, int event) {
    if (!n && !on) return;
    if (!n) {
      n = new QSocketNotifier(socket, type, this);
      connect(n, &QSocketNotifier::activated, this, [this, socket, event] { act(socket, event); });
    }
    n->setEnabled(on);
  };
  want(w->read, QSocketNotifier::Read, what & CURL_POLL_IN, CURL_CSELECT_IN);
  want(w->write, QSocketNotifier::Write, what & CURL_POLL_OUT, CURL_CSELECT_OUT);
}

void CurlHttpEngine::act(int socket, int events) {
  int running = 0;
  // Finished transfers are found through curl's messages, not the running count.
  curl_multi_socket_action(multiOf(m_multi), socket, events, &running);
  collect();
}

quint64 CurlHttpEngine::start(const HttpRequest& request, Done done) {
  auto* t = new Transfer;
  t->id = m_nextId++;
  t->request = request;
  t->done = std::move(done);
  // A connectHost that is a name gives a null address, and then no pin.
  t->pinned = QHostAddress(request.connectHost);
  CURL* e = t->easy = curl_easy_init();
  const QUrl& url = request.url;
  // With no port in the URL: 443 for https, 80 otherwise.
  const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
  curl_easy_setopt(e, CURLOPT_PRIVATE, t);
  curl_easy_setopt(e, CURLOPT_URL, url.toEncoded().constData());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);  // the bridge judges every redirect itself
  curl_easy_setopt(e, CURLOPT_PROXY, "");            // never a proxy from the environment
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // An empty string makes curl offer every encoding it supports and decode the body itself.
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(e, CURLOPT_USERAGENT, "Mozilla/5.0");
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalMs));
  // Silence is measured in whole seconds: no body byte for that long ends the connection.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // Rounded up to whole seconds: idleMs 1500 gives 2 s, and 0 still gives 1 s.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1, (request.idleMs + 999) / 1000)));
  if (request.minBytesPerWindow > 0) {
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &CurlCallbacks::progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, t);
  }
  // Honoured when the server states the size up front; curl then ends with
  // CURLE_FILESIZE_EXCEEDED, which finish reports as TooLarge.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBody));
  const QByteArray connectTo = bracketed(url.host(QUrl::FullyEncoded)) + ':' + QByteArray::number(port) + ':' +
                               bracketed(request.connectHost) + ':' +
                               QByteArray::number(request.connectPort >= 0 ? request.connectPort : port);
  t->connectTo = curl_slist_append(nullptr, connectTo.constData());
  curl_easy_setopt(e, CURLOPT_CONNECT_TO, t->connectTo);
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &CurlCallbacks::connected);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, t);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &CurlCallbacks::header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlCallbacks::body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t);
  QList<QByteArray> headers = request.headers;
  // An empty header with no value removes that header from what curl sends.
  headers << "Expect:";  // no 100-continue dance: the body goes at once
  const bool typed = std::any_of(headers.cbegin(), headers.cend(),
                                 [](const QByteArray& h) { return h.toLower().startsWith("content-type:"); });
  if (request.method == "POST") {
    // The same empty form removes curl's own Content-Type for a POST.
    if (!typed) headers << "Content-Type:";  // not curl's form type: none, as the movie sent none
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    // Copied by curl, so the request's body need not outlive this call.
    curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, request.body.constData());
  } else if (request.method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  }
  // The list belongs to the Transfer and is freed in its destructor.
  for (const QByteArray& h : std::as_const(headers)) t->headerList = curl_slist_append(t->headerList, h.constData());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);
  // Registered before the handle is added, so callbacks during the add already find the transfer.
  m_transfers.insert(t->id, t);
  curl_multi_add_handle(multiOf(m_multi), e);
  return t->id;
}

// An unknown or already finished id does nothing; a found transfer ends without its done callback.
void CurlHttpEngine::cancel(quint64 id) {
  Transfer* t = m_transfers.take(id);
  if (!t) return;
  curl_multi_remove_handle(multiOf(m_multi), t->easy);
  curl_easy_cleanup(t->easy);
  delete t;
}

void CurlHttpEngine::collect() {
  QList<std::pair<Transfer*, CURLcode>> ended;
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multiOf(m_multi), &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    // The Transfer comes back through the pointer stored with CURLOPT_PRIVATE.
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
    if (t) ended.append({t, message->data.result});
  }
  // Removed first, answered after: an answer may start or cancel transfers.
  for (const auto& [t, code] : std::as_const(ended)) {
    curl_multi_remove_handle(multiOf(m_multi), t->easy);
    m_transfers.remove(t->id);
  }
  for (const auto& [t, code] : std::as_const(ended)) finish(t, code);
}

void CurlHttpEngine::finish(Transfer* t, int code) {
  HttpResponse& r = t->response;
  // A cut transfer already carries the outcome and reason a callback set.
  if (!t->cut) {
    const bool success = r.status >= 200 && r.status <= 299;
    if (code == CURLE_OK && !t->headerEnded) {
      // curl takes a connection closed inside the header block for an answer.
      t->stop(HttpResponse::Outcome::Failed, QStringLiteral("answer cut short"));
    } else if (code == CURLE_OK) {
      r.outcome = HttpResponse::Outcome::Complete;
      // A body shorter than kMagicLength never reached the keep check while arriving, so a
      // successful answer is asked here.
      if (success && t->request.keep && !t->keepAsked && !t->request.keep(r.body))
        t->stop(HttpResponse::Outcome::Refused, QStringLiteral("no policy"));
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
      t->stop(HttpResponse::Outcome::TimeLimit, QStringLiteral("time limit"));
    } else if (code == CURLE_FILESIZE_EXCEEDED) {
      t->stop(HttpResponse::Outcome::TooLarge, QStringLiteral("too large"));
    } else {
      // curl's error buffer, when filled, is used before the generic text for the code.
      t->stop(HttpResponse::Outcome::Failed, t->errorText[0] ? QString::fromUtf8(t->errorText)
                                                         : QString::fromUtf8(curl_easy_strerror(static_cast<CURLcode>(code))));
    }
  }
  // Only a complete answer keeps its body; any other outcome hands back none.
  if (r.outcome != HttpResponse::Outcome::Complete) r.body.clear();
  curl_easy_cleanup(t->easy);
  // Callback and response are moved out and the Transfer deleted first, so the callback may start
  // or cancel transfers freely.
  const Done done = std::move(t->done);
  HttpResponse response = std::move(r);
  delete t;
  if (done) done(response);
}

// C linkage and exported, for lookup by name; the caller owns the engine it returns.
extern "C" Q_DECL_EXPORT HttpEngine* morvaneCreateHttpEngine() { return new CurlHttpEngine; }
