#include "mainwindow/AccountWindow.h"

#include <gtest/gtest.h>

#include "core/SettingsRecord.h"

namespace {

// The window names the slot and its label as stored (padded to the field),
// else its number; never the password.
TEST(AccountWindow, NamedByItsSlotAndLabelNeverItsPassword) {
  SettingsRecord record;
  record.displayName = {QStringLiteral("农场小号        "), QStringLiteral("                "), QString()};
  record.account = {QStringLiteral("10001"), QStringLiteral("10002           "), QString()};
  record.password = {QStringLiteral("secret1"), QStringLiteral("secret2"), QStringLiteral("secret3")};
  const struct {
    int account;
    const char* name;
  } cases[] = {
      {1, "帐号1（农场小号）"}, {2, "帐号2（10002）"}, {3, "帐号3"}, {4, "帐号4"}, {0, "帐号0"},
  };
  for (const auto& c : cases) {
    const QString name = account_window::name(c.account, record);
    EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.account;
    EXPECT_FALSE(name.contains(QStringLiteral("secret")));
  }
}

}  // namespace
