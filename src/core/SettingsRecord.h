#pragma once

#include <QString>
#include <array>

// The one program-wide record of what was read from saveset.ini. Text
// fields hold at most their width (8 or 16 characters).
struct SettingsRecord {
  static constexpr int kNarrow = 8;
  static constexpr int kWide = 16;

  // [tk_frist]
  QString countdownTool;  // "倒计时工具"
  QString farmData;       // "农牧场数据"
  QString about;          // "关于"
  QString version;        // "运行版本", 16 wide
  QString fileVersion;    // the trimmed version, kept for the version check
  // [tk_main]
  QString alarmTool;         // "闹铃工具"
  QString autoTools;         // "自动工具"
  QString yellowHandPeriod;  // "黄手"
  QString enterPeriod;       // "回车"
  // [tk_admin], slots 1..3 at index 0..2, 16 wide
  std::array<QString, 3> password;     // xx01..xx03
  std::array<QString, 3> displayName;  // yy01..yy03
  std::array<QString, 3> account;      // zz01..zz03
  // [tk_vip]
  QString dravo;

  // Whole-number flags.
  int countdownToolFlag = 0;
  int farmDataFlag = 0;
  int aboutFlag = 0;
  int alarmToolFlag = 0;
  int autoToolsFlag = 0;

  static SettingsRecord& global();
};
