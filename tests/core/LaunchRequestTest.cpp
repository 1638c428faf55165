/*
 * Checks the line format of launch requests. toLine writes a request as one newline-terminated
 * line, and fromLine reads it back with its page, activation token and account slot. fromLine
 * rejects lines that are not well-formed requests. A line naming no account is still accepted and
 * reads as slot 0.
 */
#include "core/LaunchRequest.h"

#include <gtest/gtest.h>

namespace {

TEST(LaunchRequest, ALineCarriesThePageAndTheTokenAndEndsTheRequest) {
  LaunchRequest request;
  request.page = QStringLiteral("http://rc.qzone.qq.com/myhome/happyfarm/");
  request.activationToken = QStringLiteral("launcher-1_TIME42 \"quoted\"\nnext");
  const QByteArray line = request.toLine();
  EXPECT_TRUE(line.endsWith('\n'));
  // A single newline lets the first newline end the request, so the token's own newline must be
  // escaped.
  EXPECT_EQ(line.count('\n'), 1) << "the newline inside the token is escaped";
  const std::optional<LaunchRequest> back = LaunchRequest::fromLine(line);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->page, request.page);
  EXPECT_EQ(back->activationToken, request.activationToken);
}

TEST(LaunchRequest, AnAccountWindowIsAskedForByItsSlot) {
  // Slot 0 round-trips even though an explicit account 0 is refused below, so the writer cannot
  // put slot 0 in the line as a literal 0.
  for (const int account : {0, 1, 3}) {
    LaunchRequest request;
    request.page = QStringLiteral("http://rc.qzone.qq.com/myhome/happyfarm/");
    request.account = account;
    const std::optional<LaunchRequest> back = LaunchRequest::fromLine(request.toLine());
    ASSERT_TRUE(back) << account;
    EXPECT_EQ(back->account, account);
    EXPECT_EQ(back->page, request.page);
  }
  // A line of an older launcher names no account: a window of the shared store.
  EXPECT_EQ(LaunchRequest::fromLine("{\"page\":\"\"}\n")->account, 0);
}

TEST(LaunchRequest, WhatIsNotARequestIsRefused) {
  for (const QByteArray& line : {QByteArray(), QByteArray("\n"), QByteArray("farm\n"), QByteArray("[\"farm\"]\n"),
                                 QByteArray("{\"page\":1}\n"), QByteArray("{\"activationToken\":\"t\"}\n"),
                                 QByteArray("{\"page\":\"x\",\"activationToken\":[]}\n"),
                                 QByteArray("{\"page\":\"x\",\"account\":4}\n"), QByteArray("{\"page\":\"x\",\"account\":0}\n"),
                                 QByteArray("{\"page\":\"x\",\"account\":\"1\"}\n"), QByteArray("{\"page\":\"x\",\"account\":1.5}\n"),
                                 QByteArray("{\"page\":\"") + QByteArray(LaunchRequest::kMaxBytes, 'a') + "\"}\n"}) {
    SCOPED_TRACE(line.left(60).toStdString());
    // Each line fails on shape, on a field's type, on account range or type, or on size. The last
    // page alone is kMaxBytes long, so its line is over the limit.
    EXPECT_FALSE(LaunchRequest::fromLine(line));
  }
}

}  // namespace
