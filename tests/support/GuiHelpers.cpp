#include "support/GuiHelpers.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWidget>

#include "platform/MessageBox.h"
#include "platform/WebBrowser.h"
#include "startup/Form0.h"

namespace gui_test {

void closeAllWindows() {
  for (int round = 0; round < 3; ++round) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) w->close();
    Form0::unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

QVariant evaluateInPage(WebBrowser* browser, const QString& script) {
  QVariant result;
  bool done = false;
  browser->page()->runJavaScript(script, QWebEngineScript::MainWorld, [&](const QVariant& v) {
    result = v;
    done = true;
  });
  waitUntil([&] { return done; }, 10000);
  return result;
}

MessageCapture::MessageCapture() : texts_(std::make_shared<QStringList>()) {
  auto texts = texts_;
  msgbox::setSink([texts](const QString& text) { texts->append(text); });
}

MessageCapture::~MessageCapture() { msgbox::setSink({}); }

class ShowRecorder::Filter : public QObject {
 public:
  QStringList shown;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* w = qobject_cast<QWidget*>(watched);
      if (w && w->isWindow() && !shown.contains(QString::fromLatin1(w->metaObject()->className())))
        shown << QString::fromLatin1(w->metaObject()->className());
    }
    return false;
  }
};

ShowRecorder::ShowRecorder() : filter_(new Filter) { qApp->installEventFilter(filter_); }
ShowRecorder::~ShowRecorder() {
  qApp->removeEventFilter(filter_);
  delete filter_;
}
QStringList ShowRecorder::shown() const { return filter_->shown; }

}  // namespace gui_test
