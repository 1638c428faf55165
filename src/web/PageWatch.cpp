#include "web/PageWatch.h"

#include <QWebEngineScript>

#include "platform/process/ProcessEnd.h"

PageWatch::PageWatch(QWebEnginePage* page, QObject* parent) : QObject(parent), m_page(page) {
  m_aliveSince.start();
  m_reloadTimer.setSingleShot(true);
  connect(&m_reloadTimer, &QTimer::timeout, this, &PageWatch::loadAgain);
  connect(&m_pingTimer, &QTimer::timeout, this, &PageWatch::ping);
  connect(m_page, &QWebEnginePage::renderProcessTerminated, this, &PageWatch::died);
  connect(m_page, &QWebEnginePage::loadingChanged, this, &PageWatch::loadingChanged);
  connect(m_page, &QWebEnginePage::loadStarted, this, [this] {
    m_aliveSince.restart();
    // A question to the old document may never be answered: ask the new one.
    m_asking = false;
    ++m_question;
  });
  setTiming(m_timing);
}

void PageWatch::setTiming(const Timing& timing) {
  m_timing = timing;
  m_pingTimer.setInterval(m_timing.pingMs);
}

void PageWatch::setWatching(bool watching) {
  m_watching = watching;
  if (watching) {
    m_pingTimer.start();
  } else {
    m_pingTimer.stop();
    // Hidden, it may be throttled: its silence then says nothing.
    m_asking = false;
    ++m_question;
  }
}

void PageWatch::setState(State state, const QString& reason) {
  m_reason = reason;
  if (state != State::Alive && m_state == State::Alive) m_troubledUrl = m_page->url();
  if (state == m_state) return;
  m_state = state;
  emit stateChanged(state);
}

void PageWatch::died(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
  m_asking = false;
  ++m_question;
  if (status == QWebEnginePage::NormalTerminationStatus && !m_endingForReload) return;  // a page process that closed in order
  if (m_endingForReload) {
    // The player chose to reload a hung page: its process is gone now.
    m_endingForReload = false;
    return loadAgain();
  }
  const bool ranAWhile = m_aliveSince.elapsed() >= m_timing.minAliveMs;
  const bool diedLately = m_lastDeath.isValid() && m_lastDeath.elapsed() < m_timing.repeatMs;
  m_lastDeath.restart();
  QString why;
  switch (status) {
    case QWebEnginePage::KilledTerminationStatus:
      why = QStringLiteral("网页进程被系统结束了，多半是内存不足。");
      break;
    case QWebEnginePage::CrashedTerminationStatus:
      why = QStringLiteral("网页进程崩溃了（退出码 %1）。").arg(exitCode);
      break;
    default:
      why = QStringLiteral("网页进程意外退出了（退出码 %1）。").arg(exitCode);
      break;
  }
  if (ranAWhile && !diedLately) {
    m_reloadTimer.start(m_timing.autoReloadMs);
    setState(State::Reloading, why);
  } else {
    setState(State::Dead, why);
  }
}

QString PageWatch::unreachableReason(int errorCode) {
  switch (qAbs(errorCode)) {
    case 102:  // refused
      return QStringLiteral("服务器拒绝了连接，游戏服务器可能暂时停止了服务。");
    case 105:  // the name does not resolve
    case 137:
      return QStringLiteral("找不到这个网址的服务器（域名无法解析），请检查网络连接。");
    case 106:
      return QStringLiteral("电脑没有连接到网络。");
    case 7:
    case 118:
      return QStringLiteral("连接服务器超时，网络可能不通，或者服务器太忙。");
    case 109:
      return QStringLiteral("无法到达服务器的地址，请检查网络连接。");
    case 100:
    case 101:
    case 324:
      return QStringLiteral("与服务器的连接中断了，没有收到网页。");
    case 21:
      return QStringLiteral("网络连接发生了变化，网页没有打开。");
    default:
      return QStringLiteral("无法连接到服务器（网络错误 %1）。").arg(qAbs(errorCode));
  }
}

void PageWatch::loadingChanged(const QWebEngineLoadingInfo& info) {
  // Any page loading (a link, a button, a key; not the engine's error page)
  // takes a dead or unreachable page's message away.
  if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus && !info.isErrorPage() &&
      (m_state == State::Dead || m_state == State::Reloading || m_state == State::Unreachable)) {
    m_reloadTimer.stop();
    setState(State::Alive, {});
    return;
  }
  if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus) return;
  const bool network = info.errorDomain() == QWebEngineLoadingInfo::ConnectionErrorDomain ||
                       info.errorDomain() == QWebEngineLoadingInfo::DnsErrorDomain;
  // A load given up for another one (-3, aborted) is no trouble.
  if (!network || qAbs(info.errorCode()) == 3) return;
  if (m_state != State::Alive && m_state != State::Unreachable) return;
  // Told again when already unreachable: the address may be another than the last time's.
  m_reason = unreachableReason(info.errorCode());
  m_troubledUrl = info.url();
  m_state = State::Unreachable;
  emit stateChanged(m_state);
}

void PageWatch::ping() {
  if (!m_watching || m_state == State::Dead || m_state == State::Reloading) return;
  if (m_asking) {
    if (m_state == State::Alive && m_askedAt.elapsed() >= m_timing.hungMs)
      setState(State::Hung, QStringLiteral("网页长时间没有响应，页面上的脚本可能陷入了死循环。"));
    return;
  }
  m_asking = true;
  m_askedAt.restart();
  const quint64 question = ++m_question;
  // The answer comes when the page's main thread is free again; nothing here waits for it.
  m_page->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld, [this, question](const QVariant&) {
    if (question != m_question) return;
    m_asking = false;
    if (m_state == State::Hung) setState(State::Alive, {});
  });
}

void PageWatch::keepWaiting() {
  if (m_state != State::Hung) return;
  // Another full spell of silence before the player is asked again.
  m_askedAt.restart();
  setState(State::Alive, {});
}

void PageWatch::reload() {
  if (m_state == State::Hung) {
    // A hung page's process would never take a new document: it is ended first.
    m_endingForReload = true;
    if (process_end::killNow(m_page->renderProcessPid())) return;
    m_endingForReload = false;
  }
  loadAgain();
}

void PageWatch::loadAgain() {
  m_reloadTimer.stop();
  m_asking = false;
  ++m_question;
  setState(State::Alive, {});
  if (m_page->url().isValid() && !m_page->url().isEmpty())
    m_page->triggerAction(QWebEnginePage::Reload);
  else if (m_troubledUrl.isValid())
    m_page->load(m_troubledUrl);
}
