#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <utility>

#include "web/flash/MemoryBudget.h"

// What the Flash bridge asks of its HTTP library, and what it gets back. The
// library (libcurl with its TLS, name and compression libraries, about twenty
// in all) lives in a module of its own, loaded at the first transfer: most
// pages never make one, and linking it into the program would cost every
// start its loading time.
//
// Header only and free of libcurl, so the program and the module share
// nothing but this layout and QtCore.
struct HttpRequest {
  QByteArray method = "GET";  // GET, POST or HEAD
  QUrl url;                   // the Host header and the TLS name come from it
  QString connectHost;        // where the connection goes (a literal address, or a rule's host)
  int connectPort = -1;
  QList<QByteArray> headers;  // whole "Name: value" lines, already checked by the caller
  QByteArray body;            // a POST's
  qint64 maxBody = 0;         // the largest answer body kept
  int totalMs = 0;            // the whole transfer
  int idleMs = 0;             // the longest time without a byte of the body
  // Once the answer's first byte is in, at least this many bytes in every
  // window of rateWindowMs, or the transfer ends: an answer that trickles
  // holds a place for nothing (0: no such bound).
  qint64 minBytesPerWindow = 0;
  int rateWindowMs = 10000;
  // The bytes of the answer are taken from this budget as they come and
  // given back when the transfer ends; past it the transfer ends as
  // TooLarge, "memory budget". None: no such bound.
  std::shared_ptr<MemoryBudget> budget;
  // Asked once the first kMagicLength bytes of a successful answer are in
  // (or at its end when shorter); false ends the transfer as Refused.
  std::function<bool(const QByteArray&)> keep;

  static constexpr qsizetype kMagicLength = 8;
};

struct HttpResponse {
  enum class Outcome { Complete, Failed, TooLarge, TimeLimit, Refused };
  Outcome outcome = Outcome::Failed;
  QString error;  // why, when not Complete
  int status = 0;
  QList<std::pair<QByteArray, QByteArray>> headers;  // the final response's, names in lower case
  QByteArray body;                                   // a 2xx answer's only
  qint64 received = 0;  // body bytes kept before the end, also when cut off (the body is then empty)

  // A browser refuses a response header block over 256 KiB; 1xx blocks count too.
  static constexpr qsizetype kMaxHeaderBytes = 256 * 1024;

  QByteArray header(const QByteArray& lowerName) const {
    for (const auto& [name, value] : headers)
      if (name == lowerName) return value;
    return {};
  }
  QList<QByteArray> headerValues(const QByteArray& lowerName) const {
    QList<QByteArray> out;
    for (const auto& [name, value] : headers)
      if (name == lowerName) out << value;
    return out;
  }
};

// The module's transfers, run from the Qt event loop of the thread that made them.
class HttpEngine {
 public:
  using Done = std::function<void(HttpResponse&)>;

  virtual ~HttpEngine() = default;
  // Starts at once; `done` is called once, later, from the event loop,
  // unless the transfer is cancelled first.
  virtual quint64 start(const HttpRequest& request, Done done) = 0;
  virtual void cancel(quint64 id) = 0;
  virtual int running() const = 0;
};

// The one symbol the module exports: a new engine, owned by the caller.
#define MORVANE_HTTP_ENGINE_FACTORY "morvaneCreateHttpEngine"
using HttpEngineFactory = HttpEngine* (*)();
