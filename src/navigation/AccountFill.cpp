#include "navigation/AccountFill.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "core/SettingsConversions.h"

namespace {
// A JavaScript string literal that holds `text` exactly, whatever it contains.
QString literal(const QString& text) {
  const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(json.mid(1, json.size() - 2));
}
}  // namespace

bool AccountFill::isConfigured(const QString& account) {
  const auto number = conversions::toDecimal(conversions::trimBlanks(account));
  return number.has_value() && *number != 0;
}

QString AccountFill::script(const QString& account, const QString& password) {
  return QStringLiteral(R"JS((function (account, password, limit) {
  if (!document || !document.documentElement) return -1;
  var all = document.getElementsByTagName('*');
  var last = Math.min(all.length, limit) - 1;
  var setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
  var filled = 0;
  function put(el, value) {
    setter.call(el, value);
    el.dispatchEvent(new Event('input', { bubbles: true }));
    el.dispatchEvent(new Event('change', { bubbles: true }));
    filled++;
  }
  for (var i = 0; i <= last; i++) {
    var el = all[i];
    if (String(el.tagName).toUpperCase() !== 'INPUT') continue;
    if (el.type === 'text' && el.name === 'u') put(el, account);
    if (el.type === 'password' && el.name === 'p') put(el, password);
  }
  return filled;
})(%1, %2, %3))JS")
      .arg(literal(account), literal(password))
      .arg(kMaxElements);
}
