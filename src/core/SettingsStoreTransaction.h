#pragma once

#include <QString>
#include <optional>
#include <string>

#include "formats/ProfileText.h"

// One save of saveset.ini as a whole. The file is checked and read once,
// every key is edited in memory by the profile engine (so the bytes are
// those of one WritePrivateProfileString call per key), and commit replaces
// the file in one atomic write: a save lands whole or not at all, even
// across a crash, and costs one durable write however many keys it holds.
class SettingsStoreTransaction {
 public:
  // The program's settings file.
  SettingsStoreTransaction();
  // `localFile`: a settings file on disk; it may be missing (commit then
  // creates it). A file that may not be replaced, or cannot be read, fails
  // the transaction here, before any key.
  explicit SettingsStoreTransaction(QString localFile);

  // One key, value as typed (GBK on disk), replaced where it stands or added
  // to its section. False once anything has failed.
  bool write(const QString& section, const QString& key, const QString& value);
  // Writes the edited file in place of the old one, readable by its owner
  // only. False when it cannot, the file then unchanged; a transaction
  // commits at most once.
  bool commit();
  // Why the transaction failed, naming the settings file.
  QString error() const { return m_error; }

 private:
  bool fail(const std::string& reason);

  QString m_file;
  std::optional<ProfileText> m_text;  // nullopt once failed or committed
  std::string m_bytes;                // the file as edited so far
  bool m_changed = false;
  QString m_error;
};
