#include "platform/WebBrowser.h"

#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "platform/BrowserPage.h"

namespace {

// Reports each document's completion, frames before the page that holds them.
QWebEngineScript frameCompleteScript() {
  QWebEngineScript script;
  script.setName(QStringLiteral("morvane-frame-complete"));
  script.setInjectionPoint(QWebEngineScript::Deferred);
  script.setRunsOnSubFrames(true);
  script.setWorldId(QWebEngineScript::ApplicationWorld);
  script.setSourceCode(QStringLiteral("(function(){ console.debug(%1 + (window.top === window ? 'top ' : 'frame ') + location.href); })();")
                           .arg(QStringLiteral("'") + BrowserPage::frameCompleteToken() + QStringLiteral("'")));
  return script;
}

}  // namespace

QWebEngineProfile* WebBrowser::sharedProfile() {
  QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
  static const bool scriptAdded = [profile] {
    profile->scripts()->insert(frameCompleteScript());
    return true;
  }();
  (void)scriptAdded;
  return profile;
}

WebBrowser::WebBrowser(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new QWebEngineView(this);
  page_ = new BrowserPage(sharedProfile(), this);
  view_->setPage(page_);
  layout->addWidget(view_);
}

WebBrowser::~WebBrowser() {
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
