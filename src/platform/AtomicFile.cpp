/*
 * Replaces a file's whole contents so a reader sees either the old bytes or the new ones, and
 * reads a regular file whole. write puts the bytes in a hidden temporary file beside the target,
 * gives it the target's mode, flushes it and renames it over the target. Each failure after the
 * temporary file exists removes it, and every failure is reported through the optional error
 * string.
 */
#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace atomic_file {
namespace {

// Always false, so callers can return it directly; nothing is written when error is null.
bool fail(std::string* error, const std::string& what, int err) {
  if (error) *error = what + ": " + std::strerror(err);
  return false;
}

// ::write may take fewer bytes than asked, so it loops until all are written and retries after a
// signal interruption; on failure errno is left for the caller.
bool writeAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool write(const std::filesystem::path& file, std::string_view bytes, mode_t newFileMode,
           std::string* error) {
  mode_t mode = newFileMode;
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return fail(error, file.string(), EISDIR);
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return fail(error, file.string(), EACCES);
    // An existing file keeps its own permission, setuid, setgid and sticky bits; newFileMode
    // applies only to a new file.
    mode = st.st_mode & 07777;
  }
  // The same directory keeps the rename on one file system: "/a/b.ini" gives "/a/.b.ini.XXXXXX",
  // whose X's mkstemp replaces.
  std::string tmpl = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return fail(error, file.string(), errno);
  auto abandon = [&](int err) {
    ::close(fd);
    ::unlink(tmpl.c_str());
    return fail(error, file.string(), err);
  };
  if (::fchmod(fd, mode) != 0) return abandon(errno);
  if (!writeAll(fd, bytes)) return abandon(errno);
  // Flushed before the rename, so the target name never points at data not yet on disk.
  if (::fsync(fd) != 0) return abandon(errno);
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmpl.c_str());
    return fail(error, file.string(), err);
  }
  if (::rename(tmpl.c_str(), file.c_str()) != 0) {
    int err = errno;
    ::unlink(tmpl.c_str());
    return fail(error, file.string(), err);
  }
  // Make the rename itself durable; a failure here cannot undo it, so it is not reported.
  int dir = ::open(file.parent_path().empty() ? "." : file.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool read(const std::filesystem::path& file, std::string& bytes, std::string* error) {
  bytes.clear();
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(error, file.string(), errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(error, file.string(), EISDIR);
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A read interrupted by a signal is retried; any other error closes the descriptor and fails
      // with bytes possibly partly filled.
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return fail(error, file.string(), err);
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

}  // namespace atomic_file
