/*
 * Reads saveset.ini through the profile engine, with keys and values in GBK, and falls back to a
 * built-in default file when none exists on disk. The file load and the defaults load share one
 * routine that takes a reader function, so both fill the record alike: each field cut to its
 * width, then the trimmed version and the five flags derived from the cut text.
 */
#include "core/SettingsStore.h"

#include <QFileInfo>

#include "core/MorvanePaths.h"
#include "core/SettingsConversions.h"
#include "core/SettingsRecord.h"
#include "formats/PathText.h"
#include "formats/Profile.h"
#include "formats/ProfileText.h"
#include "formats/WinPath.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/Gbk.h"

namespace {

namespace keys = settings_keys;

// Section and key names reach the profile engine as GBK bytes to match the file on disk; text()
// turns returned bytes back.
std::string bytes(const QString& text) { return gbk::encode(text).toStdString(); }

QString text(const std::string& bytes) { return gbk::decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))); }

using Reader = QString (*)(const keys::Key& key, int bufferSize);

QString fromFile(const keys::Key& key, int bufferSize) { return SettingsStore::read(key, bufferSize); }

QString fromDefaults(const keys::Key& key, int bufferSize) {
  return SettingsStore::defaultValue(key.sectionText(), key.nameText(), bufferSize);
}

// Every key, each cut to its field's width, then what the record derives from them.
void loadWith(SettingsRecord& r, Reader read) {
  const auto field = [read](const keys::Key& key, int buffer, int width) {
    return conversions::cutToWidth(read(key, buffer), width);
  };
  r.countdownTool = field(keys::kCountdownTool, 8, SettingsRecord::kNarrow);
  r.farmData = field(keys::kFarmData, 8, SettingsRecord::kNarrow);
  r.about = field(keys::kAbout, 8, SettingsRecord::kNarrow);
  r.version = field(keys::kVersion, 8, SettingsRecord::kWide);
  r.alarmTool = field(keys::kAlarmTool, 8, SettingsRecord::kNarrow);
  r.autoTools = field(keys::kAutoTools, 8, SettingsRecord::kNarrow);
  r.yellowHandPeriod = field(keys::kYellowHandPeriod, 8, SettingsRecord::kNarrow);
  r.enterPeriod = field(keys::kEnterPeriod, 8, SettingsRecord::kNarrow);
  for (int i = 0; i < 3; ++i) r.password[i] = field(keys::kPassword[i], 16, SettingsRecord::kWide);
  for (int i = 0; i < 3; ++i) r.displayName[i] = field(keys::kDisplayName[i], 16, SettingsRecord::kWide);
  for (int i = 0; i < 3; ++i) r.account[i] = field(keys::kAccount[i], 16, SettingsRecord::kWide);
  r.dravo = field(keys::kDravo, 8, SettingsRecord::kNarrow);

  // Derived after cutting, so a value longer than its width is judged by its kept characters only.
  r.fileVersion = conversions::trimBlanks(r.version);
  r.countdownToolFlag = SettingsStore::startupFlag(r.countdownTool);
  r.farmDataFlag = SettingsStore::startupFlag(r.farmData);
  r.aboutFlag = SettingsStore::startupFlag(r.about);
  // Tool switches fall back to on (1) for a non-number, start-up flags to off (0).
  r.alarmToolFlag = SettingsStore::toolSwitch(r.alarmTool);
  r.autoToolsFlag = SettingsStore::toolSwitch(r.autoTools);
}

}  // namespace

QString SettingsStore::defaultValue(const QString& section, const QString& key, int bufferSize) {
  // The very read the file gets once written, so a value is cut between whole characters.
  const ProfileText defaults(defaultFileBytes().toStdString());
  return text(defaults.get(bytes(section), bytes(key), std::string_view(), static_cast<std::uint32_t>(bufferSize)).bytes);
}

QString SettingsStore::localPath() { return WinPath::toLocal(paths::settingsFile()); }

QString SettingsStore::read(const QString& section, const QString& key, int bufferSize) {
  // Without a settings file (drive C: not writable) the program runs on the defaults.
  if (!QFileInfo(localPath()).isFile()) return defaultValue(section, key, bufferSize);
  const std::string value = profile::readString(bytes(section), bytes(key), static_cast<std::uint32_t>(bufferSize),
                                                path_text::toPath(localPath()));
  return text(value);
}

QString SettingsStore::read(const settings_keys::Key& key, int bufferSize) {
  return read(key.sectionText(), key.nameText(), bufferSize);
}

QByteArray SettingsStore::defaultFileBytes() {
  static const char* const lines[] = {
      "[tk_frist]", "倒计时工具=0", "农牧场数据=0", "关于=0", "运行版本=6.012", "[tk_main]", "闹铃工具=1", "自动工具=1",
      "黄手=0.5",   "回车=0.1",     "[tk_admin]",  "xx01=0", "xx02=0",         "xx03=0",    "yy01=自定义1", "yy02=自定义2",
      "yy03=自定义3", "zz01=0",     "zz02=0",      "zz03=0", "[tk_vip]",       "dravo=0"};
  QByteArray out;
  // Source literals are UTF-8; each line is re-encoded to GBK and ended with CR LF.
  for (const char* line : lines) out += gbk::encode(QString::fromUtf8(line)) + "\r\n";
  return out;
}

bool SettingsStore::writeDefaultFile(QString* error) {
  const QByteArray content = defaultFileBytes();
  std::string reason;
  // Written through atomic_file with mode 0600; on failure the reason is handed back as local
  // 8-bit text.
  if (atomic_file::write(path_text::toPath(localPath()), std::string_view(content.constData(), content.size()), 0600, &reason))
    return true;
  if (error) *error = QString::fromLocal8Bit(reason.c_str());
  return false;
}

void SettingsStore::load(SettingsRecord& r) { loadWith(r, fromFile); }

void SettingsStore::loadDefaults(SettingsRecord& r) { loadWith(r, fromDefaults); }

// Example: " 1 " trims to "1" and gives 1; "1.5" rounds half-even to 2, so not on; "abc" gives 0.
int SettingsStore::startupFlag(const QString& f) { return conversions::toWholeNumber(conversions::trimBlanks(f)).value_or(0); }

// Example: "0" gives 0, off; "" or "x" gives 1, on; "0.5" rounds to 0, so off.
int SettingsStore::toolSwitch(const QString& f) { return conversions::toWholeNumber(conversions::trimBlanks(f)).value_or(1); }

bool SettingsStore::isCurrentVersion(const QString& trimmedVersion) {
  const auto value = conversions::toDecimal(trimmedVersion);
  // Compared as a number, so "6.0120" matches while "6.012a" does not; both sides are the same
  // parsed decimal, so exact equality holds.
  return value && *value == 6.012;
}
