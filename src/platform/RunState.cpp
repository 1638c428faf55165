#include "platform/RunState.h"

RunState& RunState::current() {
  static RunState state;
  return state;
}

void RunState::resetToFreshRun() {
  m_toldTopics.clear();
  m_clock.useSystemTime();
}

bool RunState::firstTimeToTell(const QString& topic) {
  if (m_toldTopics.contains(topic)) return false;
  m_toldTopics.insert(topic);
  return true;
}
