/*
 * Gives each case a shown WebBrowser of the session's profile, with helpers that load a page and
 * wait for it, and that read back the colour the screen shows at a page point. SetUp must run
 * before navigate or shown; TearDown deletes the browser, then closes any remaining windows.
 */
#include "support/BrowserWindowTest.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWebEngineView>

#include "app/ProgramSession.h"
#include "support/GuiHelpers.h"
#include "web/WebBrowser.h"

void BrowserWindowTest::SetUp() {
  m_browser = new WebBrowser(gui_test::session().browserProfile());
  m_browser->resize(640, 480);
  m_browser->move(0, 0);
  m_browser->show();
}

void BrowserWindowTest::TearDown() {
  delete m_browser;
  gui_test::closeAllWindows();
}

bool BrowserWindowTest::navigate(const QString& url) {
  bool done = false;
  // Connected before Navigate so a fast load's finish is not missed. The load's success flag is
  // ignored, so a failed load also ends the wait; false means 20 seconds passed.
  QObject::connect(m_browser->page(), &QWebEnginePage::loadFinished, m_browser, [&](bool) { done = true; },
                   Qt::SingleShotConnection);
  m_browser->Navigate(url);
  return gui_test::waitUntil([&] { return done; }, 20000);
}

QColor BrowserWindowTest::shown(QPoint pagePoint) const {
  const QPoint global = m_browser->view()->mapToGlobal(pagePoint);
  // Grabs a 1 by 1 region of the whole screen (window 0) at the mapped global point.
  return QGuiApplication::primaryScreen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage().pixelColor(0, 0);
}

bool BrowserWindowTest::near(QColor a, QColor b) {
  // Each channel must differ by less than 40: red 200 against 235 matches, 200 against 240 does
  // not.
  return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 && qAbs(a.blue() - b.blue()) < 40;
}
