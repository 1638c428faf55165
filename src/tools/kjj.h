#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "widgets/ToolWindow.h"

class QGroupBox;
class QLabel;

// The shortcut-key help window: a row per thing the window's keys do (what
// it does, its keys), on light cyan, kept on top.
class kjj : public QWidget {
  Q_OBJECT
 public:
  struct Row {
    QString what;
    QString keys;
  };
  explicit kjj(const QList<Row>& rows);

  // Keeps the window on top; nothing else.
  void Form_Load();

  QLabel* title = nullptr;
  QList<QLabel*> names;  // one per row, top to bottom
  QList<QLabel*> keys;   // the key text of the same row
  QGroupBox* Frame1 = nullptr;
  QLabel* altText = nullptr;

};
