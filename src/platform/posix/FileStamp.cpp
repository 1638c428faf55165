#include "platform/files/FileStamp.h"

#include <ctime>
#include <sys/stat.h>

std::optional<FileStamp> FileStamp::of(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), st.st_size,
                   {st.st_mtim.tv_sec, st.st_mtim.tv_nsec}, {st.st_ctim.tv_sec, st.st_ctim.tv_nsec}};
}

FileStamp::Time FileStamp::now() {
  struct timespec t {};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return {t.tv_sec, t.tv_nsec};
}
