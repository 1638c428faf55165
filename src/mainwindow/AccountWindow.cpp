#include "mainwindow/AccountWindow.h"

#include "core/SettingsRecord.h"

QString account_window::name(int account, const SettingsRecord& record) {
  const QString slot = QStringLiteral("帐号%1").arg(account);
  if (account < 1 || account > static_cast<int>(record.displayName.size())) return slot;
  // Stored padded to the field's width.
  QString label = record.displayName[account - 1].trimmed();
  if (label.isEmpty()) label = record.account[account - 1].trimmed();
  return label.isEmpty() ? slot : slot + QStringLiteral("（") + label + QStringLiteral("）");
}
