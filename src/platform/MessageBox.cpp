#include "platform/MessageBox.h"

#include <QMessageBox>

#include "startup/AppTitle.h"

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
  QMessageBox::information(parent, appTitle(), text, QMessageBox::Ok);
}

Sink setSink(Sink s) {
  Sink previous = sink();
  sink() = std::move(s);
  return previous;
}

}  // namespace msgbox
