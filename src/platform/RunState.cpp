#include "platform/RunState.h"

#include <QWebEnginePage>

#include "platform/WebBrowser.h"

RunState& RunState::current() {
  static RunState state;
  return state;
}

void RunState::resetToFreshRun() {
  setPagesMuted(false);
  m_toldTopics.clear();
  m_clock.useSystemTime();
}

void RunState::setPagesMuted(bool muted) {
  m_pagesMuted = muted;
  for (WebBrowser* b : std::as_const(m_browsers)) b->page()->setAudioMuted(muted);
}

void RunState::browserMade(WebBrowser* browser) {
  m_browsers << browser;
  browser->page()->setAudioMuted(m_pagesMuted);
}

void RunState::browserGone(WebBrowser* browser) { m_browsers.removeAll(browser); }

bool RunState::firstTimeToTell(const QString& topic) {
  if (m_toldTopics.contains(topic)) return false;
  m_toldTopics.insert(topic);
  return true;
}
