#pragma once

#include <QStringList>
#include <functional>
#include <memory>

class QWidget;
class QVariant;
class QString;
class WebBrowser;

namespace gui_test {

// Closes every top-level window and lets deferred deletes run, so the next
// test starts with no window of the program loaded.
void closeAllWindows();

// Runs the event loop until `done` holds or the timeout passes.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 15000);

// Runs `script` in the page's own world (where its scripts keep their state)
// and waits for the result.
QVariant evaluateInPage(WebBrowser* browser, const QString& script);

// Collects message-box texts while alive instead of showing modal boxes.
class MessageCapture {
 public:
  MessageCapture();
  ~MessageCapture();
  QStringList texts() const { return *texts_; }

 private:
  std::shared_ptr<QStringList> texts_;
};

// Records the class names of top-level windows in the order they are shown.
class ShowRecorder {
 public:
  ShowRecorder();
  ~ShowRecorder();
  QStringList shown() const;

 private:
  class Filter;
  Filter* filter_;
};

}  // namespace gui_test
