#pragma once

#include <QString>
#include <QStringView>
#include <array>

// The sections and keys of saveset.ini, spelled as every file in use has
// them ("tk_frist" included): reading, the dialog's save and the main window
// all name them from here, so a key cannot be read under one name and
// written under another.
namespace settings_keys {

struct Key {
  QStringView section;
  QStringView name;
  QString sectionText() const { return section.toString(); }
  QString nameText() const { return name.toString(); }
};

inline constexpr QStringView kFrist = u"tk_frist";
inline constexpr QStringView kMain = u"tk_main";
inline constexpr QStringView kAdmin = u"tk_admin";
inline constexpr QStringView kVip = u"tk_vip";

inline constexpr Key kCountdownTool{kFrist, u"倒计时工具"};
inline constexpr Key kFarmData{kFrist, u"农牧场数据"};
inline constexpr Key kAbout{kFrist, u"关于"};
inline constexpr Key kVersion{kFrist, u"运行版本"};

inline constexpr Key kAlarmTool{kMain, u"闹铃工具"};
inline constexpr Key kAutoTools{kMain, u"自动工具"};
inline constexpr Key kYellowHandPeriod{kMain, u"黄手"};
inline constexpr Key kEnterPeriod{kMain, u"回车"};

// Login slots 1..3 at index 0..2.
inline constexpr std::array<Key, 3> kPassword{{{kAdmin, u"xx01"}, {kAdmin, u"xx02"}, {kAdmin, u"xx03"}}};
inline constexpr std::array<Key, 3> kDisplayName{{{kAdmin, u"yy01"}, {kAdmin, u"yy02"}, {kAdmin, u"yy03"}}};
inline constexpr std::array<Key, 3> kAccount{{{kAdmin, u"zz01"}, {kAdmin, u"zz02"}, {kAdmin, u"zz03"}}};

inline constexpr Key kDravo{kVip, u"dravo"};

// Every key, in the order of the default file.
inline constexpr std::array<Key, 18> kAll{{kCountdownTool, kFarmData, kAbout, kVersion, kAlarmTool, kAutoTools,
                                           kYellowHandPeriod, kEnterPeriod, kPassword[0], kPassword[1], kPassword[2],
                                           kDisplayName[0], kDisplayName[1], kDisplayName[2], kAccount[0], kAccount[1],
                                           kAccount[2], kDravo}};

}  // namespace settings_keys
