#include "platform/desktop/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <algorithm>

#include "platform/RunState.h"

namespace msgbox {
namespace {
Sink& sink() {
  static Sink s;
  return s;
}

// A window of the program's that keeps itself above the others (the tools,
// the settings dialog) would hide a box that does not: the box then keeps
// itself above too, and comes over them as the newest of that layer.
bool anyWindowStaysOnTop() {
  const QWidgetList windows = QApplication::topLevelWidgets();
  return std::any_of(windows.begin(), windows.end(), [](const QWidget* w) {
    return w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  });
}
}  // namespace

void show(const QString& text, QWidget* parent) {
  if (sink()) {
    sink()(text);
    return;
  }
  // OK only, the program's title, no icon: the plain box the windows always showed.
  QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok, parent);
  if (anyWindowStaysOnTop()) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
}

void showOnce(const QString& topic, const QString& text, QWidget* parent) {
  if (RunState::current().firstTimeToTell(topic)) show(text, parent);
}

Sink setSink(Sink s) {
  Sink previous = sink();
  sink() = std::move(s);
  return previous;
}

}  // namespace msgbox
