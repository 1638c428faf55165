#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "widgets/ToolWindow.h"

class QLabel;

// The About window: fixed texts on light yellow, kept on top.
class guanyu : public QWidget {
  Q_OBJECT
 public:
  guanyu();

  // Keeps the window on top; nothing else.
  void Form_Load();

  QLabel* badge = nullptr;
  QLabel* title = nullptr;
  QLabel* heading = nullptr;
  QList<QLabel*> paragraphs;

};
