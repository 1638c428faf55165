#include "navigation/dkQQ.h"

#include <QFile>

#include "platform/WinPath.h"
#include "platform/WineRegistry.h"

namespace dkQQ {

namespace {

QString hiveFile(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::LocalMachine:
      return WinPath::winePrefix() + QStringLiteral("/system.reg");
  }
  return {};
}

}  // namespace

QString QueryRegString(RegistryRoot root, const QString& subkey, const QString& valueName) {
  QFile file(hiveFile(root));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray text = file.readAll();
  const QByteArray key = subkey.toUtf8();
  const QByteArray name = valueName.toUtf8();
  const std::optional<std::string> value =
      registry::queryString32(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                              std::string_view(key.constData(), static_cast<std::size_t>(key.size())),
                              std::string_view(name.constData(), static_cast<std::size_t>(name.size())));
  if (!value) return {};
  return QString::fromStdString(*value);
}

}  // namespace dkQQ
