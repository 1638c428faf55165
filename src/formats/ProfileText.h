#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace profile {

using OptText = std::optional<std::string_view>;  // std::nullopt stands for a NULL pointer

struct GetResult {
  std::uint32_t ret = 0;
  std::string bytes;  // the first `ret` bytes of the buffer
};

}  // namespace profile

// The text of one INI file and the Windows ANSI profile functions on it, with
// no file behind it: bytes in, results and new bytes out. All text arguments
// and results are GBK bytes; an argument ends at its first NUL byte, as a C
// string does.
//
// The profile functions work on wide characters internally: the file is
// decoded (GBK, or UTF-8 / UTF-16 when it starts with a byte-order mark),
// parsed, and results are encoded back to GBK.
class ProfileText {
 public:
  enum class Encoding { Gbk, Utf8, Utf16Le, Utf16Be };

  // The whole file; "" is a missing file (one in an existing folder).
  explicit ProfileText(std::string bytes);

  // A file that cannot be opened: a read gives its default as it is, quotes
  // and all.
  static ProfileText unreadable();

  Encoding encoding() const { return m_encoding; }

  // GetPrivateProfileStringA(section, key, def, buffer, size) on this text.
  // section nullopt: the list of section names; key nullopt: the list of the
  // section's keys (each followed by NUL). def nullopt counts as "". At most
  // size - 1 bytes come back, cut between whole characters.
  profile::GetResult get(profile::OptText section, profile::OptText key, profile::OptText def,
                         std::uint32_t size) const;

  // Why a WritePrivateProfileStringA with these arguments is refused whatever
  // the file holds (no section; a line break, which would add keys or
  // sections); nullopt when it is not.
  static std::optional<std::string> refusal(profile::OptText section, profile::OptText key, profile::OptText value);

  // WritePrivateProfileStringA on this text: value nullopt deletes the key,
  // key nullopt the section. The new file, in this text's encoding; nullopt
  // when nothing changes (a refused write changes nothing).
  std::optional<std::string> put(profile::OptText section, profile::OptText key, profile::OptText value) const;

 private:
  ProfileText() = default;

  Encoding m_encoding = Encoding::Gbk;
  bool m_unreadable = false;
  std::string m_gbk;       // the bytes of a GBK file
  std::u16string m_units;  // the text of a file with a byte-order mark
};
