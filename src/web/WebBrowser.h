#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>

class QWebEngineView;
class QWebEnginePage;
class QWebEngineProfile;
class BrowserPage;
class BrowserProfile;
class PageTroublePanel;
class PageWatch;

// The embedded browser control: a QWebEngineView with the operations and
// events the windows expect of a browser control. Events are plain signals;
// the main window connects its handlers to them.
class WebBrowser : public QWidget {
  Q_OBJECT
 public:
  // Pages open in `profile`, which must outlive the browser.
  explicit WebBrowser(BrowserProfile& profile, QWidget* parent = nullptr);
  ~WebBrowser() override;

  void Navigate(const QString& url);
  // Return false when there is no history in that direction.
  bool GoBack();
  bool GoForward();
  // Reloads through the page watch, as its own reload button does.
  void Refresh();

  // Whether the page holds the screen (its own request, granted), and the way out.
  bool isFullScreen() const;
  void exitFullScreen();

  // No dialogs of any kind from the page (scripts, certificates, permissions).
  void setSilent(bool silent);
  bool Silent() const;
  // A browser that may receive a page's new-window request.
  void setRegisterAsBrowser(bool value) { m_registerAsBrowser = value; }
  bool RegisterAsBrowser() const { return m_registerAsBrowser; }

  QUrl currentUrl() const;
  QWebEngineView* view() const { return m_view; }
  QWebEnginePage* page() const;

  // Decides what a page's request for a new window becomes: the handler
  // returns the browser that continues it, or null to drop it. Without a
  // handler every such request is dropped.
  using NewWindowHandler = std::function<WebBrowser*()>;
  void setNewWindowHandler(NewWindowHandler handler);

  // Runs `script` in an isolated world of the top document and hands the result back.
  void runScript(const QString& script, const std::function<void(const QVariant&)>& done);

  // Whether the page's process died or the page stopped answering, and
  // what the browser area shows meanwhile.
  PageWatch* pageWatch() const { return m_watch; }
  PageTroublePanel* troublePanel() const { return m_troublePanel; }

 signals:
  void StatusTextChange(const QString& text);
  void DownloadBegin();
  // A document completed: the top document and every frame, frames first.
  void DocumentComplete(const QString& url);
  // A page script asks to close the browser; `cancel` starts false.
  void WindowClosing(bool isChildWindow, bool* cancel);
  // The page died or stopped answering (true), or is back (false).
  void PageTroubleChange(bool troubled);
  // The page asked for the whole screen (true), or gave it back (false).
  void FullScreenChange(bool on);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  BrowserProfile& m_profile;
  QWebEngineView* m_view = nullptr;
  BrowserPage* m_page = nullptr;
  PageWatch* m_watch = nullptr;
  PageTroublePanel* m_troublePanel = nullptr;
  bool m_registerAsBrowser = false;
  bool m_troubleShown = false;
  bool m_fullScreen = false;
};
