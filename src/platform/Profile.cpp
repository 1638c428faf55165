#include "platform/Profile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"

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
  struct stat st {};
  return ::stat(parent.empty() ? "." : parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FileBytes loadFile(const std::filesystem::path& file) {
  FileBytes f;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    f.error = errno;
    // A missing file in an existing folder reads as empty; anything else
    // (missing folder, no access) is a failure to open.
    f.status = (f.error == ENOENT && folderExists(file)) ? OpenStatus::Missing : OpenStatus::Failed;
    return f;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    f.error = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    ::close(fd);
    f.status = OpenStatus::Failed;
    return f;
  }
  if (st.st_size > 0) f.bytes.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      f.error = errno;
      ::close(fd);
      f.status = OpenStatus::Failed;
      return f;
    }
    if (n == 0) break;
    f.bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  f.status = OpenStatus::Ok;
  return f;
}

ProfileText toText(FileBytes f) {
  return f.status == OpenStatus::Failed ? ProfileText::unreadable() : ProfileText(std::move(f.bytes));
}

// The settings are read key by key; parsing a large file once per key made
// a start take seconds. The last file read is kept while it is unchanged on
// disk: every write replaces the file (new inode and time), which drops it.
std::shared_ptr<const ProfileText> loadTextCached(const std::filesystem::path& file) {
  struct Cached {
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    struct timespec mtime {};
    struct timespec ctime {};
    std::shared_ptr<const ProfileText> text;
  };
  thread_local Cached cache;
  struct stat st {};
  const bool regular = ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (regular && cache.text && cache.path == file.string() && cache.dev == st.st_dev && cache.ino == st.st_ino &&
      cache.size == st.st_size && cache.mtime.tv_sec == st.st_mtim.tv_sec && cache.mtime.tv_nsec == st.st_mtim.tv_nsec &&
      cache.ctime.tv_sec == st.st_ctim.tv_sec && cache.ctime.tv_nsec == st.st_ctim.tv_nsec)
    return cache.text;
  FileBytes f = loadFile(file);
  const bool keep = regular && f.status == OpenStatus::Ok;
  auto text = std::make_shared<const ProfileText>(toText(std::move(f)));
  if (keep)
    cache = Cached{file.string(), st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, text};
  else
    cache = Cached{};
  return text;
}

bool fail(std::string* error, const std::filesystem::path& file, const std::string& why) {
  if (error) *error = file.string() + ": " + why;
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

bool put(OptText section, OptText key, OptText value, const std::filesystem::path& file, std::string* error) {
  if (const auto why = ProfileText::refusal(section, key, value)) return fail(error, file, *why);
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return fail(error, file, std::strerror(EISDIR));
    // No write bit: read-only, as a Windows read-only file, even for root.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return fail(error, file, std::strerror(EACCES));
  }
  FileBytes f = loadFile(file);
  if (f.status == OpenStatus::Failed)
    return fail(error, file, f.error == ENOENT ? "the folder does not exist" : std::strerror(f.error));
  const std::optional<std::string> bytes = toText(std::move(f)).put(section, key, value);
  if (!bytes) return true;
  return atomic_file::write(file, *bytes, 0600, error);
}

std::string readString(std::string_view section, std::string_view key, std::uint32_t bufferSize,
                       const std::filesystem::path& file) {
  return get(section, key, std::string_view(), bufferSize, file).bytes;
}

}  // namespace profile
