#include "web/flash/SocketVerdicts.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>

#include "formats/PathText.h"
#include "platform/files/AtomicFile.h"

namespace {

// A clock a little behind the one that wrote the file is no reason to drop it; more is.
constexpr qint64 kFutureSlackSecs = 300;

bool isOrigin(const QString& origin) {
  return !origin.isEmpty() && origin.size() <= 512 &&
         std::none_of(origin.begin(), origin.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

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

SocketVerdicts::SocketVerdicts(QString file) : m_file(std::move(file)) {
  m_saveTimer.setSingleShot(true);
  QObject::connect(&m_saveTimer, &QTimer::timeout, [this] { saveNow(false); });
  load();
}

SocketVerdicts::~SocketVerdicts() { flush(); }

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
  if (!isPair(pair) || !isOrigin(origin)) return;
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
  changed();
}

void SocketVerdicts::forget(const QString& origin, const QString& pair) {
  const auto it = m_pairs.find(origin);
  if (it == m_pairs.end()) return;
  if (pair.isEmpty() || (it->remove(pair) && it->isEmpty()))
    m_pairs.erase(it);
  changed();
}

void SocketVerdicts::load() {
  if (m_file.isEmpty()) return;
  QFile file(m_file);
  // Only a regular file, and no more of it than a save writes: what fits is kept.
  if (!QFileInfo(m_file).isFile() || !file.open(QIODevice::ReadOnly)) return;
  QByteArray bytes = file.read(kMaxFileBytes);
  if (!file.atEnd()) bytes.truncate(bytes.lastIndexOf('\n') + 1);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const auto keep = [&](const QString& origin, const QString& pair, qint64 secs) {
    const QDateTime when = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
    if (!isOrigin(origin) || !isPair(pair) || when.addDays(kKeepDays) <= now || when > now.addSecs(kFutureSlackSecs)) return;
    if (!m_pairs.contains(origin) && m_pairs.size() >= kMaxOrigins) return;
    QHash<QString, QDateTime>& pairs = m_pairs[origin];
    if (pairs.size() < kMaxPairsPerOrigin || pairs.contains(pair)) pairs.insert(pair, when);
  };
  if (bytes.trimmed().startsWith('{')) {
    // The JSON of earlier versions: read once, written as lines at the next save.
    const QJsonObject origins = QJsonDocument::fromJson(bytes).object();
    for (auto o = origins.begin(); o != origins.end(); ++o) {
      const QJsonObject pairs = o.value().toObject();
      for (auto p = pairs.begin(); p != pairs.end(); ++p) keep(o.key(), p.key(), p.value().toInteger());
    }
    return;
  }
  // What is not a line as this class writes it is passed over, and the rest kept.
  for (const QByteArray& line : bytes.split('\n')) {
    const QList<QByteArray> fields = line.split('\t');
    bool ok = false;
    const qint64 secs = fields.size() == 3 ? fields[2].toLongLong(&ok) : 0;
    if (ok) keep(QString::fromUtf8(fields[0]), QString::fromUtf8(fields[1]), secs);
  }
}

void SocketVerdicts::changed() {
  if (m_file.isEmpty()) return;
  m_unsaved = true;
  if (!m_saveTimer.isActive()) m_saveTimer.start(kSaveDelayMs);
}

QByteArray SocketVerdicts::text() const {
  // Origins by their newest use, the newest first: what does not fit is what was used longest ago.
  QList<QString> origins = m_pairs.keys();
  std::sort(origins.begin(), origins.end(), [&](const QString& a, const QString& b) {
    const QDateTime na = newest(m_pairs.value(a)), nb = newest(m_pairs.value(b));
    return na != nb ? na > nb : a < b;
  });
  QByteArray out;
  for (const QString& origin : origins) {
    QByteArray lines;
    for (const auto& [pair, when] : byAge(m_pairs.value(origin)))
      lines += origin.toUtf8() + '\t' + pair.toUtf8() + '\t' + QByteArray::number(when.toSecsSinceEpoch()) + '\n';
    if (out.size() + lines.size() > kMaxFileBytes) break;
    out += lines;
  }
  return out;
}

void SocketVerdicts::saveNow(bool wait) {
  if (m_writing.valid()) {
    if (!wait && m_writing.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      // One write at a time: this one comes after the one under way.
      m_saveTimer.start(kSaveDelayMs / 4);
      return;
    }
    m_writing.get();
  }
  if (!m_unsaved) return;
  m_unsaved = false;
  ++m_writes;
  m_writing = std::async(std::launch::async, [file = path_text::toPath(m_file), bytes = text().toStdString()] {
    std::string error;
    if (!atomic_file::write(file, bytes, 0600, &error))
      qWarning().noquote() << "Flash socket relay: cannot keep the movies' socket servers:" << QString::fromStdString(error);
  });
  if (wait) m_writing.get();
}

void SocketVerdicts::flush() {
  m_saveTimer.stop();
  saveNow(true);
  if (m_writing.valid()) m_writing.get();
}
