#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "tools/ToolWindow.h"

class QLabel;

// The About window: fixed texts on light yellow, kept on top.
class guanyu : public QWidget {
  Q_OBJECT
 public:
  // The one window of the run: created and loaded when missing, else only brought forward.
  static guanyu* showInstance();
  // The open window, or nullptr.
  static guanyu* instance();

  // Keeps the window on top; nothing else.
  void Form_Load();

  QLabel* badge = nullptr;
  QLabel* title = nullptr;
  QLabel* heading = nullptr;
  QList<QLabel*> paragraphs;

 private:
  guanyu();
  static QPointer<guanyu> instance_;
  template <class Window>
  friend Window* tool_window::showSingle(QPointer<Window>&);
};
