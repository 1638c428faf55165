/*
 * Checks that SettingsSavePlan turns the dialog's values into an ordered list of section/key/value
 * writes. allWrites() is the seven switch writes followed by the writes of each ticked slot in
 * slot order. slotWrites() and slotCleared() expose the per-slot rule: a slot is written only when
 * ticked with a non-empty password, and it is marked cleared whenever its password is empty.
 */
#include <gtest/gtest.h>

#include "settings_dialog/SettingsSavePlan.h"

namespace {

using Write = SettingsSavePlan::Write;

// Builds an expected write from UTF-8 literals so the tables can hold the Chinese keys as they
// stand.
Write w(const char* section, const char* key, const char* value) {
  return {QString::fromUtf8(section), QString::fromUtf8(key), QString::fromUtf8(value)};
}

// Periods like " 0.8" and "1..2" are not valid numbers, which shows the plan stores them exactly
// as typed. Slot 2 is unticked, so its values must not appear.
SettingsSavePlan::Values someValues() {
  SettingsSavePlan::Values v;
  v.yellowHandPeriod = QStringLiteral(" 0.8");
  v.enterPeriod = QStringLiteral("1..2");
  v.countdownTool = true;
  v.farmData = false;
  v.about = true;
  v.alarmTool = false;
  v.autoTools = true;
  v.slotTicked = {true, false, true};
  v.password = {QStringLiteral("pw1"), QStringLiteral("pw2"), QStringLiteral("pw3")};
  v.displayName = {QStringLiteral("大号"), QStringLiteral("二号"), QStringLiteral("三号")};
  v.account = {QStringLiteral("10001"), QStringLiteral("10002"), QStringLiteral("10003")};
  return v;
}

}  // namespace

// Booleans become "1"/"0". Slots 1 and 3 each give an xx/yy/zz triple (password, display name,
// account) with the slot number as suffix, and slot 2 is skipped entirely.
TEST(SettingsSavePlan, SwitchesThenTickedSlotsInOrderValuesAsTyped) {
  const SettingsSavePlan plan(someValues());
  const std::vector<Write> expected = {
      w("tk_main", "黄手", " 0.8"),     w("tk_main", "回车", "1..2"),     w("tk_frist", "倒计时工具", "1"),
      w("tk_frist", "农牧场数据", "0"), w("tk_frist", "关于", "1"),       w("tk_main", "闹铃工具", "0"),
      w("tk_main", "自动工具", "1"),    w("tk_admin", "xx01", "pw1"),     w("tk_admin", "yy01", "大号"),
      w("tk_admin", "zz01", "10001"),   w("tk_admin", "xx03", "pw3"),     w("tk_admin", "yy03", "三号"),
      w("tk_admin", "zz03", "10003"),
  };
  EXPECT_EQ(plan.allWrites(), expected);
  // The seven switch writes are the first seven entries of the expected list.
  EXPECT_EQ(plan.switchWrites().size(), 7u);
}

// Only the middle slot varies. Slot 1, unticked with password "a", must never be cleared; slot 3,
// unticked with an empty password, must always be cleared. This shows that clearing follows the
// empty password, not the tick.
TEST(SettingsSavePlan, SlotRule) {
  struct Case {
    const char* what;
    bool ticked;
    const char* password;
    const char* account;
    bool cleared;
    std::vector<Write> writes;
  };
  const Case cases[] = {
      {"ticked with password", true, "pw", "123", false,
       {w("tk_admin", "xx02", "pw"), w("tk_admin", "yy02", "名字"), w("tk_admin", "zz02", "123")}},
      {"ticked, empty password", true, "", "123", true, {}},
      {"ticked, password, empty account", true, "pw", "", false,
       {w("tk_admin", "xx02", "pw"), w("tk_admin", "yy02", "名字"), w("tk_admin", "zz02", "")}},
      {"blank password is not empty", true, " ", "123", false,
       {w("tk_admin", "xx02", " "), w("tk_admin", "yy02", "名字"), w("tk_admin", "zz02", "123")}},
      {"not ticked", false, "pw", "123", false, {}},
      {"not ticked, empty password", false, "", "123", true, {}},
  };
  for (const Case& c : cases) {
    SettingsSavePlan::Values v;
    v.slotTicked = {false, c.ticked, false};
    v.password = {QStringLiteral("a"), QString::fromUtf8(c.password), QString()};
    v.displayName[1] = QStringLiteral("名字");
    v.account[1] = QString::fromUtf8(c.account);
    const SettingsSavePlan plan(v);
    EXPECT_EQ(plan.slotWrites(), c.writes) << c.what;
    // Only the truly empty password clears; " " counts as a password and is written.
    EXPECT_EQ(plan.slotCleared()[1], c.cleared) << c.what;
    EXPECT_FALSE(plan.slotCleared()[0]) << c.what;
    EXPECT_TRUE(plan.slotCleared()[2]) << c.what;
  }
}
