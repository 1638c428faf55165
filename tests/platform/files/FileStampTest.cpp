// The stamp that tells the profile engine's read cache whether a file
// changed, on this system's own file calls (the Windows flavour runs it
// under Wine), and the cache's rule on stamps made up to sit at the edges.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "formats/Profile.h"
#include "platform/files/FileStamp.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own for one test, gone with it.
class Scratch {
 public:
  Scratch() {
    const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    m_dir = fs::temp_directory_path() / ("morvane-stamp-" + std::to_string(tick) + "-" + std::to_string(++s_serial));
    fs::create_directories(m_dir);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(m_dir, ec);
  }
  fs::path file(const std::string& name) const { return m_dir / name; }

 private:
  fs::path m_dir;
  static inline unsigned s_serial = 0;
};

void spit(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

long long nanoseconds(const FileStamp::Time& t) { return t.tv_sec * 1'000'000'000LL + t.tv_nsec; }

// The change time is the system's own: setting the last write time back is a
// change of the file, stamped now, while mtime shows the time that was set.
TEST(FileStamp, TheChangeTimeIsTheSystemsNotTheLastWriteTime) {
  Scratch scratch;
  const fs::path file = scratch.file("stamp.ini");
  spit(file, "[s]\r\nk=1\r\n");
  const auto hourAgo = fs::last_write_time(file) - std::chrono::hours(1);
  const FileStamp::Time before = FileStamp::now();
  fs::last_write_time(file, hourAgo);
  const FileStamp::Time after = FileStamp::now();
  const std::optional<FileStamp> stamp = FileStamp::of(file);
  ASSERT_TRUE(stamp.has_value());
  EXPECT_EQ(stamp->size, 10);
  // mtime an hour back, ctime now (give or take a whole-second file system's tick).
  EXPECT_LT(nanoseconds(stamp->mtime), nanoseconds(before) - 3'000'000'000'000LL);
  EXPECT_GE(nanoseconds(stamp->ctime), nanoseconds(before) - 2'000'000'000LL) << "ctime " << stamp->ctime.tv_sec;
  EXPECT_LE(nanoseconds(stamp->ctime), nanoseconds(after) + 2'000'000'000LL) << "ctime " << stamp->ctime.tv_sec;
  // The file's identity: the same file gives the same stamp; another file, another.
  const std::optional<FileStamp> again = FileStamp::of(file);
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(*again == *stamp);
  spit(scratch.file("other.ini"), "[s]\r\nk=1\r\n");
  const std::optional<FileStamp> other = FileStamp::of(scratch.file("other.ini"));
  ASSERT_TRUE(other.has_value());
  EXPECT_NE(other->ino, stamp->ino);
  // Not a regular file: no stamp.
  EXPECT_FALSE(FileStamp::of(scratch.file("missing.ini")).has_value());
  fs::create_directories(scratch.file("folder"));
  EXPECT_FALSE(FileStamp::of(scratch.file("folder")).has_value());
}

// A file whose last write time was set an hour back, then edited in place
// (same size) with that time set again: only the change time tells the
// edit, and the read after it must see it.
TEST(FileStamp, AnEditThatKeepsSizeAndLastWriteTimeIsSeenByTheNextRead) {
  Scratch scratch;
  const fs::path file = scratch.file("edited.ini");
  spit(file, "[s]\r\nk=1\r\n");
  const auto hourAgo = fs::last_write_time(file) - std::chrono::hours(1);
  fs::last_write_time(file, hourAgo);
  EXPECT_EQ(profile::readString("s", "k", 8, file), "1");
  EXPECT_EQ(profile::readString("s", "k", 8, file), "1");
  {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(7);
    f.put('2');
  }
  fs::last_write_time(file, hourAgo);
  ASSERT_EQ(fs::file_size(file), 10u);
  EXPECT_EQ(profile::readString("s", "k", 8, file), "2");
}

// The read cache's rule, on stamps made up to sit at the edges.
TEST(ProfileReadCache, KeepsATextOnlyWhenItsReadBeganAfterTheFileSettled) {
  const struct {
    const char* name;
    FileStamp::Time ctime, mtime, readStart;
    bool settled;
  } cases[] = {
      {"read in the tick of the change", {100, 5}, {100, 5}, {100, 5}, false},
      {"just under 50 ms", {100, 5}, {100, 5}, {100, 50'000'004}, false},
      {"50 ms", {100, 5}, {100, 5}, {100, 50'000'005}, true},
      {"50 ms across a second, mtime set back", {100, 999'000'000}, {50, 0}, {101, 49'000'000}, true},
      {"whole-second stamps, under 2 s", {100, 0}, {100, 0}, {101, 999'999'999}, false},
      {"whole-second stamps, 2 s", {100, 0}, {100, 0}, {102, 0}, true},
      {"a whole-second ctime among nanosecond stamps", {100, 0}, {99, 7}, {100, 50'000'000}, true},
      {"changed after the read began", {200, 0}, {200, 0}, {100, 0}, false},
  };
  for (const auto& c : cases) {
    FileStamp stamp;
    stamp.ctime = c.ctime;
    stamp.mtime = c.mtime;
    EXPECT_EQ(stamp.settledAt(c.readStart), c.settled) << c.name;
  }
}

TEST(ProfileReadCache, AnyFieldOfTheStampTellsAChange) {
  const FileStamp base{1, 2, 3, {4, 5}, {6, 7}};
  EXPECT_TRUE(base == FileStamp(base));
  FileStamp changed[] = {base, base, base, base, base, base, base};
  changed[0].dev = 9;
  changed[1].ino = 9;
  changed[2].size = 9;
  changed[3].mtime.tv_sec = 9;
  changed[4].mtime.tv_nsec = 9;
  changed[5].ctime.tv_sec = 9;
  changed[6].ctime.tv_nsec = 9;
  for (const FileStamp& c : changed) EXPECT_FALSE(c == base);
}

}  // namespace
