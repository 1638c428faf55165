/*
 * Creates the folders and default files the program needs at startup, and moves the settings file
 * aside as a backup. Each Windows path is first mapped to its local path through WinPath. A
 * failure adds one line, "windows path (local path)：reason", to the caller's list and returns
 * false, so the caller decides whether to go on.
 */
#include "core/StartupFiles.h"

#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/MorvanePaths.h"
#include "formats/PathText.h"
#include "formats/WinPath.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/Gbk.h"

namespace {
// The reason comes in the local 8-bit encoding, as given by the OS or atomic_file.
QString describe(const QString& windowsPath, const QString& localPath, const std::string& reason) {
  return QStringLiteral("%1 (%2)：%3").arg(windowsPath, localPath, QString::fromLocal8Bit(reason.c_str()));
}
}  // namespace

bool StartupFiles::ensureFolder(const QString& windowsPath, QStringList& problems) {
  const QString local = WinPath::toLocal(windowsPath);
  // Any existing entry counts as done, even a plain file of that name, so nothing is created over
  // it.
  if (QFileInfo(local).exists()) return true;
  std::error_code ec;
  // Creates every missing parent folder as well; errors come back through ec instead of as an
  // exception.
  std::filesystem::create_directories(path_text::toPath(local), ec);
  if (ec) {
    problems << describe(windowsPath, local, ec.message());
    return false;
  }
  return true;
}

bool StartupFiles::plainFileExists(const QString& windowsPath) {
  const QFileInfo info(WinPath::toLocal(windowsPath));
  // Anything that exists and is not a directory counts, such as a regular file or a link to one.
  return info.exists() && !info.isDir();
}

bool StartupFiles::ensureFile(const QString& windowsPath, const QByteArray& content, QStringList& problems) {
  // An existing file is kept as it is; its content is never compared with `content`.
  if (plainFileExists(windowsPath)) return true;
  const QString local = WinPath::toLocal(windowsPath);
  std::string reason;
  if (!atomic_file::write(path_text::toPath(local), std::string_view(content.constData(), content.size()), 0644, &reason)) {
    problems << describe(windowsPath, local, reason);
    return false;
  }
  return true;
}

QByteArray StartupFiles::defaultCountdownData() {
  static const char* const lines[] = {
      "2011-09-20/ 四件套 ", "2011-09-18/月光狂想", "2011-09-18/甜点广场", "2012-01-04/加州阳光", "2012-01-18/ 薰衣草 ",
      "2012-01-04/碧海风情", "2011-12-10/心心相印", "2012-01-04/海底迷情", "2011-12-10/欢乐游园", "2011-12-25/龙舟端午",
      "2012-01-04/浪漫山谷", "2012-01-25/沙城风情", "2012-02-05/傣族风情", "2012-02-15/神秘星球", "2012-02-21/七夕之恋",
      "2012-02-28/侏罗纪园", "2012-03-07/崖顶风情", "2012-03-06/疯狂足球", "2011-09-21/水涧莲池", "2011-10-28/鬼夜传说",
      "2011-11-02/异度空间", "2011-11-10/神秘玛雅", "2011-12-10/布艺之家", "2012-01-19/白雪皑皑", "2011-09-17/飞车时空",
      "2011-10-03/马戏团家", "2011-10-18/空岛居民", "2011-10-24/生日快乐", "2011-12-03/ 阿拉伯 ", "2011-12-03/秘密花园",
      "2012-01-08/蘑菇森林", "2012-01-08/温暖蜗居", "2012-01-15/竹屋映画"};
  QByteArray out;
  // Each line goes from UTF-8 to GBK and then gets CR LF, so 33 entries give 33 lines.
  for (const char* line : lines) out += gbk::encode(QString::fromUtf8(line)) + "\r\n";
  return out;
}

bool StartupFiles::backUpSettingsFile(QStringList& problems) {
  const QString local = WinPath::toLocal(paths::settingsFile());
  const QString backup = local + QStringLiteral(".bak");
  std::error_code ec;
  // A missing settings file makes the rename fail, and that is reported as a problem.
  std::filesystem::rename(path_text::toPath(local), path_text::toPath(backup), ec);
  if (ec) {
    problems << describe(paths::settingsFile(), local, ec.message());
    return false;
  }
  // Leaves the backup readable and writable by its owner only; the outcome of this call does not
  // change the return value.
  std::filesystem::permissions(path_text::toPath(backup), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace, ec);
  return true;
}
