#include "formats/Profile.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "platform/files/AtomicFile.h"
#include "platform/files/FileStamp.h"

namespace profile {
namespace {

enum class OpenStatus { Ok, Missing, Failed };

struct FileBytes {
  OpenStatus status = OpenStatus::Missing;
  int error = 0;
  std::string bytes;
};

bool folderExists(const std::filesystem::path& file) {
  const std::filesystem::path parent = file.parent_path();
  std::error_code ec;
  return std::filesystem::is_directory(parent.empty() ? std::filesystem::path(".") : parent, ec);
}

FileBytes loadFile(const std::filesystem::path& file) {
  FileBytes f;
  if (atomic_file::read(file, f.bytes, nullptr, &f.error)) {
    f.status = OpenStatus::Ok;
    return f;
  }
  // A missing file in an existing folder reads as empty; anything else
  // (missing folder, no access, not a regular file) is a failure to open.
  f.status = (f.error == ENOENT && folderExists(file)) ? OpenStatus::Missing : OpenStatus::Failed;
  return f;
}

ProfileText toText(FileBytes f) {
  return f.status == OpenStatus::Failed ? ProfileText::unreadable() : ProfileText(std::move(f.bytes));
}

// The settings are read key by key; parsing a large file once per key made a
// start take seconds. So the text of the last file read is kept (per thread)
// and used again while the file is unchanged on disk: the same path and an
// equal FileStamp (device, inode, size, mtime, ctime to the nanosecond).
// A text is kept only when its read began after the file had settled (50 ms
// after its ctime, 2 s on a file system with whole-second stamps): a change
// within the same timestamp tick as the one before leaves the stamp equal,
// so a file read sooner is read again at every call until it has settled.
std::shared_ptr<const ProfileText> loadTextCached(const std::filesystem::path& file) {
  struct Cached {
    std::filesystem::path path;
    FileStamp stamp;
    std::shared_ptr<const ProfileText> text;
  };
  thread_local Cached cache;
  const FileStamp::Time readStart = FileStamp::now();
  const std::optional<FileStamp> stamp = FileStamp::of(file);
  if (stamp && cache.text && cache.path == file && cache.stamp == *stamp) return cache.text;
  FileBytes f = loadFile(file);
  const bool keep = stamp && f.status == OpenStatus::Ok && stamp->settledAt(readStart);
  auto text = std::make_shared<const ProfileText>(toText(std::move(f)));
  if (keep)
    cache = Cached{file, *stamp, text};
  else
    cache = Cached{};
  return text;
}

bool fail(std::string* error, const std::filesystem::path& file, const std::string& why) {
  if (error) *error = atomic_file::displayName(file) + ": " + why;
  return false;
}

}  // namespace

GetResult get(OptText section, OptText key, OptText def, std::uint32_t size, const std::filesystem::path& file) {
  if (size == 0) return {};
  return loadTextCached(file)->get(section, key, def, size);
}

std::uint32_t getNoBuffer(OptText, OptText, OptText, std::uint32_t, const std::filesystem::path&) {
  // Nothing can be copied into a missing buffer, and the count reported is
  // that of the characters copied: always 0.
  return 0;
}

std::optional<ProfileText> loadForEdit(const std::filesystem::path& file, std::string* error) {
  // Not a regular file, or no write bit: read-only, as a Windows read-only file, even for root.
  std::string refused;
  if (!atomic_file::mayReplace(file, nullptr, &refused)) {
    fail(error, file, refused);
    return std::nullopt;
  }
  FileBytes f = loadFile(file);
  if (f.status == OpenStatus::Failed) {
    fail(error, file, f.error == ENOENT ? "the folder does not exist" : std::strerror(f.error));
    return std::nullopt;
  }
  return toText(std::move(f));
}

bool refuses(OptText section, OptText key, OptText value, const std::filesystem::path& file, std::string* error) {
  const std::optional<std::string> why = ProfileText::refusal(section, key, value);
  if (why) fail(error, file, *why);
  return why.has_value();
}

bool put(OptText section, OptText key, OptText value, const std::filesystem::path& file, std::string* error) {
  if (refuses(section, key, value, file, error)) return false;
  const std::optional<ProfileText> text = loadForEdit(file, error);
  if (!text) return false;
  const std::optional<std::string> bytes = text->put(section, key, value);
  if (!bytes) return true;
  return atomic_file::write(file, *bytes, 0600, error);
}

std::string readString(std::string_view section, std::string_view key, std::uint32_t bufferSize,
                       const std::filesystem::path& file) {
  return get(section, key, std::string_view(), bufferSize, file).bytes;
}

}  // namespace profile
