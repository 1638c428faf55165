#include "platform/Profile.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/FileStamp.h"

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
    std::string path;
    FileStamp stamp;
    std::shared_ptr<const ProfileText> text;
  };
  thread_local Cached cache;
  struct timespec readStart {};
  ::clock_gettime(CLOCK_REALTIME, &readStart);
  const std::optional<FileStamp> stamp = FileStamp::of(file);
  if (stamp && cache.text && cache.path == file.string() && cache.stamp == *stamp) return cache.text;
  FileBytes f = loadFile(file);
  const bool keep = stamp && f.status == OpenStatus::Ok && stamp->settledAt(readStart);
  auto text = std::make_shared<const ProfileText>(toText(std::move(f)));
  if (keep)
    cache = Cached{file.string(), *stamp, text};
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
