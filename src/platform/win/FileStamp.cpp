/*
 * Fills a FileStamp from a file's handle information: volume serial as dev, file index as ino,
 * size, last write time and change time. It also reads the current time in the same form.
 * fromTicks turns FILETIME's 100 ns ticks since 1601 into seconds and nanoseconds since 1970.
 */
#include "platform/files/FileStamp.h"

#include <windows.h>

namespace {

// FILETIME counts 100 ns since 1601; ours counts from 1970.
FileStamp::Time fromTicks(std::int64_t ticks) {
  constexpr std::int64_t k1601To1970 = 116444736000000000LL;
  const std::int64_t since1970 = ticks - k1601To1970;
  std::int64_t sec = since1970 / 10'000'000;
  std::int64_t rest = since1970 % 10'000'000;
  // Division truncates toward zero, so a time before 1970 moves down a second: since1970 = -1
  // gives sec 0 and rest -1, then sec -1 and rest 9999999, that is 999999900 ns.
  if (rest < 0) {
    rest += 10'000'000;
    --sec;
  }
  return {sec, rest * 100};
}

}  // namespace

std::optional<FileStamp> FileStamp::of(const std::filesystem::path& file) {
  HANDLE h = ::CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info {};
  FILE_BASIC_INFO basic {};
  const bool ok = ::GetFileInformationByHandle(h, &info) &&
                  ::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic);
  ::CloseHandle(h);
  if (!ok || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
  FileStamp s;
  s.dev = info.dwVolumeSerialNumber;
  s.ino = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  s.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  s.mtime = fromTicks(basic.LastWriteTime.QuadPart);
  s.ctime = fromTicks(basic.ChangeTime.QuadPart);
  return s;
}

FileStamp::Time FileStamp::now() {
  FILETIME ft {};
  ::GetSystemTimePreciseAsFileTime(&ft);
  return fromTicks(static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime));
}
