#include "web/flash/SocketVerdicts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>

#include "formats/PathText.h"
#include "platform/files/AtomicFile.h"

namespace {

constexpr qsizetype kMaxFileBytes = 1024 * 1024;  // far above what the bounds let it reach

// Pairs of one origin, oldest first.
QList<std::pair<QString, QDateTime>> byAge(const QHash<QString, QDateTime>& pairs) {
  QList<std::pair<QString, QDateTime>> out;
  for (auto it = pairs.cbegin(); it != pairs.cend(); ++it) out.append({it.key(), it.value()});
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
  return out;
}

QDateTime newest(const QHash<QString, QDateTime>& pairs) {
  QDateTime t;
  for (const QDateTime& d : pairs)
    if (!t.isValid() || d > t) t = d;
  return t;
}

}  // namespace

SocketVerdicts::SocketVerdicts(QString file) : m_file(std::move(file)) { load(); }

bool SocketVerdicts::isPair(const QString& pair) {
  static const QRegularExpression form(QStringLiteral("^[^\\s/,:\\[\\]]{1,253}:(\\d{1,5})$|^\\[[0-9A-Fa-f:.]{2,45}\\]:(\\d{1,5})$"));
  const QRegularExpressionMatch m = form.match(pair);
  if (!m.hasMatch()) return false;
  const int port = (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toInt();
  return port >= 1 && port <= 65535;
}

QStringList SocketVerdicts::allowed(const QString& origin, const QDateTime& now) const {
  QStringList out;
  for (const auto& [pair, when] : byAge(m_pairs.value(origin)))
    if (when.addDays(kKeepDays) > now) out << pair;
  return out;
}

void SocketVerdicts::remember(const QString& origin, const QString& pair, const QDateTime& now) {
  if (!isPair(pair) || origin.isEmpty()) return;
  QHash<QString, QDateTime>& pairs = m_pairs[origin];
  pairs.insert(pair, now);
  // The oldest go first, within an origin and among origins.
  while (pairs.size() > kMaxPairsPerOrigin) pairs.remove(byAge(pairs).first().first);
  while (m_pairs.size() > kMaxOrigins) {
    auto oldest = m_pairs.begin();
    for (auto it = m_pairs.begin(); it != m_pairs.end(); ++it)
      if (newest(it.value()) < newest(oldest.value())) oldest = it;
    m_pairs.erase(oldest);
  }
  save();
}

void SocketVerdicts::forget(const QString& origin, const QString& pair) {
  const auto it = m_pairs.find(origin);
  if (it == m_pairs.end()) return;
  if (pair.isEmpty() || (it->remove(pair) && it->isEmpty()))
    m_pairs.erase(it);
  save();
}

void SocketVerdicts::load() {
  if (m_file.isEmpty()) return;
  std::string bytes;
  if (!atomic_file::read(path_text::toPath(m_file), bytes) || bytes.size() > static_cast<size_t>(kMaxFileBytes)) return;
  // What is not as this class writes it is left out; a broken file is an empty one.
  const QJsonObject origins = QJsonDocument::fromJson(QByteArray::fromStdString(bytes)).object();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (auto o = origins.begin(); o != origins.end() && m_pairs.size() < kMaxOrigins; ++o) {
    const QJsonObject pairs = o.value().toObject();
    QHash<QString, QDateTime> kept;
    for (auto p = pairs.begin(); p != pairs.end() && kept.size() < kMaxPairsPerOrigin; ++p) {
      const QDateTime when = QDateTime::fromSecsSinceEpoch(p.value().toInteger(), Qt::UTC);
      if (isPair(p.key()) && when.addDays(kKeepDays) > now && when <= now.addDays(1)) kept.insert(p.key(), when);
    }
    if (!kept.isEmpty()) m_pairs.insert(o.key(), kept);
  }
}

void SocketVerdicts::save() const {
  if (m_file.isEmpty()) return;
  QJsonObject origins;
  for (auto o = m_pairs.cbegin(); o != m_pairs.cend(); ++o) {
    QJsonObject pairs;
    for (auto p = o->cbegin(); p != o->cend(); ++p) pairs.insert(p.key(), p.value().toSecsSinceEpoch());
    origins.insert(o.key(), pairs);
  }
  std::string error;
  if (!atomic_file::write(path_text::toPath(m_file), QJsonDocument(origins).toJson(QJsonDocument::Compact).toStdString(), 0600, &error))
    qWarning().noquote() << "Flash socket relay: cannot keep the movies' socket servers:" << QString::fromStdString(error);
}
