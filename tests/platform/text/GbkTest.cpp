#include <gtest/gtest.h>

#include "platform/text/Gbk.h"

namespace {

TEST(Gbk, InvalidBytesBecomeReplacementCharacters) {
  // A lone lead byte, a byte GBK never uses, then valid text again.
  const QString text = gbk::decode(QByteArrayView("a\x81", 2));
  EXPECT_EQ(text, QStringLiteral("a\uFFFD"));
  EXPECT_EQ(gbk::decode(QByteArrayView("\xff" "b", 2)), QStringLiteral("\uFFFDb"));
  EXPECT_EQ(gbk::decode(QByteArrayView("\x81\x0d\x0a", 3)), QStringLiteral("\uFFFD\r\n"));
}

TEST(Gbk, ChineseTextRoundTrips) {
  const QString text = QStringLiteral("倒计时工具=0 运行版本 自定义1 ｘ");
  const QByteArray bytes = gbk::encode(text);
  EXPECT_EQ(bytes.left(10), QByteArray("\xb5\xb9\xbc\xc6\xca\xb1\xb9\xa4\xbe\xdf"));
  EXPECT_EQ(gbk::decode(bytes), text);
}

TEST(Gbk, UnencodableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(gbk::encode(QStringLiteral("a\U0001F600b")), QByteArray("a?b"));  // outside the BMP: one '?'
  EXPECT_EQ(gbk::encode(QStringLiteral("한黄")), QByteArray("?\xbb\xc6"));
}

}  // namespace
