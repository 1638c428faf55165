// Rewrites saveset.ini and the alarm sound file in a loop so that a SIGKILL
// lands in the middle of a write; `--check` then tells whether both files are
// still whole. Drive C: comes from MORVANE_DRIVE_C.
//
//   crash_writer --init   default settings file, the three keys at 0, sound A
//   crash_writer          loop: the three keys get counter n, then the sound
//                         file becomes A or B (by n), n += 1; never ends (a
//                         round cut short by a kill is finished first)
//   crash_writer --once   one round of the loop, then exit
//   crash_writer --check  prints one line and exits 0 when both files are whole
//
// The three keys are written one after another, each write atomic, so a whole
// file holds counters (n, n, n), (n, n-1, n-1) or (n, n, n-1): any other mix,
// an empty or short value, or a file that differs from the default file with
// those three values in it, is corruption.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <array>
#include <cstdio>
#include <string>

#include "core/MorvanePaths.h"
#include "core/SettingsStore.h"
#include "core/StartupFiles.h"
#include "formats/WinPath.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/Gbk.h"

namespace {

struct Key {
  const char* section;
  const char* key;
  char prefix;
};
const std::array<Key, 3> kKeys = {{{"tk_admin", "xx01", 'x'}, {"tk_admin", "yy01", 'y'}, {"tk_admin", "zz01", 'z'}}};

// Every key of the file with its read buffer.
struct AnyKey {
  const char* section;
  const char* key;
  int buffer;
};
const AnyKey kAll[] = {{"tk_frist", "倒计时工具", 8}, {"tk_frist", "农牧场数据", 8}, {"tk_frist", "关于", 8},
                       {"tk_frist", "运行版本", 8},   {"tk_main", "闹铃工具", 8},     {"tk_main", "自动工具", 8},
                       {"tk_main", "黄手", 8},         {"tk_main", "回车", 8},         {"tk_admin", "xx01", 16},
                       {"tk_admin", "xx02", 16},       {"tk_admin", "xx03", 16},       {"tk_admin", "yy01", 16},
                       {"tk_admin", "yy02", 16},       {"tk_admin", "yy03", 16},       {"tk_admin", "zz01", 16},
                       {"tk_admin", "zz02", 16},       {"tk_admin", "zz03", 16},       {"tk_vip", "dravo", 8}};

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

// The file bytes a whole file has for the given counters.
QByteArray expectedFile(const std::array<long, 3>& c) {
  QByteArray bytes = SettingsStore::defaultFileBytes();
  const QByteArray defaults[] = {"xx01=0\r\n", gbk::encode(u("yy01=自定义1\r\n")), "zz01=0\r\n"};
  for (int k = 0; k < 3; ++k)
    bytes.replace(defaults[k], kKeys[k].key + QByteArray("=") + value(kKeys[k].prefix, c[k]).toLatin1() + "\r\n");
  return bytes;
}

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
  for (const Key& k : kKeys) ok = ok && SettingsStore::write(u(k.section), u(k.key), value(k.prefix, 0), &error);
  ok = ok && writeSound(soundA(), &error);
  if (!ok) {
    std::fprintf(stderr, "init failed: %s %s\n", qPrintable(problems.join(u("; "))), qPrintable(error));
    return 1;
  }
  return 0;
}

// `rounds` < 0: until killed.
int loop(long rounds = -1) {
  std::array<long, 3> c{};
  for (int i = 0; i < 3; ++i) c[i] = counterOf(SettingsStore::read(u(kKeys[i].section), u(kKeys[i].key), 16), kKeys[i].prefix);
  // A round cut short by the last kill is finished first (rewriting a key
  // with the value it has changes nothing), then the counting goes on.
  const QByteArray sounds[] = {soundA(), soundB()};
  const long first = c[0] == c[2] ? c[0] + 1 : c[0];
  for (long n = first; rounds < 0 || n < first + rounds; ++n) {
    QString error;
    for (const Key& k : kKeys) {
      if (!SettingsStore::write(u(k.section), u(k.key), value(k.prefix, n), &error)) {
        std::fprintf(stderr, "write failed: %s\n", qPrintable(error));
        return 1;
      }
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
  // Every key through the profile reader, as the program reads them.
  std::array<long, 3> counters{-1, -1, -1};
  for (const AnyKey& k : kAll) {
    const QString got = SettingsStore::read(u(k.section), u(k.key), k.buffer);
    bool mine = false;
    for (int i = 0; i < 3; ++i) {
      if (QLatin1String(kKeys[i].key) != QLatin1String(k.key)) continue;
      mine = true;
      counters[i] = counterOf(got, kKeys[i].prefix);
      if (counters[i] < 0) faults << u("%1=\"%2\" is not a whole value").arg(u(k.key), got);
    }
    if (!mine && got != SettingsStore::defaultValue(u(k.section), u(k.key), k.buffer))
      faults << u("%1=\"%2\" differs from the default").arg(u(k.key), got);
  }
  const bool ordered = counters[0] >= counters[1] && counters[1] >= counters[2] && counters[0] - counters[2] <= 1;
  if (faults.isEmpty() && !ordered) faults << u("counters %1,%2,%3 are not one write apart").arg(counters[0]).arg(counters[1]).arg(counters[2]);
  QFile settings(settingsLocal());
  QByteArray bytes;
  if (settings.open(QIODevice::ReadOnly)) bytes = settings.readAll();
  if (bytes.isEmpty())
    faults << u("settings file empty or missing");
  else if (faults.isEmpty() && bytes != expectedFile(counters))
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
