#include "settings_dialog/SettingsSavePlan.h"

namespace {
QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
QString slotKey(const char* prefix, int slot) { return QLatin1String(prefix) + QStringLiteral("0%1").arg(slot); }
}  // namespace

SettingsSavePlan::SettingsSavePlan(const Values& v) {
  const QString frist = QStringLiteral("tk_frist");
  const QString main = QStringLiteral("tk_main");
  const QString admin = QStringLiteral("tk_admin");
  // Periods go out exactly as typed: no trimming, no number check.
  m_switchWrites = {
      {main, QStringLiteral("黄手"), v.yellowHandPeriod},
      {main, QStringLiteral("回车"), v.enterPeriod},
      {frist, QStringLiteral("倒计时工具"), flag(v.countdownTool)},
      {frist, QStringLiteral("农牧场数据"), flag(v.farmData)},
      {frist, QStringLiteral("关于"), flag(v.about)},
      {main, QStringLiteral("闹铃工具"), flag(v.alarmTool)},
      {main, QStringLiteral("自动工具"), flag(v.autoTools)},
  };
  for (int i = 0; i < 3; ++i) {
    m_slotCleared[i] = v.password[i].isEmpty();
    if (!v.slotTicked[i] || m_slotCleared[i]) continue;
    m_slotWrites.push_back({admin, slotKey("xx", i + 1), v.password[i]});
    m_slotWrites.push_back({admin, slotKey("yy", i + 1), v.displayName[i]});
    m_slotWrites.push_back({admin, slotKey("zz", i + 1), v.account[i]});
  }
}

std::vector<SettingsSavePlan::Write> SettingsSavePlan::allWrites() const {
  std::vector<Write> all = m_switchWrites;
  all.insert(all.end(), m_slotWrites.begin(), m_slotWrites.end());
  return all;
}
