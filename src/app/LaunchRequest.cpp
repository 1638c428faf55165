#include "app/LaunchRequest.h"

#include <QJsonDocument>
#include <QJsonObject>

QByteArray LaunchRequest::toLine() const {
  QJsonObject object;
  object.insert(QStringLiteral("protocol"), kProtocol);
  object.insert(QStringLiteral("page"), page);
  object.insert(QStringLiteral("activationToken"), activationToken);
  if (account != 0) object.insert(QStringLiteral("account"), account);
  return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<LaunchRequest> LaunchRequest::fromLine(const QByteArray& line) {
  if (line.size() > kMaxBytes) return std::nullopt;
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(line.trimmed(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject object = document.object();
  if (object.value(QStringLiteral("protocol")).toInt(1) != kProtocol) return std::nullopt;
  const QJsonValue page = object.value(QStringLiteral("page"));
  const QJsonValue token = object.value(QStringLiteral("activationToken"));
  if (!page.isString() || !(token.isString() || token.isUndefined())) return std::nullopt;
  const QJsonValue account = object.value(QStringLiteral("account"));
  if (!account.isUndefined() && (!account.isDouble() || account.toInt(-1) < 1 || account.toInt(-1) > 3)) return std::nullopt;
  LaunchRequest request;
  request.account = account.toInt(0);
  request.page = page.toString();
  request.activationToken = token.toString();
  return request;
}

QString LaunchRequest::refusalOf(const QByteArray& line) {
  if (fromLine(line)) return {};
  const QJsonDocument document = QJsonDocument::fromJson(line.left(kMaxBytes).trimmed());
  const QJsonValue protocol = document.object().value(QStringLiteral("protocol"));
  if (document.isObject() && protocol.toInt(1) != kProtocol)
    return QStringLiteral("the running Morvane speaks launch protocol %1, this launch %2: end Morvane and start it again")
        .arg(kProtocol)
        .arg(protocol.isUndefined() ? 1 : protocol.toInt(0));
  return QStringLiteral("the running Morvane took the launch for no launch request");
}
