#pragma once

#include <QtGlobal>
#include <atomic>

// The bytes the Flash network holds for all pages together (answers being
// received or waiting for their page, bytes a socket's target has not read
// yet), against one bound: what pages make the program hold stays bounded
// whatever they do. Shared by the bridge, its transfers' thread and the
// socket relay. Header only: the HTTP module uses it too.
class MemoryBudget {
 public:
  explicit MemoryBudget(qint64 limit) : m_limit(limit) {}

  // Takes `bytes`, or nothing (false) when they would pass the bound.
  bool take(qint64 bytes) {
    qint64 held = m_held.load();
    do {
      if (held + bytes > m_limit.load()) return false;
    } while (!m_held.compare_exchange_weak(held, held + bytes));
    return true;
  }
  void give(qint64 bytes) { m_held.fetch_sub(bytes); }

  qint64 held() const { return m_held.load(); }
  qint64 limit() const { return m_limit.load(); }
  void setLimit(qint64 limit) { m_limit.store(limit); }

 private:
  std::atomic<qint64> m_held{0};
  std::atomic<qint64> m_limit;
};
