#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// A REG_SZ value under HKEY_LOCAL_MACHINE as a 32-bit Windows program reads
// it (RegOpenKeyEx + RegQueryValueEx with the 32-bit view): on Windows from
// the registry itself; elsewhere from the Wine prefix's system.reg (see
// WineRegistry.h for the rules). The text is UTF-8, up to its first NUL;
// nullopt when the key or value is missing or not REG_SZ.
namespace registry {

// `winePrefix` is used where there is no registry of the system's own.
std::optional<std::string> queryLocalMachineString32(std::string_view subkey, std::string_view valueName,
                                                     const std::filesystem::path& winePrefix);

}  // namespace registry
