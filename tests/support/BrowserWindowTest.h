#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QPoint>
#include <QString>

class WebBrowser;

// A test with one browser of the program's session, 640 x 480 at the top
// left of the screen, made for each case and deleted after it.
class BrowserWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens `url` and waits for its load to finish.
  bool navigate(const QString& url);
  // What the X server shows at a point of the page (CSS pixels, scale 1).
  QColor shown(QPoint pagePoint) const;
  // Colours within a small distance of each other (the renderers blend edges).
  static bool near(QColor a, QColor b);

  WebBrowser* m_browser = nullptr;
};
