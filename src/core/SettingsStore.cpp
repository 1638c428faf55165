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

std::string bytes(const QString& text) { return gbk::encode(text).toStdString(); }

QString text(const std::string& bytes) { return gbk::decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))); }

// Reads one key into a field of the given width.
QString field(const keys::Key& key, int buffer, int width) {
  return conversions::cutToWidth(SettingsStore::read(key, buffer), width);
}

void loadStartupFlagKeys(SettingsRecord& r) {
  r.countdownTool = field(keys::kCountdownTool, 8, SettingsRecord::kNarrow);
  r.farmData = field(keys::kFarmData, 8, SettingsRecord::kNarrow);
  r.about = field(keys::kAbout, 8, SettingsRecord::kNarrow);
}

void loadMainAndLater(SettingsRecord& r) {
  r.alarmTool = field(keys::kAlarmTool, 8, SettingsRecord::kNarrow);
  r.yellowHandPeriod = field(keys::kYellowHandPeriod, 8, SettingsRecord::kNarrow);
  r.enterPeriod = field(keys::kEnterPeriod, 8, SettingsRecord::kNarrow);
  for (int i = 0; i < 3; ++i) r.password[i] = field(keys::kPassword[i], 16, SettingsRecord::kWide);
  for (int i = 0; i < 3; ++i) r.displayName[i] = field(keys::kDisplayName[i], 16, SettingsRecord::kWide);
  for (int i = 0; i < 3; ++i) r.account[i] = field(keys::kAccount[i], 16, SettingsRecord::kWide);
  r.dravo = field(keys::kDravo, 8, SettingsRecord::kNarrow);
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
  for (const char* line : lines) out += gbk::encode(QString::fromUtf8(line)) + "\r\n";
  return out;
}

bool SettingsStore::writeDefaultFile(QString* error) {
  const QByteArray content = defaultFileBytes();
  std::string reason;
  if (atomic_file::write(path_text::toPath(localPath()), std::string_view(content.constData(), content.size()), 0600, &reason))
    return true;
  if (error) *error = QString::fromLocal8Bit(reason.c_str());
  return false;
}

void SettingsStore::loadStartupKeys(SettingsRecord& r) {
  loadStartupFlagKeys(r);
  r.version = field(keys::kVersion, 8, SettingsRecord::kWide);
  r.fileVersion = conversions::trimBlanks(r.version);
}

int SettingsStore::startupFlag(const QString& f) { return conversions::toWholeNumber(conversions::trimBlanks(f)).value_or(0); }

int SettingsStore::toolSwitch(const QString& f) { return conversions::toWholeNumber(conversions::trimBlanks(f)).value_or(1); }

void SettingsStore::applyStartupFlags(SettingsRecord& r) {
  r.countdownTool = conversions::trimBlanks(r.countdownTool);
  r.farmData = conversions::trimBlanks(r.farmData);
  r.about = conversions::trimBlanks(r.about);
  r.countdownToolFlag = startupFlag(r.countdownTool);
  r.farmDataFlag = startupFlag(r.farmData);
  r.aboutFlag = startupFlag(r.about);
}

void SettingsStore::loadMainWindowKeys(SettingsRecord& r) { loadMainAndLater(r); }

void SettingsStore::loadDialogKeys(SettingsRecord& r) {
  loadStartupFlagKeys(r);
  loadMainAndLater(r);
  // The main window reads "自动工具" into a field of its own; the record's is the dialog's.
  r.autoTools = field(keys::kAutoTools, 8, SettingsRecord::kNarrow);
  for (QString* f : {&r.countdownTool, &r.farmData, &r.about, &r.alarmTool, &r.autoTools, &r.yellowHandPeriod,
                     &r.enterPeriod, &r.dravo})
    *f = conversions::trimBlanks(*f);
  for (int i = 0; i < 3; ++i) {
    r.password[i] = conversions::trimBlanks(r.password[i]);
    r.displayName[i] = conversions::trimBlanks(r.displayName[i]);
    r.account[i] = conversions::trimBlanks(r.account[i]);
  }
  r.countdownToolFlag = startupFlag(r.countdownTool);
  r.farmDataFlag = startupFlag(r.farmData);
  r.aboutFlag = startupFlag(r.about);
  r.alarmToolFlag = toolSwitch(r.alarmTool);
  r.autoToolsFlag = toolSwitch(r.autoTools);
}

bool SettingsStore::isCurrentVersion(const QString& trimmedVersion) {
  const auto value = conversions::toDecimal(trimmedVersion);
  return value && *value == 6.012;
}
