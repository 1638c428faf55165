#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include "platform/Clock.h"

class QWebEnginePage;

// What one run of the program holds for all its windows at once: the live
// pages and whether they are muted, the topics already told once,
// and the clock the windows read. One owner, so that a test can give each
// case the state of a fresh run.
class RunState {
 public:
  static RunState& current();

  // As a new run starts: pages' sound on, nothing told yet, the system's time.
  void resetToFreshRun();

  // Mutes or unmutes the sound of every page, now and later made.
  void setPagesMuted(bool muted);
  bool pagesMuted() const { return m_pagesMuted; }
  // A browser's page came or went; a new one takes the mute setting at once.
  void pageMade(QWebEnginePage* page);
  void pageGone(QWebEnginePage* page);

  // True the first time `topic` is asked about in this run, false after.
  bool firstTimeToTell(const QString& topic);

  Clock& clock() { return m_clock; }

 private:
  QList<QWebEnginePage*> m_pages;
  bool m_pagesMuted = false;
  QSet<QString> m_toldTopics;
  Clock m_clock;
};
