#include "web/flash/PageMarks.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace {

// Equal length is public; the content is compared in time independent of where it differs.
bool sameSecret(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (qsizetype i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace

PageMarks::PageMarks() {
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  m_secret = QByteArray(reinterpret_cast<const char*>(words), sizeof words);
}

QByteArray PageMarks::signatureOf(const QByteArray& serial) const {
  return QMessageAuthenticationCode::hash(serial, m_secret, QCryptographicHash::Sha256).toHex().left(32);
}

QByteArray PageMarks::newMark() {
  const QByteArray serial = QByteArray::number(m_next++);
  return serial + '.' + signatureOf(serial);
}

QString PageMarks::shareOf(const QByteArray& mark, const QUrl& initiator) const {
  const qsizetype dot = mark.indexOf('.');
  if (dot > 0 && dot <= 20) {
    const QByteArray serial = mark.left(dot);
    bool number = false;
    serial.toULongLong(&number);
    if (number && sameSecret(mark.mid(dot + 1), signatureOf(serial))) return QStringLiteral("page ") + QString::fromLatin1(serial);
  }
  return QStringLiteral("frame ") +
         initiator.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString().toLower();
}
