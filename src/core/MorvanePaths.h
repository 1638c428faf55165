#pragma once

#include <QString>

// The fixed Windows paths of the program's files; WinPath maps them onto drive C:.
namespace paths {
inline QString root() { return QStringLiteral("C:\\Tovik工作室"); }
inline QString dataFolder() { return QStringLiteral("C:\\Tovik工作室\\数据中心"); }
inline QString countdownFile() { return QStringLiteral("C:\\Tovik工作室\\数据中心\\Morvane.tksj"); }
inline QString settingsFolder() { return QStringLiteral("C:\\Tovik工作室\\Morvane"); }
inline QString settingsFile() { return QStringLiteral("C:\\Tovik工作室\\Morvane\\saveset.ini"); }
inline QString alarmFolder() { return QStringLiteral("C:\\Tovik工作室\\定时提醒"); }
inline QString alarmSoundFile() { return QStringLiteral("C:\\Tovik工作室\\定时提醒\\tkdstx.mp3"); }
}  // namespace paths
