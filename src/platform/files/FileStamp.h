#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

// What the system says about a regular file's identity and last change, to
// tell whether a text read from it earlier may still be used. (POSIX: stat's
// device, inode, size, mtime and ctime; Windows: the volume serial number,
// the file index, the size, the last-write and change times.)
//
// Two stamps are equal when device, inode, size, mtime and ctime all are, to
// the nanosecond. Every write of ours replaces the file (a new inode); an
// edit in place changes ctime, which nobody can set back (setting mtime back
// changes ctime too). But a file system stamps the time of a clock tick, not
// of the moment: an edit of the same size in the same tick as the change
// before it leaves every field as it was. So an equal stamp proves nothing
// about a file read too soon after its last change; see settledAt.
struct FileStamp {
  // A time as seconds and nanoseconds since 1970 (the system's real-time clock).
  struct Time {
    std::int64_t tv_sec = 0;
    std::int64_t tv_nsec = 0;
  };

  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  std::int64_t size = -1;
  Time mtime {};
  Time ctime {};

  // The stamp of a regular file; nullopt for anything else or when the system cannot tell.
  static std::optional<FileStamp> of(const std::filesystem::path& file);
  // The real-time clock now, on the file system's time line.
  static Time now();

  bool operator==(const FileStamp& other) const;

  // Whether a read that began at `readStart` (CLOCK_REALTIME, taken before
  // the stamp) came at least one settling time after the last change, so
  // that any later change stamps a later ctime. The settling time is 50 ms
  // where the file system keeps nanoseconds (a kernel clock tick is at most
  // 10 ms), 2 s where it keeps whole seconds (FAT stamps two). This trusts
  // the system clock not to step back.
  bool settledAt(const Time& readStart) const;
};
