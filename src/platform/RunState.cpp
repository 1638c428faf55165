#include "platform/RunState.h"

#include <QWebEnginePage>

RunState& RunState::current() {
  static RunState state;
  return state;
}

void RunState::resetToFreshRun() {
  setPagesMuted(false);
  m_chosenZooms.clear();
  m_toldTopics.clear();
  m_clock.useSystemTime();
}

void RunState::setPagesMuted(bool muted) {
  m_pagesMuted = muted;
  for (QWebEnginePage* page : std::as_const(m_pages)) page->setAudioMuted(muted);
}

void RunState::pageMade(QWebEnginePage* page) {
  m_pages << page;
  page->setAudioMuted(m_pagesMuted);
}

void RunState::pageGone(QWebEnginePage* page) { m_pages.removeAll(page); }

void RunState::setChosenZoom(const QString& host, double factor) {
  if (!host.isEmpty()) m_chosenZooms.insert(host.toLower(), factor);
}

std::optional<double> RunState::chosenZoom(const QString& host) const {
  const auto chosen = m_chosenZooms.constFind(host.toLower());
  if (chosen == m_chosenZooms.cend()) return std::nullopt;
  return *chosen;
}

bool RunState::firstTimeToTell(const QString& topic) {
  if (m_toldTopics.contains(topic)) return false;
  m_toldTopics.insert(topic);
  return true;
}
