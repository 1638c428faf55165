#include "platform/files/AtomicFile.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace atomic_file {
namespace {

bool fail(std::string* error, const std::string& what, int err) {
  if (error) *error = what + ": " + std::strerror(err);
  return false;
}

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

// Makes a rename durable; a failure here cannot undo the rename, so it is not reported.
void syncFolder(const std::string& folder) {
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// Closes the written temporary `tmp` and renames it over `file`; on failure
// the temporary goes and `error` says why.
bool closeAndPutInPlace(int fd, const std::string& tmp, const std::filesystem::path& file, const std::string& folder,
                        std::string* error) {
  if (::close(fd) != 0 || ::rename(tmp.c_str(), file.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return fail(error, file.string(), err);
  }
  syncFolder(folder);
  return true;
}

// The plain way: a named temporary file (mkstemp), for file systems without O_TMPFILE.
bool writeNamed(const std::filesystem::path& file, std::string_view bytes, mode_t mode, const std::string& folder,
                const std::string& prefix, std::string* error) {
  std::string tmpl = prefix + std::to_string(::getpid()) + "-XXXXXX";
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return fail(error, file.string(), errno);
  auto abandon = [&](int err) {
    ::close(fd);
    ::unlink(tmpl.c_str());
    return fail(error, file.string(), err);
  };
  if (::fchmod(fd, mode) != 0) return abandon(errno);
  if (!writeAll(fd, bytes)) return abandon(errno);
  if (::fsync(fd) != 0) return abandon(errno);
  return closeAndPutInPlace(fd, tmpl, file, folder, error);
}

// Removes the temporaries of `file` that a killed writer left: hidden
// ".<name>.<pid>-..." files whose process is gone. One whose process still
// runs may yet be renamed into place, so it stays.
void removeDeadTemporaries(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::string start = ".";
  start += name;
  start += '.';
  while (const dirent* entry = ::readdir(dir)) {
    const std::int64_t pid = writerOf(entry->d_name, start);
    if (pid <= 0 || pid == ::getpid() || processRuns(pid)) continue;
    ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

// Any write bit: a file without one is read-only, as on Windows, even for root.
bool hasWriteBit(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0; }

}  // namespace

bool mayReplace(const std::filesystem::path& file, bool* exists, std::string* reason) {
  struct stat st {};
  const bool found = ::stat(file.c_str(), &st) == 0;
  if (exists) *exists = found;
  if (!found) return true;
  const int err = !S_ISREG(st.st_mode) ? EISDIR : !hasWriteBit(st.st_mode) ? EACCES : 0;
  if (err != 0 && reason) *reason = std::strerror(err);
  return err == 0;
}

bool makeOwnerOnly(const std::filesystem::path& file) { return ::chmod(file.c_str(), 0600) == 0; }

std::string displayName(const std::filesystem::path& file) { return file.string(); }

bool processRuns(std::int64_t pid) {
  if (pid <= 0 || pid > 0x7FFFFFFF) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;  // alive, or not ours to judge
}

bool write(const std::filesystem::path& file, std::string_view bytes, unsigned newFileMode,
           std::string* error) {
  mode_t mode = static_cast<mode_t>(newFileMode);
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return fail(error, file.string(), EISDIR);
    if (!hasWriteBit(st.st_mode)) return fail(error, file.string(), EACCES);
    mode = st.st_mode & 07777;
  }
  const std::string folder = file.parent_path().empty() ? std::string(".") : file.parent_path().string();
  // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on "." + name + ".".
  std::string hidden = ".";
  hidden += file.filename().string();
  hidden += '.';
  const std::string prefix = (file.parent_path() / hidden).string();
  removeDeadTemporaries(folder, file.filename().string());
#ifdef O_TMPFILE
  // The new content goes into an unnamed file where the file system has
  // them: a process killed before the rename leaves nothing behind. The file
  // gets a temporary name only just before the rename.
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return writeNamed(file, bytes, mode, folder, prefix, error);
  auto abandon = [&](int err) {
    ::close(fd);
    return fail(error, file.string(), err);
  };
  if (::fchmod(fd, mode) != 0) return abandon(errno);
  if (!writeAll(fd, bytes)) return abandon(errno);
  if (::fsync(fd) != 0) return abandon(errno);
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  std::string tmp;
  for (unsigned attempt = 0;; ++attempt) {
    tmp = prefix + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
    if (errno != EEXIST || attempt == 100) {
      // It cannot be named (no /proc): the plain way, from the start.
      ::close(fd);
      return writeNamed(file, bytes, mode, folder, prefix, error);
    }
  }
  return closeAndPutInPlace(fd, tmp, file, folder, error);
#else
  return writeNamed(file, bytes, mode, folder, prefix, error);
#endif
}

bool read(const std::filesystem::path& file, std::string& bytes, std::string* error, int* errorNumber) {
  bytes.clear();
  auto failWith = [&](int err) {
    if (errorNumber) *errorNumber = err;
    return fail(error, file.string(), err);
  };
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failWith(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return failWith(EISDIR);
  }
  if (st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return failWith(err);
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

}  // namespace atomic_file
