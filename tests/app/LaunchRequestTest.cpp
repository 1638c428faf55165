/*
 * Round-trips launch requests through toLine and fromLine and checks the protocol rules around
 * them. A request becomes one newline-terminated line carrying its page, activation token and
 * account slot. fromLine takes only a line of the current protocol whose fields have the right
 * types and ranges. refusalOf explains, in a single line, why a line of another protocol or a
 * non-request is not taken, and is empty for the program's own line.
 */
#include "app/LaunchRequest.h"

#include <gtest/gtest.h>

namespace {

TEST(LaunchRequest, ALineCarriesThePageAndTheTokenAndEndsTheRequest) {
  LaunchRequest request;
  request.page = QStringLiteral("http://rc.qzone.qq.com/myhome/happyfarm/");
  request.activationToken = QStringLiteral("launcher-1_TIME42 \"quoted\"\nnext");
  const QByteArray line = request.toLine();
  EXPECT_TRUE(line.endsWith('\n'));
  // Exactly one newline lets the reader treat the first newline as the end of a request, even when
  // a field holds a newline of its own.
  EXPECT_EQ(line.count('\n'), 1) << "the newline inside the token is escaped";
  const std::optional<LaunchRequest> back = LaunchRequest::fromLine(line);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->page, request.page);
  EXPECT_EQ(back->activationToken, request.activationToken);
}

TEST(LaunchRequest, AnAccountWindowIsAskedForByItsSlot) {
  // Slot 0 is included with 1 and 3, so a request for no account must also survive the trip.
  for (const int account : {0, 1, 3}) {
    LaunchRequest request;
    request.page = QStringLiteral("http://rc.qzone.qq.com/myhome/happyfarm/");
    request.account = account;
    const std::optional<LaunchRequest> back = LaunchRequest::fromLine(request.toLine());
    ASSERT_TRUE(back) << account;
    EXPECT_EQ(back->account, account);
    EXPECT_EQ(back->page, request.page);
  }
}

// A line names its protocol; a running program takes its own only and says
// why it refuses another, in one line the launcher shows.
TEST(LaunchRequest, ALineOfAnotherProtocolIsRefusedWithAReason) {
  LaunchRequest request;
  request.account = 2;
  // The writer stamps the protocol as the JSON number 2. An empty refusal means the reader accepts
  // the writer's own line.
  EXPECT_TRUE(request.toLine().contains("\"protocol\":2"));
  EXPECT_EQ(LaunchRequest::refusalOf(request.toLine()), QString());
  const struct {
    QByteArray line;
    const char* names;  // what the reason must name
  } cases[] = {
      {"{\"page\":\"\"}\n", "this launch 1"},  // an older launcher's line names none
      {"{\"protocol\":3,\"page\":\"\",\"account\":1}\n", "this launch 3"},
      {"{\"protocol\":\"2\",\"page\":\"\"}\n", "this launch 0"},
      {"farm\n", "no launch request"},
  };
  // Each case fails fromLine and yields a reason naming what the line carried. A missing protocol
  // is reported as 1 and the string "2" as 0, so only a JSON number counts as a protocol.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line.toStdString());
    EXPECT_FALSE(LaunchRequest::fromLine(c.line));
    const QString reason = LaunchRequest::refusalOf(c.line);
    EXPECT_TRUE(reason.contains(QString::fromLatin1(c.names))) << reason.toStdString();
    EXPECT_FALSE(reason.contains(QLatin1Char('\n')));
  }
}

TEST(LaunchRequest, WhatIsNotARequestIsRefused) {
  // Taken by value because the protocol is spliced into each JSON-object case. The cases that are
  // not objects stay as they are and fail on shape alone.
  for (QByteArray line : {QByteArray(), QByteArray("\n"), QByteArray("farm\n"), QByteArray("[\"farm\"]\n"),
                                 QByteArray("{\"page\":1}\n"), QByteArray("{\"activationToken\":\"t\"}\n"),
                                 QByteArray("{\"page\":\"x\",\"activationToken\":[]}\n"),
                                 QByteArray("{\"page\":\"x\",\"account\":4}\n"), QByteArray("{\"page\":\"x\",\"account\":0}\n"),
                                 QByteArray("{\"page\":\"x\",\"account\":\"1\"}\n"), QByteArray("{\"page\":\"x\",\"account\":1.5}\n"),
                                 QByteArray("{\"page\":\"") + QByteArray(LaunchRequest::kMaxBytes, 'a') + "\"}\n"}) {
    // Of this protocol, so that only what else is wrong refuses it.
    if (line.startsWith('{')) line.insert(1, "\"protocol\":2,");
    SCOPED_TRACE(line.left(60).toStdString());
    // The rest fail on field types, on the explicit account slots 0 and 4, on non-integer
    // accounts, or on a page that alone is kMaxBytes long. Since slot 0 round-trips above, the
    // writer's line for slot 0 cannot be an explicit account 0.
    EXPECT_FALSE(LaunchRequest::fromLine(line));
  }
}

}  // namespace
