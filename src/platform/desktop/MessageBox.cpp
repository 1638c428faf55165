#include "platform/desktop/MessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "platform/RunState.h"

namespace msgbox {
namespace {
Sink& sink() {
  static Sink s;
  return s;
}
}  // namespace

void show(const QString& text, QWidget* parent) {
  if (sink()) {
    sink()(text);
    return;
  }
  // OK only, the program's title, no icon: the plain box the windows always showed.
  QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok, parent);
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
