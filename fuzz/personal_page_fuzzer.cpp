// Completed-document addresses → the QQ number of a personal page. Must never
// crash; a recognised number never contains "/" and comes only from
// addresses with the exact prefix and no "#".
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "mainwindow/PersonalPage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString tail = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (const QString& address : {tail, PersonalPage::prefix() + tail}) {
    const auto number = PersonalPage::qqNumber(address);
    if (!number) continue;
    if (number->contains(QLatin1Char('/')) || address.contains(QLatin1Char('#')) ||
        !address.startsWith(PersonalPage::prefix()))
      std::abort();
    (void)PersonalPage::caption(*number);
  }
  return 0;
}
