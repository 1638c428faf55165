#include "web/BrowserPage.h"

#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>

#include "web/BrowserProfile.h"
#include "web/flash/FlashPlayer.h"
#include "web/flash/FlashPlayerFiles.h"

BrowserPage::BrowserPage(BrowserProfile& profile, QObject* parent)
    : QWebEnginePage(profile.profile(), parent), m_profile(profile) {
  scripts().insert(profile.pageScripts());
  if (FlashPlayer* player = profile.flashPlayer()) player->markPage(this);
  connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature feature) {
    if (m_silent) setFeaturePermission(origin, feature, PermissionDeniedByUser);
  });
  connect(this, &QWebEnginePage::loadStarted, this, [this] {
    ++m_loadSerial;
    m_topReported = false;
  });
  // The top document normally reports through the frame script, after its
  // frames, in page order. Pages where no script runs (error pages) report
  // from here once the script has had its chance.
  connect(this, &QWebEnginePage::loadFinished, this, [this](bool) {
    const int serial = m_loadSerial;
    QTimer::singleShot(1000, this, [this, serial] {
      if (serial != m_loadSerial || m_topReported) return;
      m_topReported = true;
      emit documentComplete(url().toString());
    });
  });
}

bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  // The player's scheme serves the player's scripts and the answers of the
  // movies' requests to the page's own script; none of it is a document.
  // One shown in a frame would run in the scheme's origin, which every page
  // shares, and could read another page's answers there.
  // The engine asks this after the page's beforeunload was answered: the leave is done.
  if (isMainFrame) m_leaving = false;
  if (url.scheme().toLatin1() == FlashPlayerFiles::scheme()) return false;
  return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage* BrowserPage::createWindow(WebWindowType) {
  return m_newWindowHandler ? m_newWindowHandler() : nullptr;
}

void BrowserPage::javaScriptAlert(const QUrl& origin, const QString& msg) {
  if (!m_silent) QWebEnginePage::javaScriptAlert(origin, msg);
}

bool BrowserPage::javaScriptConfirm(const QUrl& origin, const QString& msg) {
  // The engine asks a page's beforeunload question here: the program's own
  // navigation leaves; otherwise a silent browser answers no, as to any question.
  if (m_leaving) return true;
  return m_silent ? false : QWebEnginePage::javaScriptConfirm(origin, msg);
}

bool BrowserPage::javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& defaultValue, QString* result) {
  return m_silent ? false : QWebEnginePage::javaScriptPrompt(origin, msg, defaultValue, result);
}

void BrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) {
  // Page console output is not ours to print; only our own scripts' reports matter.
  if (qEnvironmentVariableIsSet("MORVANE_DEBUG_CONSOLE")) qWarning("console: %s", qPrintable(message));
  if (message.startsWith(BrowserProfile::missingPlayerToken())) {
    m_profile.reportMissingPlayer();
    return;
  }
  if (!message.startsWith(BrowserProfile::frameCompleteToken())) return;
  const QString report = message.mid(BrowserProfile::frameCompleteToken().size());
  if (report.startsWith(QLatin1String("frame "))) {
    emit documentComplete(report.mid(6));
  } else if (report.startsWith(QLatin1String("top ")) && !m_topReported) {
    m_topReported = true;
    emit documentComplete(report.mid(4));
  }
}
