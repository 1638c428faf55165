#include "core/SettingsStoreTransaction.h"

#include "core/SettingsStore.h"
#include "formats/PathText.h"
#include "formats/Profile.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/Gbk.h"

namespace {
std::string gbkBytes(const QString& text) { return gbk::encode(text).toStdString(); }
}  // namespace

SettingsStoreTransaction::SettingsStoreTransaction() : SettingsStoreTransaction(SettingsStore::localPath()) {}

SettingsStoreTransaction::SettingsStoreTransaction(QString localFile) : m_file(std::move(localFile)) {
  std::string reason;
  m_text = profile::loadForEdit(path_text::toPath(m_file), &reason);
  if (!m_text) fail(reason);
}

bool SettingsStoreTransaction::fail(const std::string& reason) {
  m_text.reset();
  m_error = QString::fromLocal8Bit(reason.c_str());
  return false;
}

bool SettingsStoreTransaction::write(const QString& section, const QString& key, const QString& value) {
  if (!m_text) return false;
  const std::string s = gbkBytes(section), k = gbkBytes(key), v = gbkBytes(value);
  // A refused key (a line break would add keys or sections) fails the whole save.
  std::string reason;
  if (profile::refuses(s, k, v, path_text::toPath(m_file), &reason)) return fail(reason);
  std::optional<std::string> edited = m_text->put(s, k, v);
  if (!edited) return true;
  m_bytes = std::move(*edited);
  // The next key sees the file as the last one left it, as it would on disk.
  m_text = ProfileText(m_bytes);
  m_changed = true;
  return true;
}

bool SettingsStoreTransaction::commit() {
  if (!m_text) return false;
  m_text.reset();
  const std::filesystem::path path = path_text::toPath(m_file);
  std::string reason;
  // A save that changes nothing leaves the file as it is, as a key written
  // with the value it has does.
  if (m_changed && !atomic_file::write(path, m_bytes, 0600, &reason)) return fail(reason);
  // The file holds passwords: only its owner may read it, whatever mode it had.
  atomic_file::makeOwnerOnly(path);
  return true;
}
