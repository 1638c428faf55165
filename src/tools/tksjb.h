#pragma once

#include <QPointer>
#include <QWidget>

#include "widgets/ToolWindow.h"

class QAction;
class QMenu;
class QMenuBar;
class BrowserProfile;
class WebBrowser;

// The farm/pasture data pack: four reference charts from the fan site, one
// menu command each, shown in the window's own browser.
class tksjb : public QWidget {
  Q_OBJECT
 public:
  // The charts are shown in a browser of `profile`.
  explicit tksjb(BrowserProfile& profile);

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

};
