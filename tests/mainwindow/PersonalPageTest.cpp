/*
 * Table-driven tests of PersonalPage's static helpers: extracting the QQ number from an address
 * after a fixed prefix, and building the window caption around a number.
 */
#include <gtest/gtest.h>

#include "mainwindow/PersonalPage.h"

TEST(PersonalPage, NumberFromAddressTable) {
  const QString p = PersonalPage::prefix();
  ASSERT_EQ(p, QStringLiteral("http://user.qzone.qq.com/"));
  const struct {
    QString address;
    std::optional<QString> number;
  } cases[] = {
      {p + "123456", QStringLiteral("123456")},
      {p + "123456/infocenter", QStringLiteral("123456")},
      {p + "123456?ptsig=abc", QStringLiteral("123456?ptsig=abc")},  // the whole piece, query included
      {p, QString()},                                                // nothing after the prefix
      {p + "123456#home", std::nullopt},                            // "#" anywhere: not examined
      {"HTTP://USER.QZONE.QQ.COM/123456", std::nullopt},            // case-sensitive prefix
      {"http://qzone.qq.com/123456", std::nullopt},
      {"https://user.qzone.qq.com/123456", std::nullopt},
      {"", std::nullopt},
  };
  // The expected values are std::optional, so an empty piece, as for the bare prefix, differs from
  // std::nullopt, which marks addresses that are not examined at all.
  for (const auto& c : cases) EXPECT_EQ(PersonalPage::qqNumber(c.address), c.number) << c.address.toStdString();
}

TEST(PersonalPage, Caption) {
  EXPECT_EQ(PersonalPage::caption(QStringLiteral("123456")), QStringLiteral("【123456】Tovik专用Morvane V6.0 公测版"));
  EXPECT_EQ(PersonalPage::caption(QString()), QStringLiteral("【】Tovik专用Morvane V6.0 公测版"));
}
