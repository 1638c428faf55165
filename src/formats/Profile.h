#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "formats/ProfileText.h"

// The settings file is an INI file in GBK with CR LF line ends, read and
// written exactly as the Windows ANSI profile functions do, byte for byte
// (ProfileText holds the rules): every read sees the file as it is on disk
// at the call, every write replaces the whole file atomically. All text
// arguments and results are GBK bytes; an argument ends at its first NUL
// byte, as a C string does.
namespace profile {

// GetPrivateProfileStringA(section, key, def, buffer, size, file). section
// nullopt: the list of section names; key nullopt: the list of the section's
// keys (each followed by NUL). def nullopt counts as "". At most size - 1
// bytes come back, cut between whole characters.
GetResult get(OptText section, OptText key, OptText def, std::uint32_t size, const std::filesystem::path& file);

// The same call with a NULL buffer.
std::uint32_t getNoBuffer(OptText section, OptText key, OptText def, std::uint32_t size,
                          const std::filesystem::path& file);

// WritePrivateProfileStringA. value nullopt deletes the key; key nullopt
// deletes the section. Returns success; on failure `error` (when given) gets
// a readable reason naming the file and the OS error. A new file gets mode
// 0600; a file without write bits is read-only; a missing folder is a failure.
bool put(OptText section, OptText key, OptText value, const std::filesystem::path& file,
         std::string* error = nullptr);

// The file's text as put() takes it before an edit, after the same checks:
// nullopt when put() would fail whatever the edit (a file that may not be
// replaced, a missing folder, no access), with put()'s reason in `error`. A
// missing file in an existing folder is an empty text. For callers that make
// several edits in memory and write the file once.
std::optional<ProfileText> loadForEdit(const std::filesystem::path& file, std::string* error = nullptr);

// Whether put() refuses these arguments whatever the file holds
// (ProfileText::refusal), with put()'s reason, naming `file`, in `error`.
bool refuses(OptText section, OptText key, OptText value, const std::filesystem::path& file, std::string* error = nullptr);

// The value as the program reads it: the first ret bytes, "" as default.
std::string readString(std::string_view section, std::string_view key, std::uint32_t bufferSize,
                       const std::filesystem::path& file);

}  // namespace profile
