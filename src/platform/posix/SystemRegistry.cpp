#include "platform/registry/SystemRegistry.h"

#include "platform/files/AtomicFile.h"
#include "platform/registry/WineRegistry.h"

namespace registry {

std::optional<std::string> queryLocalMachineString32(std::string_view subkey, std::string_view valueName,
                                                     const std::filesystem::path& winePrefix) {
  std::string text;
  if (!atomic_file::read(winePrefix / "system.reg", text)) return std::nullopt;
  return queryString32(text, subkey, valueName);
}

}  // namespace registry
