#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QSet>

namespace msgbox {
namespace {
Sink& sink() {
  static Sink s;
  return s;
}
QSet<QString>& toldTopics() {
  static QSet<QString> told;
  return told;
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
  if (toldTopics().contains(topic)) return;
  toldTopics().insert(topic);
  show(text, parent);
}

void forgetToldTopics() { toldTopics().clear(); }

Sink setSink(Sink s) {
  Sink previous = sink();
  sink() = std::move(s);
  return previous;
}

}  // namespace msgbox
