// The program speaks Chinese whatever the desktop's locale: this test runs
// with LANG, LC_ALL and LANGUAGE unset, as under a launcher that clears them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "support/BrowserWindowTest.h"
#include "support/GuiHelpers.h"
#include "web/WebBrowser.h"

namespace {

class QtChineseTexts : public BrowserWindowTest {};

TEST_F(QtChineseTexts, QtsOwnButtonsAreChinese) {
  ASSERT_TRUE(qEnvironmentVariableIsEmpty("LANG") && qEnvironmentVariableIsEmpty("LC_ALL"));
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Morvane"), QStringLiteral("测试"), QMessageBox::Ok);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
  if (!qEnvironmentVariableIsEmpty("MORVANE_SCREENSHOTS")) {
    box.show();
    gui_test::screenshotIfAsked(QStringLiteral("message-box-without-lang"));
    box.hide();
  }
  QDialogButtonBox buttons(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
}

TEST_F(QtChineseTexts, TheEngineAndItsPageMenuAreChinese) {
  ASSERT_TRUE(navigate(QStringLiteral("http://user.qzone.qq.com/texts.html")));
  EXPECT_EQ(gui_test::evaluateInPage(m_browser, QStringLiteral("navigator.language")).toString(), QStringLiteral("zh-CN"));
  if (!qEnvironmentVariableIsEmpty("MORVANE_SCREENSHOTS")) {
    // The page's own menu, as the player's right click opens it.
    QWidget* page = m_browser->view()->focusProxy() ? m_browser->view()->focusProxy() : m_browser->view();
    gui_test::xClick(page->mapToGlobal(QPoint(120, 120)), 3);
    gui_test::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }, 5000);
    gui_test::screenshotIfAsked(QStringLiteral("page-menu-without-lang"));
    if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
  }
  for (QWebEnginePage::WebAction action : {QWebEnginePage::Back, QWebEnginePage::Forward, QWebEnginePage::Reload,
                                           QWebEnginePage::SavePage, QWebEnginePage::ViewSource}) {
    const QString text = m_browser->page()->action(action)->text();
    SCOPED_TRACE(text.toStdString());
    EXPECT_FALSE(text.isEmpty());
    // Every letter of it is Chinese: no English word is left.
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}"))));
  }
}

}  // namespace
