#pragma once

#include <QString>
#include <array>
#include <vector>

// What one save of the settings dialog writes, in order: the seven switches
// and periods every time, then the three keys of each login slot that is
// ticked for change and has a password.
class SettingsSavePlan {
 public:
  struct Write {
    QString section;
    QString key;
    QString value;
    bool operator==(const Write&) const = default;
  };

  // The dialog's controls as they stand when the user saves.
  struct Values {
    QString yellowHandPeriod;  // Text4
    QString enterPeriod;       // Text5
    bool countdownTool = false;  // Check1
    bool farmData = false;       // Check2
    bool about = false;          // Check3
    bool alarmTool = false;      // Check10
    bool autoTools = false;      // Check6
    std::array<bool, 3> slotTicked{};        // Check7..Check9
    std::array<QString, 3> password;         // Text1..Text3
    std::array<QString, 3> displayName;      // Text9..Text11
    std::array<QString, 3> account;          // Text6..Text8
  };

  explicit SettingsSavePlan(const Values& values);

  // Written first, always.
  const std::vector<Write>& switchWrites() const { return m_switchWrites; }
  // Slots whose password box is empty: the dialog unticks them (hiding their
  // boxes) before the slot writes, and nothing of them is written.
  const std::array<bool, 3>& slotCleared() const { return m_slotCleared; }
  // Written after the slot rule: xx, yy, zz of each ticked slot that kept its tick.
  const std::vector<Write>& slotWrites() const { return m_slotWrites; }
  // Both lists, in the order they reach the file.
  std::vector<Write> allWrites() const;

 private:
  std::vector<Write> m_switchWrites;
  std::array<bool, 3> m_slotCleared{};
  std::vector<Write> m_slotWrites;
};
