#include "settings_dialog/SettingsSaveTransaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <string>

#include "formats/PathText.h"
#include "formats/Profile.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/Gbk.h"

namespace {
std::string gbkBytes(const QString& text) { return gbk::encode(text).toStdString(); }
QString fromLocal(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }
}  // namespace

SettingsSaveTransaction::SettingsSaveTransaction(QString localFile) : m_file(std::move(localFile)) {}

SettingsSaveTransaction::~SettingsSaveTransaction() {
  if (!m_copy.isEmpty()) QFile::remove(m_copy);
}

bool SettingsSaveTransaction::fail(const QString& reason) {
  m_failed = true;
  // Reasons about the working copy are reported against the file the user knows.
  QString text = reason;
  if (!m_copy.isEmpty()) text.replace(m_copy, m_file);
  m_error = text;
  return false;
}

bool SettingsSaveTransaction::begin() {
  m_started = true;
  std::string bytes;
  const std::filesystem::path path = path_text::toPath(m_file);
  bool exists = false;
  std::string refused;
  // Checked up front, so a read-only file stops the save at its first key.
  if (!atomic_file::mayReplace(path, &exists, &refused)) return fail(m_file + QStringLiteral(": ") + fromLocal(refused));
  if (exists) {
    std::string reason;
    if (!atomic_file::read(path, bytes, &reason)) return fail(fromLocal(reason));
  }
  // The copy sits beside the file so that the final rename stays on one file
  // system; its name carries the saving process's number.
  const QFileInfo info(m_file);
  // A save killed half-way leaves its copy behind; the next save clears it
  // away. A copy of a process that still runs (another copy of the program
  // saving at the same moment) is its to finish.
  const QString prefix = QStringLiteral(".") + info.fileName() + QStringLiteral(".save-");
  const QByteArray prefixBytes = prefix.toUtf8();
  for (const QString& name : QDir(info.absolutePath()).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
    const QByteArray nameBytes = name.toUtf8();
    const std::int64_t pid = atomic_file::writerOf(std::string_view(nameBytes.constData(), static_cast<std::size_t>(nameBytes.size())),
                                                   std::string_view(prefixBytes.constData(), static_cast<std::size_t>(prefixBytes.size())));
    if (pid > 0 && atomic_file::processRuns(pid)) continue;
    QFile::remove(info.absolutePath() + QLatin1Char('/') + name);
  }
  QTemporaryFile copy(info.absolutePath() + QLatin1Char('/') + prefix + QString::number(QCoreApplication::applicationPid()) +
                      QStringLiteral("-XXXXXX"));
  copy.setAutoRemove(false);
  if (!copy.open()) return fail(m_file + QStringLiteral(": ") + copy.errorString());
  m_copy = copy.fileName();
  if (copy.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
      !copy.flush())
    return fail(m_file + QStringLiteral(": ") + copy.errorString());
  copy.close();
  return true;
}

bool SettingsSaveTransaction::write(const QString& section, const QString& key, const QString& value) {
  if (m_failed || m_committed) return false;
  if (!m_started && !begin()) return false;
  // A copy that vanished (taken away by someone else) would be made anew
  // from nothing, and its commit would lose every other setting.
  if (!QFileInfo::exists(m_copy)) return fail(m_file + QStringLiteral(": 保存用的临时副本已被删除，设置未保存"));
  std::string reason;
  if (!profile::put(gbkBytes(section), gbkBytes(key), gbkBytes(value), path_text::toPath(m_copy), &reason))
    return fail(fromLocal(reason));
  return true;
}

bool SettingsSaveTransaction::commit() {
  if (m_failed || m_committed) return false;
  if (!m_started && !begin()) return false;
  std::string bytes;
  std::string reason;
  if (!atomic_file::read(path_text::toPath(m_copy), bytes, &reason)) return fail(fromLocal(reason));
  if (!atomic_file::write(path_text::toPath(m_file), bytes, 0600, &reason)) return fail(fromLocal(reason));
  // The file holds passwords: only its owner may read it, whatever mode it had.
  atomic_file::makeOwnerOnly(path_text::toPath(m_file));
  m_committed = true;
  return true;
}
