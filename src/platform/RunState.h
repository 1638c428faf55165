#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "platform/Clock.h"

class QWebEnginePage;

// What one run of the program holds for all its windows at once: the live
// pages and whether they are muted, the zooms chosen, the topics already
// told once, and the clock the windows read. One owner, so that a test can
// give each case the state of a fresh run.
class RunState {
 public:
  static RunState& current();

  // As a new run starts: pages' sound on, no zoom chosen, nothing told yet, the system's time.
  void resetToFreshRun();

  // Mutes or unmutes the sound of every page, now and later made.
  void setPagesMuted(bool muted);
  bool pagesMuted() const { return m_pagesMuted; }
  // A browser's page came or went; a new one takes the mute setting at once.
  void pageMade(QWebEnginePage* page);
  void pageGone(QWebEnginePage* page);

  // The zoom chosen in this run for pages of `host`, also where the
  // preferences file could not keep it; none for a host without one.
  void setChosenZoom(const QString& host, double factor);
  std::optional<double> chosenZoom(const QString& host) const;

  // True the first time `topic` is asked about in this run, false after.
  bool firstTimeToTell(const QString& topic);

  Clock& clock() { return m_clock; }

 private:
  QList<QWebEnginePage*> m_pages;
  bool m_pagesMuted = false;
  QHash<QString, double> m_chosenZooms;  // by host, in lower case
  QSet<QString> m_toldTopics;
  Clock m_clock;
};
