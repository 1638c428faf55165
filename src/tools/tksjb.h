#pragma once

#include <QPointer>
#include <QWidget>

#include "tools/ToolWindow.h"

class QAction;
class QMenu;
class QMenuBar;
class WebBrowser;

// The farm/pasture data pack: four reference charts from the fan site, one
// menu command each, shown in the window's own browser.
class tksjb : public QWidget {
  Q_OBJECT
 public:
  // The one window of the run: created and loaded when missing, else only brought forward.
  static tksjb* showInstance();
  // The open window, or nullptr.
  static tksjb* instance();

  // Full address of a chart on the fan site, e.g. "/news/2009/happyfarm/1.gif".
  static QString imageUrl(const QString& path);

  // Keeps the window on top and shows the shop crop chart.
  void Form_Load();
  void nc01_Click();
  void nc02_Click();
  void mc01_Click();
  void mc02_Click();
  // The browser's own reload of the page on display.
  void shuaxin_Click();

  QMenuBar* menu = nullptr;
  QMenu* ncsj = nullptr;
  QAction* nc01 = nullptr;
  QAction* nc02 = nullptr;
  QMenu* mcsj = nullptr;
  QAction* mc01 = nullptr;
  QAction* mc02 = nullptr;
  QAction* shuaxin = nullptr;
  WebBrowser* WebBrowser1 = nullptr;

 private:
  tksjb();
  static QPointer<tksjb> instance_;
  template <class Window>
  friend Window* tool_window::showSingle(QPointer<Window>&);
};
