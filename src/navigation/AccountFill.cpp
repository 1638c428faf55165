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

QString AccountFill::loginDomain() { return QStringLiteral("qq.com"); }

QString AccountFill::notQqPageMessage(const QString& url) {
  return QStringLiteral("此网页不是QQ的网页，帐号和密码没有填入：%1").arg(url);
}

QString AccountFill::script(const QString& account, const QString& password) {
  // The page's host is read where the fields are, at the moment of filling:
  // the page may have moved on since the key was pressed.
  return QStringLiteral(R"JS((function (account, password, limit, domain) {
  if (!document || !document.documentElement) return %5;
  var host = String(location.hostname).toLowerCase().replace(/\.$/, '');
  if (location.protocol !== 'http:' && location.protocol !== 'https:') return %6;
  if (host !== domain && host.slice(-domain.length - 1) !== '.' + domain) return %6;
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
})(%1, %2, %3, %4))JS")
      // One pass: a password that holds "%3" stays as it is.
      .arg(literal(account), literal(password), QString::number(kMaxElements), literal(loginDomain()),
           QString::number(kNoDocument), QString::number(kNotQqPage));
}
