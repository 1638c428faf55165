// The countdown data file: GBK bytes → lines → list items. Must never crash,
// and the list never holds more than two items per record.
#include <QDate>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/text/Gbk.h"
#include "tools/CountdownList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes pick "today", so dates near the 16-bit day limits are reached.
  const QDate today = QDate(1900, 1, 1).addDays((data[0] << 8 | data[1]) * 3);
  const QString text = gbk::decode(QByteArrayView(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2)));
  const QStringList lines = CountdownList::splitLines(text);
  const QStringList items = CountdownList::render(lines, today);
  if (items.size() > 2 * std::min<qsizetype>(lines.size(), CountdownList::kMaxLines)) std::abort();
  for (const QString& line : lines) (void)CountdownList::parseDate(line.section(QLatin1Char('/'), 0, 0));
  return 0;
}
