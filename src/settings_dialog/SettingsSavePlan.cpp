/*
 * Turns the dialog's values, as they stand at save time, into the ordered section, key and value
 * triples that one save writes: the switch and period keys first, then the three keys of each kept
 * login slot. It also records which slots are cleared. The helpers below turn a settings key into
 * one such triple.
 */
#include "settings_dialog/SettingsSavePlan.h"

#include "core/SettingsKeys.h"

namespace {
namespace keys = settings_keys;
// Switches are stored as "1" or "0".
QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
SettingsSavePlan::Write write(const keys::Key& key, const QString& value) {
  return {key.sectionText(), key.nameText(), value};
}
}  // namespace

SettingsSavePlan::SettingsSavePlan(const Values& v) {
  // Periods go out exactly as typed: no trimming, no number check.
  m_switchWrites = {
      write(keys::kYellowHandPeriod, v.yellowHandPeriod),
      write(keys::kEnterPeriod, v.enterPeriod),
      write(keys::kCountdownTool, flag(v.countdownTool)),
      write(keys::kFarmData, flag(v.farmData)),
      write(keys::kAbout, flag(v.about)),
      write(keys::kAlarmTool, flag(v.alarmTool)),
      write(keys::kAutoTools, flag(v.autoTools)),
  };
  for (int i = 0; i < 3; ++i) {
    // A slot counts as cleared whenever its password is empty, even if it is not ticked.
    m_slotCleared[i] = v.password[i].isEmpty();
    // Only a ticked slot with a password writes, and always in the order password, display name,
    // account; for example, ticked slots 0 and 2 with passwords give six writes.
    if (!v.slotTicked[i] || m_slotCleared[i]) continue;
    m_slotWrites.push_back(write(keys::kPassword[i], v.password[i]));
    m_slotWrites.push_back(write(keys::kDisplayName[i], v.displayName[i]));
    m_slotWrites.push_back(write(keys::kAccount[i], v.account[i]));
  }
}

std::vector<SettingsSavePlan::Write> SettingsSavePlan::allWrites() const {
  // Returns a fresh list: the switch writes first, then the slot writes, leaving both members
  // unchanged.
  std::vector<Write> all = m_switchWrites;
  all.insert(all.end(), m_slotWrites.begin(), m_slotWrites.end());
  return all;
}
