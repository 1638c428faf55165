/*
 * Wraps a QWebEngineView and a BrowserPage into one widget, turning the page's signals into the
 * browser-control signals the windows connect to, and attaches a PageWatch with its
 * PageTroublePanel overlay. Watching follows visibility: showing the widget starts the watch's
 * pings, hiding stops them. Every program-driven navigation first tells the page to leave without
 * asking. Teardown runs in a fixed order: profile told, panel, watch, view detached, page.
 */
#include "web/WebBrowser.h"

#include <QDebug>
#include <QVBoxLayout>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "web/BrowserPage.h"
#include "web/BrowserProfile.h"
#include "web/PageTroublePanel.h"
#include "web/PageWatch.h"

WebBrowser::WebBrowser(BrowserProfile& profile, QWidget* parent) : QWidget(parent), m_profile(profile) {
  // No margins, so the view fills the widget edge to edge.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_view = new QWebEngineView(this);
  m_page = new BrowserPage(profile, this);
  connect(m_page, &QWebEnginePage::linkHovered, this, &WebBrowser::StatusTextChange);
  connect(m_page, &QWebEnginePage::loadStarted, this, &WebBrowser::DownloadBegin);
  connect(m_page, &BrowserPage::documentComplete, this, &WebBrowser::DocumentComplete);
  connect(m_page, &QWebEnginePage::windowCloseRequested, this, [this] {
    bool cancel = false;
    // A handler that sets cancel to true keeps the window open; otherwise the top-level window
    // holding this widget is closed.
    emit WindowClosing(false, &cancel);
    if (!cancel) window()->close();
  });
  // Granted at once: the window shows the page area alone while it lasts.
  connect(m_page, &QWebEnginePage::fullScreenRequested, this, [this](QWebEngineFullScreenRequest request) {
    request.accept();
    // A request that repeats the current state is accepted but emits nothing.
    if (m_fullScreen == request.toggleOn()) return;
    m_fullScreen = request.toggleOn();
    emit FullScreenChange(m_fullScreen);
  });
  // A page process that dies leaves full screen with it.
  connect(m_page, &QWebEnginePage::renderProcessTerminated, this, [this] {
    if (!m_fullScreen) return;
    m_fullScreen = false;
    emit FullScreenChange(false);
  });
  m_view->setPage(m_page);
  layout->addWidget(m_view);
  // Paired with pageGone in the destructor, while the page still exists.
  m_profile.pageMade(m_page);
  m_watch = new PageWatch(m_page, this);
  // The panel holds a reference to the watch, so the watch must outlive it.
  m_troublePanel = new PageTroublePanel(*m_watch, this);
  connect(m_watch, &PageWatch::stateChanged, this, [this](PageWatch::State state) {
    const bool troubled = state != PageWatch::State::Alive;
    // One line in the log names the window and the page.
    if (troubled)
      qWarning().noquote() << "Page trouble in window" << ('"' + window()->windowTitle() + '"') << ':'
                           << m_watch->troubledUrl().toDisplayString() << '-' << m_watch->reason();
    // Only the step between alive and troubled is signalled: Hung then Dead logs twice but emits
    // true once.
    if (troubled == m_troubleShown) return;
    m_troubleShown = troubled;
    emit PageTroubleChange(troubled);
  });
}

void WebBrowser::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A shown page is pinged for signs of life.
  m_watch->setWatching(true);
}

void WebBrowser::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  m_watch->setWatching(false);
}

void WebBrowser::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Kept over the whole area even while the panel is hidden.
  m_troublePanel->setGeometry(rect());
}

WebBrowser::~WebBrowser() {
  m_profile.pageGone(m_page);
  // Panel first, as it refers to the watch.
  delete m_troublePanel;
  delete m_watch;
  // The page must go before the view that shows it.
  m_view->setPage(nullptr);
  delete m_page;
}

QWebEnginePage* WebBrowser::page() const { return m_page; }

// The program's own navigations always leave the page shown, whatever it asks.
void WebBrowser::Navigate(const QString& url) {
  m_page->leaveWithoutAsking();
  m_view->setUrl(QUrl(url));
}

bool WebBrowser::GoBack() {
  // With nothing to go back to, the page is left untouched.
  if (!m_page->history()->canGoBack()) return false;
  m_page->leaveWithoutAsking();
  m_page->history()->back();
  return true;
}

bool WebBrowser::GoForward() {
  if (!m_page->history()->canGoForward()) return false;
  m_page->leaveWithoutAsking();
  m_page->history()->forward();
  return true;
}

// One door for every reload: the watch ends a hung page's process first.
void WebBrowser::Refresh() {
  m_page->leaveWithoutAsking();
  m_watch->reload();
}

bool WebBrowser::isFullScreen() const { return m_fullScreen; }

void WebBrowser::exitFullScreen() {
  // The engine answers with a fullScreenRequested turning off, which the handler above turns into
  // FullScreenChange(false).
  if (m_fullScreen) m_page->triggerAction(QWebEnginePage::ExitFullScreen);
}

void WebBrowser::setSilent(bool silent) { m_page->setSilent(silent); }
bool WebBrowser::Silent() const { return m_page->silent(); }

void WebBrowser::setNewWindowHandler(NewWindowHandler handler) {
  // A null handler clears the page's handler, so new-window requests are dropped.
  if (!handler) {
    m_page->setNewWindowHandler(nullptr);
    return;
  }
  // The page's handler maps the chosen browser to its page; a null browser yields null, dropping
  // the request.
  m_page->setNewWindowHandler([handler = std::move(handler)]() -> QWebEnginePage* {
    WebBrowser* target = handler();
    return target ? target->page() : nullptr;
  });
}

QUrl WebBrowser::currentUrl() const { return m_page->url(); }

void WebBrowser::runScript(const QString& script, const std::function<void(const QVariant&)>& done) {
  // The isolated world keeps the script's variables apart from the page's own scripts.
  m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld, done);
}
