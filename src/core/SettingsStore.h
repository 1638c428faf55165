#pragma once

#include <QByteArray>
#include <QString>

#include "core/SettingsKeys.h"

struct SettingsRecord;

// Reads saveset.ini with the profile engine and writes its default file;
// keys and values are GBK on disk. Edits go through SettingsStoreTransaction.
class SettingsStore {
 public:
  static QString localPath();

  // The value as the profile reader returns it with a buffer of
  // `bufferSize` bytes ("" when the file, section or key is missing).
  static QString read(const QString& section, const QString& key, int bufferSize);
  static QString read(const settings_keys::Key& key, int bufferSize);
  // The value the default file holds for a key ("" when it has none).
  static QString defaultValue(const QString& section, const QString& key, int bufferSize);

  // The 22-line default file, GBK with CR LF.
  static QByteArray defaultFileBytes();
  static bool writeDefaultFile(QString* error = nullptr);

  // Every key, each as read (cut to its field's width), the trimmed version
  // and all five flags: the one load of the record, at each start (and when
  // the settings dialog opens, as it writes every switch back).
  static void load(SettingsRecord& record);
  // The same, as the default file would give it.
  static void loadDefaults(SettingsRecord& record);

  // "运行版本" equals 6.012 as a number; a non-number never does.
  static bool isCurrentVersion(const QString& trimmedVersion);
  // A start-up flag is on only when it equals 1.
  static int startupFlag(const QString& field);
  // "闹铃工具"/"自动工具": off only when 0; a non-number counts as the default (on).
  static int toolSwitch(const QString& field);
};
