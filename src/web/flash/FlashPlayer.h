#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <memory>

#include "web/flash/FlashPlayerFiles.h"
#include "web/flash/HostResolverRules.h"
#include "web/flash/MemoryBudget.h"
#include "web/flash/PageMarks.h"

class FlashNetworkBridge;
class FlashSocketRelay;
class QWebEngineCookieStore;
class QWebEnginePage;
class QWebEngineProfile;
class PlayerRequestFilter;
class QWebEngineUrlRequestJob;

// The Flash player of one browser profile, and the one owner of all it
// needs: the player's files, the HTTP bridge for the movies' loads from
// other hosts, and the socket relay for their sockets (started when a page
// first asks for its sockets). Pages reach all of it through one scheme,
// which this class routes (PlayerSchemeHandler takes only GET), behind a
// filter (PlayerRequestFilter) that lets only scripts' requests through; it
// also marks each page's requests as the page's (PageMarks) and answers
// the pages' questions about their sockets.
class FlashPlayer : public QObject {
  Q_OBJECT
 public:
  // `cookies`: the profile's store, which the bridge mirrors from the start;
  // `storeFolder` keeps what must survive a restart (empty: nothing is kept).
  FlashPlayer(FlashPlayerFiles files, QWebEngineCookieStore* cookies, const QString& storeFolder, QObject* parent = nullptr);
  ~FlashPlayer() override;

  const FlashPlayerFiles& files() const { return m_files; }
  FlashNetworkBridge* bridge() const { return m_bridge.get(); }
  // Null until a page with a movie asked for its sockets.
  FlashSocketRelay* socketRelay() const { return m_relay.get(); }
  // Names served so far, in order: what pages actually fetched.
  QStringList served() const { return m_served; }

  // Serves `profile`'s pages: the player's scheme handler (PlayerSchemeHandler)
  // and the filter that lets only scripts' requests reach the network routes
  // (PlayerRequestFilter), installed into the profile.
  void install(QWebEngineProfile* profile);
  PlayerRequestFilter* requestFilter() const { return m_requestFilter; }

  // Marks the page's requests to the network routes as its own (PageMarks):
  // the page's frames, whatever their origins, share the page's places.
  void markPage(QWebEnginePage* page);
  // The page a request to the network routes came from (PageMarks; 0: none
  // named), and the share of the places it takes.
  quint64 pageOf(const QWebEngineUrlRequestJob* job) const;
  QString shareOf(const QWebEngineUrlRequestJob* job) const;

  // Answers a request of the player's scheme (a GET), by its host and path:
  // the player's files, the movie script, the bridge, the socket questions.
  void route(QWebEngineUrlRequestJob* job);

  // The scheme's handlers, by what was asked.
  void serveFile(QWebEngineUrlRequestJob* job);
  void serveMoviesScript(QWebEngineUrlRequestJob* job);
  // "net/relay": the relay's address for the asking origin and the pairs
  // its movies were allowed before, as {"relay": "...", "pairs": [...]}.
  void answerRelay(QWebEngineUrlRequestJob* job);
  // "net/may-connect?h=<host>&p=<port>": whether the origin's movies may use that
  // socket, as {"allowed": true|false}, judged by the relay.
  void answerMayConnect(QWebEngineUrlRequestJob* job);

 private:
  FlashSocketRelay* relay();

  FlashPlayerFiles m_files;
  PageMarks m_marks;
  // What the Flash network holds for all pages together: answers, and bytes
  // waiting for a socket's target. The program stays well under 300 MB.
  static constexpr qint64 kMemoryBudget = 96ll * 1024 * 1024;
  std::shared_ptr<MemoryBudget> m_budget;
  QString m_storeFolder;
  HostResolverRules m_rules;  // the engine's, read once for the bridge and the relay
  std::unique_ptr<FlashNetworkBridge> m_bridge;
  std::unique_ptr<FlashSocketRelay> m_relay;
  bool m_relayTried = false;
  QByteArray m_moviesScript;
  PlayerRequestFilter* m_requestFilter = nullptr;
  QStringList m_served;
};
