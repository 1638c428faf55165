#include "tools/CountdownList.h"

#include <QStringDecoder>
#include <algorithm>

#include <QFile>
#include <QFileInfo>
#include <vector>

#include "platform/text/Gbk.h"

namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// Reads 1..maxDigits ASCII digits at `pos`; -1 when there are none or too many.
int readNumber(QStringView text, qsizetype& pos, int maxDigits) {
  int value = 0;
  int digits = 0;
  while (pos < text.size() && text[pos] >= QLatin1Char('0') && text[pos] <= QLatin1Char('9')) {
    if (++digits > maxDigits) return -1;
    value = value * 10 + (text[pos].unicode() - '0');
    ++pos;
  }
  return digits == 0 ? -1 : value;
}

}  // namespace

std::optional<QDate> CountdownList::parseDate(QStringView text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  const QStringView t = text.mid(begin, end - begin);

  qsizetype pos = 0;
  const qsizetype yearStart = pos;
  const int year = readNumber(t, pos, 4);
  if (year < 0 || pos - yearStart != 4 || pos >= t.size()) return std::nullopt;
  const QChar sep = t[pos];
  if (sep != QLatin1Char('-') && sep != QLatin1Char('/')) return std::nullopt;
  ++pos;
  const int month = readNumber(t, pos, 2);
  if (month < 0 || pos >= t.size() || t[pos] != sep) return std::nullopt;
  ++pos;
  const int day = readNumber(t, pos, 2);
  if (day < 0 || pos != t.size()) return std::nullopt;
  if (year < 1) return std::nullopt;  // QDate has no year 0 and counts BC before it
  const QDate date(year, month, day);
  if (!date.isValid()) return std::nullopt;
  return date;
}

QStringList CountdownList::recordItems(const QString& line, const QDate& today) {
  const qsizetype slash = line.indexOf(QLatin1Char('/'));
  if (slash < 0) return {};
  const QString d = line.left(slash);
  const QString name = line.mid(slash + 1);
  const std::optional<QDate> date = parseDate(d);
  if (!date) return {};
  const qint64 days = today.daysTo(*date);
  // The count is a signed 16-bit value; wrapping it would flip past and future.
  if (days < -32768 || days > 32767) return {};

  if (days >= 1)
    return {QStringLiteral("【") + d + QStringLiteral("】距（") + name + QStringLiteral("）还有") +
            QString::number(days) + QStringLiteral("天")};
  const QString expired = QStringLiteral("《") + name + QStringLiteral("》在 ") + d + QStringLiteral(" 时到期☆");
  if (days < 0) return {expired};
  return {expired, QStringLiteral(" ※ ") + name + QStringLiteral(" ※ 在 {今天} 到期★")};
}

QStringList CountdownList::render(const QStringList& lines, const QDate& today) {
  // Every insertion goes to p = min(j, size), and p never decreases, so the
  // items above p are settled. The list is `head` (the settled items, always
  // exactly p of them) followed by the unsettled rest, kept as a stack whose
  // top is the item at index p: an insertion at p is a push, and a growing p
  // moves the top onto `head`. Each item is pushed and moved once: O(n).
  const qsizetype n = qMin<qsizetype>(lines.size(), kMaxLines);
  QStringList head;
  head.reserve(n + n / 4);
  std::vector<QString> pending;
  const auto settleUpTo = [&](qsizetype position) {
    const qsizetype limit = qMin(position, head.size() + static_cast<qsizetype>(pending.size()));
    while (head.size() < limit) {
      head.append(std::move(pending.back()));
      pending.pop_back();
    }
  };
  for (qsizetype j = 0; j < n; ++j) {
    for (QString& item : recordItems(lines[j], today)) {
      pending.push_back(std::move(item));
      // Past the end the insertion appends; the next item of the record then
      // goes below this one, as it would in a list box.
      settleUpTo(j);
    }
    settleUpTo(j + 1);
  }
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) head.append(std::move(*it));
  return head;
}

QStringList CountdownList::splitLines(const QString& text) {
  QStringList lines;
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype lf = text.indexOf(QLatin1Char('\n'), start);
    if (lf < 0) {
      lines.append(text.mid(start));
      break;
    }
    qsizetype end = lf;
    if (end > start && text[end - 1] == QLatin1Char('\r')) --end;
    lines.append(text.mid(start, end - start));
    start = lf + 1;
  }
  return lines;
}

QString CountdownList::decodeDataFile(QByteArray bytes) {
  // The desktop's editor (which add_Click opens) usually saves UTF-8: a file
  // with its byte-order mark, or valid UTF-8 with non-ASCII bytes, is read as
  // UTF-8. Everything else is the GBK the program itself writes.
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
  }
  return gbk::decode(bytes);
}

CountdownList::FileLines CountdownList::readFile(const QString& localPath) {
  FileLines result;
  const QFileInfo info(localPath);
  if (!info.exists()) {
    result.error = QStringLiteral("找不到数据文件：%1").arg(localPath);
    return result;
  }
  if (!info.isFile()) {
    result.error = QStringLiteral("数据文件不是普通文件：%1").arg(localPath);
    return result;
  }
  QFile file(localPath);
  if (!file.open(QIODevice::ReadOnly)) {
    result.error = QStringLiteral("无法读取数据文件：%1（%2）").arg(localPath, file.errorString());
    return result;
  }
  // Read no further than the last line that will be used. LF never occurs
  // inside a GBK character, so counting LF bytes counts lines.
  QByteArray bytes;
  qsizetype lineEnds = 0;
  while (!file.atEnd()) {
    const QByteArray block = file.read(1 << 20);
    if (block.isEmpty()) break;
    bytes.append(block);
    lineEnds += block.count('\n');
    if (lineEnds >= kMaxLines) break;
  }
  if (file.error() != QFileDevice::NoError) {
    result.error = QStringLiteral("无法读取数据文件：%1（%2）").arg(localPath, file.errorString());
    return result;
  }
  if (lineEnds >= kMaxLines) {
    qsizetype end = -1;
    for (int i = 0; i < kMaxLines; ++i) end = bytes.indexOf('\n', end + 1);
    bytes.truncate(end + 1);
  }
  result.lines = splitLines(decodeDataFile(bytes));
  return result;
}
