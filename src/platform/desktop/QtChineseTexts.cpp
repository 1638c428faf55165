#include "platform/desktop/QtChineseTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

namespace qt_chinese_texts {

void setLocale() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China)); }

QString install() {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  QStringList missing;
  for (const char* catalogue : {"qtbase", "qtwebengine"}) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString name = QString::fromLatin1(catalogue) + QStringLiteral("_zh_CN");
    if (translator->load(name, folder) && QCoreApplication::installTranslator(translator)) continue;
    delete translator;
    missing << folder + QLatin1Char('/') + name + QStringLiteral(".qm");
  }
  return missing.join(QStringLiteral(", "));
}

}  // namespace qt_chinese_texts
