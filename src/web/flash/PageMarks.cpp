/*
 * Issues page marks of the form "serial.signature" and verifies them by recomputing the signature.
 * The serial counts up from 1, and the signature is the first 32 hex digits of an HMAC-SHA256 of
 * the serial under a 16-byte secret drawn at construction.
 */
#include "web/flash/PageMarks.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

// Equal length is public; the content is compared in time independent of where it differs.
bool PageMarks::sameSecret(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  // OR-ing every byte's XOR walks all bytes with no early exit.
  for (qsizetype i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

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

quint64 PageMarks::pageOf(const QByteArray& mark) const {
  const qsizetype dot = mark.indexOf('.');
  // The serial must be non-empty and at most 20 characters, enough for any quint64.
  if (dot <= 0 || dot > 20) return 0;
  const QByteArray serial = mark.left(dot);
  bool number = false;
  const quint64 page = serial.toULongLong(&number);
  // An unparsable serial or a wrong signature both give 0, which newMark does not issue because
  // m_next starts at 1.
  return number && sameSecret(mark.mid(dot + 1), signatureOf(serial)) ? page : 0;
}

QString PageMarks::shareOf(quint64 page, const QString& origin) {
  // Page 0 means no mark, so the share falls back to the frame's origin.
  return page ? QStringLiteral("page %1").arg(page) : QStringLiteral("frame ") + origin;
}
