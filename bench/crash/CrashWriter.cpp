// Saves saveset.ini as the settings dialog does and rewrites the alarm sound
// file, in a loop, so that a SIGKILL lands in the middle of a save; `--check`
// then tells whether both files are still whole. Drive C: comes from
// MORVANE_DRIVE_C.
//
//   crash_writer --init   default settings file, then save 0, sound A
//   crash_writer          loop: the dialog's save n (every switch and period,
//                         all three login slots ticked, each of their nine
//                         keys carrying counter n), then the sound file
//                         becomes A or B (by n), n += 1; never ends
//   crash_writer --once   one round of the loop, then exit
//   crash_writer --check  prints one line and exits 0 when both files are whole
//
// A save is one transaction, written to the file at once, so a whole file
// holds exactly one save: every key from the same n, and the bytes those of
// the default file with that save in it. Any mix, an empty or short value,
// or any other byte, is corruption.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <array>
#include <cstdio>
#include <string>

#include "core/MorvanePaths.h"
#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"
#include "core/SettingsStoreTransaction.h"
#include "core/StartupFiles.h"
#include "formats/WinPath.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/Gbk.h"
#include "settings_dialog/SettingsSavePlan.h"

namespace {

namespace keys = settings_keys;

QString u(const char* utf8) { return QString::fromUtf8(utf8); }
QString value(char prefix, long n) { return QStringLiteral("%1%2").arg(QLatin1Char(prefix)).arg(n, 7, 10, QLatin1Char('0')); }

// Two different sound contents of different lengths, so a mix or a short
// file of either is told apart.
QByteArray soundA() {
  QByteArray b(48 * 1024, '\0');
  for (int i = 0; i < b.size(); ++i) b[i] = static_cast<char>((i * 7 + 1) & 0xFF);
  return b;
}
QByteArray soundB() {
  QByteArray b(80 * 1024, '\0');
  for (int i = 0; i < b.size(); ++i) b[i] = static_cast<char>((i * 13 + 5) & 0xFF);
  return b;
}

QString settingsLocal() { return WinPath::toLocal(paths::settingsFile()); }
QString soundLocal() { return WinPath::toLocal(paths::alarmSoundFile()); }

bool writeSound(const QByteArray& bytes, QString* error) {
  std::string reason;
  if (atomic_file::write(soundLocal().toStdString(), std::string_view(bytes.constData(), bytes.size()), 0644, &reason))
    return true;
  *error = QString::fromLocal8Bit(reason.c_str());
  return false;
}

// The counter a value carries, or -1 when it is not a whole value.
long counterOf(const QString& v, char prefix) {
  static const QRegularExpression whole(QStringLiteral("^[xyz][0-9]{7}$"));
  if (!whole.match(v).hasMatch() || v[0] != QLatin1Char(prefix)) return -1;
  return v.mid(1).toLong();
}

// The dialog's controls at save n: the switches flip and the periods change
// with n, so a save changes every key it writes; every login slot is ticked
// and carries n.
SettingsSavePlan::Values saveValues(long n) {
  const bool odd = n % 2 != 0;
  SettingsSavePlan::Values v;
  v.yellowHandPeriod = odd ? u("0.7") : u("0.5");
  v.enterPeriod = odd ? u("0.2") : u("0.1");
  v.countdownTool = odd;
  v.farmData = !odd;
  v.about = odd;
  v.alarmTool = !odd;
  v.autoTools = odd;
  for (int i = 0; i < 3; ++i) {
    v.slotTicked[i] = true;
    v.password[i] = value('x', n);
    v.displayName[i] = value('y', n);
    v.account[i] = value('z', n);
  }
  return v;
}

// One save as the settings dialog makes it.
bool save(long n, QString* error) {
  SettingsStoreTransaction transaction;
  for (const SettingsSavePlan::Write& w : SettingsSavePlan(saveValues(n)).allWrites())
    if (!transaction.write(w.section, w.key, w.value)) break;
  if (transaction.commit()) return true;
  *error = transaction.error();
  return false;
}

// The value a whole file holds for a key after save n.
QString expectedValue(const keys::Key& key, int buffer, long n) {
  for (const SettingsSavePlan::Write& w : SettingsSavePlan(saveValues(n)).allWrites())
    if (w.section == key.section && w.key == key.name) return w.value;
  return SettingsStore::defaultValue(key.sectionText(), key.nameText(), buffer);
}

// The file bytes after save n: the default file with the save's values in
// place (every key the dialog writes is in the default file, once).
QByteArray expectedFile(long n) {
  QList<QByteArray> lines = SettingsStore::defaultFileBytes().split('\n');
  for (const SettingsSavePlan::Write& w : SettingsSavePlan(saveValues(n)).allWrites()) {
    const QByteArray start = gbk::encode(w.key) + '=';
    for (QByteArray& line : lines)
      if (line.startsWith(start)) line = start + gbk::encode(w.value) + '\r';
  }
  return lines.join('\n');
}

int bufferOf(const keys::Key& key) { return key.section == keys::kAdmin ? 16 : 8; }

int leftoverTempFiles() {
  int n = 0;
  for (const QString& folder : {WinPath::toLocal(paths::settingsFolder()), WinPath::toLocal(paths::alarmFolder())}) {
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
      if (name != QLatin1String("saveset.ini") && name != QLatin1String("tkdstx.mp3")) ++n;
  }
  return n;
}

int init() {
  QStringList problems;
  for (const QString& f : {paths::root(), paths::settingsFolder(), paths::alarmFolder()})
    StartupFiles::ensureFolder(f, problems);
  QString error;
  bool ok = problems.isEmpty() && SettingsStore::writeDefaultFile(&error);
  ok = ok && save(0, &error);
  ok = ok && writeSound(soundA(), &error);
  if (!ok) {
    std::fprintf(stderr, "init failed: %s %s\n", qPrintable(problems.join(u("; "))), qPrintable(error));
    return 1;
  }
  return 0;
}

// `rounds` < 0: until killed.
int loop(long rounds = -1) {
  const long last = counterOf(SettingsStore::read(keys::kPassword[0], 16), 'x');
  const QByteArray sounds[] = {soundA(), soundB()};
  const long first = last + 1;
  for (long n = first; rounds < 0 || n < first + rounds; ++n) {
    QString error;
    if (!save(n, &error)) {
      std::fprintf(stderr, "save failed: %s\n", qPrintable(error));
      return 1;
    }
    if (!writeSound(sounds[n % 2], &error)) {
      std::fprintf(stderr, "sound write failed: %s\n", qPrintable(error));
      return 1;
    }
  }
  return 0;
}

int check() {
  QStringList faults;
  // Every key through the profile reader, as the program reads them; the
  // first password's counter tells which save the file should hold.
  const long n = counterOf(SettingsStore::read(keys::kPassword[0], 16), 'x');
  if (n < 0) faults << u("%1 is not a whole value").arg(keys::kPassword[0].nameText());
  for (const keys::Key& k : keys::kAll) {
    if (n < 0) break;
    const QString got = SettingsStore::read(k, bufferOf(k));
    const QString want = expectedValue(k, bufferOf(k), n);
    if (got != want) faults << u("%1=\"%2\" is not save %3's \"%4\"").arg(k.nameText(), got).arg(n).arg(want);
  }
  const long counters[] = {n, counterOf(SettingsStore::read(keys::kDisplayName[0], 16), 'y'),
                           counterOf(SettingsStore::read(keys::kAccount[0], 16), 'z')};
  QFile settings(settingsLocal());
  QByteArray bytes;
  if (settings.open(QIODevice::ReadOnly)) bytes = settings.readAll();
  if (bytes.isEmpty())
    faults << u("settings file empty or missing");
  else if (faults.isEmpty() && bytes != expectedFile(n))
    faults << u("settings file bytes differ (%1 bytes)").arg(bytes.size());

  QFile sound(soundLocal());
  QByteArray soundBytes;
  if (sound.open(QIODevice::ReadOnly)) soundBytes = sound.readAll();
  const bool soundWhole = soundBytes == soundA() || soundBytes == soundB();

  std::printf("settings=%s sound=%s temps=%d counters=%ld,%ld,%ld%s%s\n", faults.isEmpty() ? "ok" : "corrupt",
              soundWhole ? "ok" : "corrupt", leftoverTempFiles(), counters[0], counters[1], counters[2],
              faults.isEmpty() ? "" : " fault=", qPrintable(faults.join(u("; "))));
  if (!soundWhole) std::printf("sound file: %lld bytes\n", static_cast<long long>(soundBytes.size()));
  return faults.isEmpty() && soundWhole ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (qEnvironmentVariable("MORVANE_DRIVE_C").isEmpty()) {
    std::fprintf(stderr, "set MORVANE_DRIVE_C to a scratch folder\n");
    return 2;
  }
  const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (mode == QLatin1String("--init")) return init();
  if (mode == QLatin1String("--check")) return check();
  if (mode.isEmpty()) return loop();
  if (mode == QLatin1String("--once")) return loop(1);
  std::fprintf(stderr, "usage: crash_writer [--init|--check|--once]\n");
  return 2;
}
