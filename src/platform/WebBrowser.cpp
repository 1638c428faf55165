#include "platform/WebBrowser.h"

#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "platform/BrowserPage.h"
#include "platform/BrowserProfile.h"


namespace {
QList<WebBrowser*>& allBrowsers() {
  static QList<WebBrowser*> browsers;
  return browsers;
}
bool g_allMuted = false;
}  // namespace

void WebBrowser::setAllAudioMuted(bool muted) {
  g_allMuted = muted;
  for (WebBrowser* b : std::as_const(allBrowsers())) b->page()->setAudioMuted(muted);
}

bool WebBrowser::allAudioMuted() { return g_allMuted; }

WebBrowser::WebBrowser(BrowserProfile& profile, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new QWebEngineView(this);
  page_ = new BrowserPage(profile, this);
  view_->setPage(page_);
  layout->addWidget(view_);
  page_->setAudioMuted(g_allMuted);
  allBrowsers() << this;
}

WebBrowser::~WebBrowser() {
  allBrowsers().removeAll(this);
  // The page must go before the view that shows it.
  view_->setPage(nullptr);
  delete page_;
}

QWebEnginePage* WebBrowser::page() const { return page_; }

void WebBrowser::Navigate(const QString& url) { view_->setUrl(QUrl(url)); }

bool WebBrowser::GoBack() {
  if (!page_->history()->canGoBack()) return false;
  page_->history()->back();
  return true;
}

bool WebBrowser::GoForward() {
  if (!page_->history()->canGoForward()) return false;
  page_->history()->forward();
  return true;
}

void WebBrowser::Refresh() { page_->triggerAction(QWebEnginePage::Reload); }

void WebBrowser::setSilent(bool silent) { silent_ = silent; }

QUrl WebBrowser::currentUrl() const { return page_->url(); }

void WebBrowser::runScript(const QString& script, const std::function<void(const QVariant&)>& done) {
  page_->runJavaScript(script, QWebEngineScript::ApplicationWorld, done);
}
