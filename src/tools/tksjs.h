#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include "widgets/ToolWindow.h"

class QAction;
class QLabel;
class QListWidget;
class QMenuBar;

// The batch countdown tool: lists the decorations of the countdown data file
// as day countdowns. Reads the file, never writes it. "Today" and the
// refresh time come from the run's clock.
class tksjs : public QWidget {
  Q_OBJECT
 public:
  tksjs();
  // Builds the list from the data file, keeps the window on top and shows the date of the load.
  void Form_Load();
  // Loads again and shows the date and time of the refresh.
  void shuaxin_Click();
  // Opens the data file in the desktop's text editor; the list is not reloaded.
  void add_Click();

  // Why the list is empty when the data file could not be read; empty otherwise.
  QString note() const;

  QMenuBar* menu = nullptr;
  QAction* add = nullptr;
  QAction* shuaxin = nullptr;
  QListWidget* List1 = nullptr;
  QLabel* Label1 = nullptr;

 private:
  QLabel* m_note = nullptr;
};
