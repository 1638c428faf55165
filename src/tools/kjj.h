#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "tools/ToolWindow.h"

class QGroupBox;
class QLabel;

// The shortcut-key help window: fixed texts on light cyan, kept on top.
class kjj : public QWidget {
  Q_OBJECT
 public:
  // The one window of the run: created and loaded when missing, else only brought forward.
  static kjj* showInstance();
  // The open window, or nullptr.
  static kjj* instance();

  // Keeps the window on top; nothing else.
  void Form_Load();

  QLabel* title = nullptr;
  QList<QLabel*> names;  // one per row, top to bottom
  QList<QLabel*> keys;   // the key text of the same row
  QGroupBox* Frame1 = nullptr;
  QLabel* altText = nullptr;

 private:
  kjj();
  static QPointer<kjj> instance_;
  template <class Window>
  friend Window* tool_window::showSingle(QPointer<Window>&);
};
