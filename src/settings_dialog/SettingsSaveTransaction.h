#pragma once

#include <QString>

// One save of the settings dialog as a whole: the keys are written one by
// one, through the profile engine, into a working copy of the settings file
// in the same folder, and the copy replaces the file in one atomic step at
// commit. So a save lands whole or not at all, even across a crash, and a
// failed key never leaves half a save behind.
class SettingsSaveTransaction {
 public:
  // `localFile`: the settings file on disk (it may be missing; the save then creates it).
  explicit SettingsSaveTransaction(QString localFile);
  ~SettingsSaveTransaction();
  SettingsSaveTransaction(const SettingsSaveTransaction&) = delete;
  SettingsSaveTransaction& operator=(const SettingsSaveTransaction&) = delete;

  // One key, value as typed, replaced where it stands or added (as
  // WritePrivateProfileString does). False once anything has failed.
  bool write(const QString& section, const QString& key, const QString& value);
  // Puts the working copy in place of the file (an existing file keeps its
  // mode, a new one gets 0600). False when it cannot, the file then unchanged.
  bool commit();
  // Why the last call failed, naming the settings file.
  QString error() const { return m_error; }

 private:
  bool begin();
  bool fail(const QString& reason);

  QString m_file;
  QString m_copy;
  bool m_started = false;
  bool m_failed = false;
  bool m_committed = false;
  QString m_error;
};
