/*
 * Reads one string value from the Wine prefix's registry: the Qt strings are handed to the
 * registry module as UTF-8 together with the prefix path, and a missing value comes back as an
 * empty QString.
 */
#include "navigation/dkQQ.h"

#include "formats/PathText.h"
#include "formats/WinPath.h"
#include "platform/registry/SystemRegistry.h"

namespace dkQQ {

QString QueryRegString(RegistryRoot root, const QString& subkey, const QString& valueName) {
  switch (root) {
    case RegistryRoot::LocalMachine: {
      const QByteArray key = subkey.toUtf8();
      const QByteArray name = valueName.toUtf8();
      const std::optional<std::string> value = registry::queryLocalMachineString32(
          std::string_view(key.constData(), static_cast<std::size_t>(key.size())),
          std::string_view(name.constData(), static_cast<std::size_t>(name.size())), path_text::toPath(WinPath::winePrefix()));
      return value ? QString::fromStdString(*value) : QString();
    }
  }
  return {};
}

}  // namespace dkQQ
