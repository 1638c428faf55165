#pragma once

#include <QString>
#include <QWebEnginePage>
#include <functional>

class BrowserProfile;

// The page behind a WebBrowser: hands a new-window request to its handler,
// keeps the page silent when asked, and reports document completions.
class BrowserPage : public QWebEnginePage {
  Q_OBJECT
 public:
  BrowserPage(BrowserProfile& profile, QObject* parent);

  // No dialogs of the browser's own from the page (script boxes, certificates,
  // permissions). The player's own file chooser still opens: an upload is the player's choice.
  void setSilent(bool silent) { m_silent = silent; }
  bool silent() const { return m_silent; }

  // The program's own navigation comes next: a page that asks to be kept on
  // leaving (beforeunload) is left without asking, so it never traps the window.
  void leaveWithoutAsking() { m_leaving = true; }

  // Returns the page that continues a new-window request, or null to drop it.
  using NewWindowHandler = std::function<QWebEnginePage*()>;
  void setNewWindowHandler(NewWindowHandler handler) { m_newWindowHandler = std::move(handler); }

 signals:
  // A document completed: the top document and every frame, frames first.
  void documentComplete(const QString& url);

 protected:
  QWebEnginePage* createWindow(WebWindowType type) override;
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
  bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
  bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                        QString* result) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                const QString& sourceID) override;

 private:
  BrowserProfile& m_profile;
  bool m_silent = false;
  NewWindowHandler m_newWindowHandler;
  int m_loadSerial = 0;
  bool m_topReported = false;
  bool m_leaving = false;
};
