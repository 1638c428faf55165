#pragma once

#include <QString>
#include <QWebEnginePage>

class BrowserProfile;
class WebBrowser;

// The page behind a WebBrowser: decides what a new-window request becomes,
// keeps the page silent, and reports frame completions to its browser.
class BrowserPage : public QWebEnginePage {
  Q_OBJECT
 public:
  BrowserPage(BrowserProfile& profile, WebBrowser* owner);

  // Console prefix with which the frame script reports a completed frame.
  static QString frameCompleteToken();

 protected:
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
  bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
  bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                        QString* result) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                const QString& sourceID) override;
  QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles, const QStringList& acceptedMimeTypes) override;

 private:
  BrowserProfile& profile_;
  WebBrowser* owner_;
  int loadSerial_ = 0;
  bool topReported_ = false;
};
