#include "platform/files/FileStamp.h"

// FileStamp::of and FileStamp::now are in the folder of each system.

bool FileStamp::operator==(const FileStamp& o) const {
  return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
         mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
}

bool FileStamp::settledAt(const Time& readStart) const {
  const bool wholeSeconds = ctime.tv_nsec == 0 && mtime.tv_nsec == 0;
  const long long settleNs = wholeSeconds ? 2'000'000'000LL : 50'000'000LL;
  const long long ageNs = (static_cast<long long>(readStart.tv_sec) - ctime.tv_sec) * 1'000'000'000LL +
                          (readStart.tv_nsec - ctime.tv_nsec);
  return ageNs >= settleNs;
}
