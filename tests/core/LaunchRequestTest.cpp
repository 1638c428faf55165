#include "core/LaunchRequest.h"

#include <gtest/gtest.h>

namespace {

TEST(LaunchRequest, ALineCarriesThePageAndTheTokenAndEndsTheRequest) {
  LaunchRequest request;
  request.page = QStringLiteral("http://rc.qzone.qq.com/myhome/happyfarm/");
  request.activationToken = QStringLiteral("launcher-1_TIME42 \"quoted\"\nnext");
  const QByteArray line = request.toLine();
  EXPECT_TRUE(line.endsWith('\n'));
  EXPECT_EQ(line.count('\n'), 1) << "the newline inside the token is escaped";
  const std::optional<LaunchRequest> back = LaunchRequest::fromLine(line);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->page, request.page);
  EXPECT_EQ(back->activationToken, request.activationToken);
}

TEST(LaunchRequest, WhatIsNotARequestIsRefused) {
  for (const QByteArray& line : {QByteArray(), QByteArray("\n"), QByteArray("farm\n"), QByteArray("[\"farm\"]\n"),
                                 QByteArray("{\"page\":1}\n"), QByteArray("{\"activationToken\":\"t\"}\n"),
                                 QByteArray("{\"page\":\"x\",\"activationToken\":[]}\n"),
                                 QByteArray("{\"page\":\"") + QByteArray(LaunchRequest::kMaxBytes, 'a') + "\"}\n"}) {
    SCOPED_TRACE(line.left(60).toStdString());
    EXPECT_FALSE(LaunchRequest::fromLine(line));
  }
}

}  // namespace
