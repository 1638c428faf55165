#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

// Watches one page for the ways it stops working: its page process dies (a
// crash, or the system ending it, most often for want of memory), it stops
// answering (a page script in an endless loop), or it cannot be reached at
// all (no network, the server down, a name that does not resolve). A page that
// dies after running a while loads again by itself, once; a second death
// soon after waits for the player, so a page that dies at its start never
// loops. A page is asked for a sign of life every few seconds while it is
// shown, and counts as hung when it has not answered for `hungMs`; the
// program never waits for the answer.
class PageWatch : public QObject {
  Q_OBJECT
 public:
  enum class State {
    Alive,
    Hung,       // not answering; the player may wait or reload
    Dead,       // its process is gone; waits for the player's reload
    Reloading,  // its process is gone; it loads again by itself shortly
    Unreachable,  // its server could not be reached; waits for the player's reload
  };
  struct Timing {
    int pingMs = 2000;            // how often a shown page is asked
    int hungMs = 10000;           // silence that counts as hung
    int autoReloadMs = 3000;      // from a death to the automatic reload
    int minAliveMs = 30000;       // a page must have run this long to come back by itself
    int repeatMs = 5 * 60 * 1000;  // a second death within this waits for the player
  };

  explicit PageWatch(QWebEnginePage* page, QObject* parent = nullptr);

  void setTiming(const Timing& timing);
  const Timing& timing() const { return m_timing; }
  // Only a shown page is asked for signs of life: a hidden one may be throttled.
  void setWatching(bool watching);

  State state() const { return m_state; }
  // Why the page is not alive, in the program's words; empty while alive.
  QString reason() const { return m_reason; }
  // The address of the page when it got into trouble.
  QUrl troubledUrl() const { return m_troubledUrl; }
  // Why a page's server could not be reached, in a sentence of the program's;
  // `errorCode` is the engine's network error (its sign does not matter).
  static QString unreachableReason(int errorCode);
  // Milliseconds until the automatic reload; -1 when none is due.
  int msToReload() const { return m_reloadTimer.isActive() ? m_reloadTimer.remainingTime() : -1; }

  // The player's choices: reload now (a hung page's process is ended
  // first, as it would never take a new document), or wait for a hung page.
  void reload();
  void keepWaiting();

 signals:
  void stateChanged(PageWatch::State state);

 private:
  void died(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);
  void loadingChanged(const QWebEngineLoadingInfo& info);
  void ping();
  void setState(State state, const QString& reason);
  void loadAgain();

  QWebEnginePage* m_page;
  Timing m_timing;
  bool m_watching = false;
  State m_state = State::Alive;
  QString m_reason;
  QUrl m_troubledUrl;
  QTimer m_pingTimer;
  QTimer m_reloadTimer;
  QElapsedTimer m_aliveSince;  // since the page's last load began
  QElapsedTimer m_lastDeath;   // invalid: never died
  QElapsedTimer m_askedAt;     // when the unanswered question went out
  bool m_asking = false;
  quint64 m_question = 0;
  bool m_endingForReload = false;  // the death under way is our own doing
};
