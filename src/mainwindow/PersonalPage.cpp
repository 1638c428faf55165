#include "mainwindow/PersonalPage.h"

#include <QStringList>

#include "core/Hosts.h"

QString PersonalPage::prefix() { return QStringLiteral("http://") + hosts::personalPage() + QStringLiteral("/"); }

std::optional<QString> PersonalPage::qqNumber(const QString& address) {
  if (address.contains(QLatin1Char('#'))) return std::nullopt;
  if (!address.startsWith(prefix(), Qt::CaseSensitive)) return std::nullopt;
  return address.split(QLatin1Char('/')).value(3);
}

QString PersonalPage::caption(const QString& number) {
  return QStringLiteral("【") + number + QStringLiteral("】Tovik专用Morvane V6.0 公测版");
}
