#pragma once

#include <QString>

struct SettingsRecord;

// What names a stored account's own window (its title, its tray tip): the
// slot and the label the settings store for it, else its QQ number; never
// its password.
namespace account_window {

// "帐号2（农场小号）", "帐号2（123456）", or "帐号2" when the slot holds neither.
QString name(int account, const SettingsRecord& record);

}  // namespace account_window
