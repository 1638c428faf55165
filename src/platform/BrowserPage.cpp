/*
 * Adapts a web engine page to the WebBrowser that owns it: page signals become the owner's events,
 * and while the owner is Silent, dialogs, file choosers and feature permissions are refused.
 * Document completion arrives as console lines from the program's own scripts, recognised by a
 * per-run token; a load serial and a flag report the top document once per load, with a timer as
 * the fallback when no script reported.
 */
#include "platform/BrowserPage.h"

#include <QRandomGenerator>
#include <QTimer>
#include <QWebEngineProfile>

#include "platform/BrowserProfile.h"
#include "platform/WebBrowser.h"

BrowserPage::BrowserPage(BrowserProfile& profile, WebBrowser* owner)
    : QWebEnginePage(profile.profile(), owner), profile_(profile), owner_(owner) {
  connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature feature) {
    // When not Silent the request is left undecided here.
    if (owner_->Silent()) setFeaturePermission(origin, feature, PermissionDeniedByUser);
  });
  connect(this, &QWebEnginePage::windowCloseRequested, this, [this] {
    // The owner's handlers may set cancel to keep the window open.
    bool cancel = false;
    emit owner_->WindowClosing(false, &cancel);
    if (!cancel) owner_->window()->close();
  });
  connect(this, &QWebEnginePage::linkHovered, owner_, &WebBrowser::StatusTextChange);
  connect(this, &QWebEnginePage::loadStarted, owner_, &WebBrowser::DownloadBegin);
  connect(this, &QWebEnginePage::loadStarted, this, [this] {
    // Bumping the serial makes a pending fallback timer from an earlier load return without
    // reporting.
    ++loadSerial_;
    topReported_ = false;
  });
  // The top document normally reports through the frame script, after its
  // frames, in page order. Pages where no script runs (error pages) report
  // from here once the script has had its chance.
  connect(this, &QWebEnginePage::loadFinished, this, [this](bool) {
    const int serial = loadSerial_;
    // A new load starting within the second changes loadSerial_, so this stale timer does nothing.
    QTimer::singleShot(1000, this, [this, serial] {
      if (serial != loadSerial_ || topReported_) return;
      topReported_ = true;
      emit owner_->DocumentComplete(url().toString());
    });
  });
}

QString BrowserPage::frameCompleteToken() {
  // Random per run, so a page cannot fake a completion by logging the same text.
  static const QString token =
      QStringLiteral("morvane-frame-complete-%1 ").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
  return token;
}

QWebEnginePage* BrowserPage::createWindow(WebWindowType) {
  // With no handler, or one that returns null, the engine gets null and no new window opens.
  WebBrowser* target = owner_->newWindowHandler_ ? owner_->newWindowHandler_() : nullptr;
  return target ? target->page() : nullptr;
}

void BrowserPage::javaScriptAlert(const QUrl& origin, const QString& msg) {
  if (!owner_->Silent()) QWebEnginePage::javaScriptAlert(origin, msg);
}

bool BrowserPage::javaScriptConfirm(const QUrl& origin, const QString& msg) {
  return owner_->Silent() ? false : QWebEnginePage::javaScriptConfirm(origin, msg);
}

bool BrowserPage::javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& defaultValue, QString* result) {
  return owner_->Silent() ? false : QWebEnginePage::javaScriptPrompt(origin, msg, defaultValue, result);
}

void BrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) {
  // Page console output is not ours to print; only our own scripts' reports matter.
  if (qEnvironmentVariableIsSet("MORVANE_DEBUG_CONSOLE")) qWarning("console: %s", qPrintable(message));
  if (message.startsWith(BrowserProfile::missingPlayerToken())) {
    profile_.reportMissingPlayer();
    return;
  }
  // Only lines carrying the token count; each "frame " report is passed on, while a "top " report
  // is passed only once per load and also stops the timer fallback.
  if (!message.startsWith(frameCompleteToken())) return;
  const QString report = message.mid(frameCompleteToken().size());
  if (report.startsWith(QLatin1String("frame "))) {
    emit owner_->DocumentComplete(report.mid(6));
  } else if (report.startsWith(QLatin1String("top ")) && !topReported_) {
    topReported_ = true;
    emit owner_->DocumentComplete(report.mid(4));
  }
}

QStringList BrowserPage::chooseFiles(FileSelectionMode mode, const QStringList& oldFiles, const QStringList& accepted) {
  return owner_->Silent() ? QStringList() : QWebEnginePage::chooseFiles(mode, oldFiles, accepted);
}
