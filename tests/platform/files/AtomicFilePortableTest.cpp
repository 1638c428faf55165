// Atomic writes and whole-file reads as every system must give them (the
// Windows flavour runs this under Wine; POSIX details are in AtomicFileTest).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/files/AtomicFile.h"

namespace fs = std::filesystem;

namespace {

class AtomicFilePortable : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    m_dir = fs::temp_directory_path() / fs::path(u8"morvane-atomic-" + std::u8string(u8"工作室-") +
                                                 std::u8string(reinterpret_cast<const char8_t*>(std::to_string(random()).c_str())));
    fs::create_directories(m_dir);
  }
  void TearDown() override {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(m_dir, ec)) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_dir, ec);
  }
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(m_dir), {})); }
  fs::path m_dir;
};

TEST_F(AtomicFilePortable, WritesReplacesAndReadsBackByteForByte) {
  const fs::path file = m_dir / fs::path(u8"设置.ini");
  const std::string first("[s]\r\nk=\xC4\xE3\r\n\0tail", 15);
  std::string error;
  ASSERT_TRUE(atomic_file::write(file, first, 0600, &error)) << error;
  EXPECT_EQ(slurp(file), first);
  ASSERT_TRUE(atomic_file::write(file, "second", 0600, &error)) << error;
  std::string bytes;
  ASSERT_TRUE(atomic_file::read(file, bytes, &error)) << error;
  EXPECT_EQ(bytes, "second");
  EXPECT_EQ(entries(), 1u) << "a temporary was left";
  bool exists = false;
  EXPECT_TRUE(atomic_file::mayReplace(file, &exists, nullptr));
  EXPECT_TRUE(exists);
}

TEST_F(AtomicFilePortable, RefusesWhatItMustNotReplace) {
  const fs::path readOnly = m_dir / "read-only.ini";
  ASSERT_TRUE(atomic_file::write(readOnly, "old", 0600));
  fs::permissions(readOnly, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
  const fs::path folder = m_dir / "a-folder";
  fs::create_directory(folder);
  const struct {
    const char* name;
    fs::path file;
  } cases[] = {
      {"a read-only file", readOnly},
      {"a folder", folder},
      {"a file in a missing folder", m_dir / "missing" / "x.ini"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(atomic_file::write(c.file, "new", 0600, &error)) << c.name;
    EXPECT_NE(error.find(atomic_file::displayName(c.file)), std::string::npos) << c.name << ": " << error;
  }
  EXPECT_EQ(slurp(readOnly), "old");
  std::string reason;
  EXPECT_FALSE(atomic_file::mayReplace(readOnly, nullptr, &reason));
  EXPECT_FALSE(reason.empty());
  std::string bytes;
  int err = 0;
  EXPECT_FALSE(atomic_file::read(folder, bytes, nullptr, &err));
  EXPECT_FALSE(atomic_file::read(m_dir / "none.ini", bytes, nullptr, &err));
  EXPECT_EQ(err, ENOENT);
}

TEST_F(AtomicFilePortable, ClearsTheTemporariesOfDeadWritersOnly) {
  const fs::path file = m_dir / "saveset.ini";
  // A writer that is gone (no process has that number) and one that is not a temporary of ours.
  std::ofstream(m_dir / ".saveset.ini.999999999-0") << "half";
  std::ofstream(m_dir / ".saveset.ini.notapid") << "other";
  ASSERT_TRUE(atomic_file::write(file, "content", 0600));
  EXPECT_FALSE(fs::exists(m_dir / ".saveset.ini.999999999-0"));
  EXPECT_TRUE(fs::exists(m_dir / ".saveset.ini.notapid"));
  EXPECT_EQ(slurp(file), "content");
}

TEST_F(AtomicFilePortable, ANewFileWithoutWriteBitsIsReadOnly) {
  const fs::path file = m_dir / "new.ini";
  ASSERT_TRUE(atomic_file::write(file, "x", 0400));
  EXPECT_FALSE(atomic_file::mayReplace(file, nullptr, nullptr));
  EXPECT_FALSE(atomic_file::write(file, "y", 0600));
  EXPECT_EQ(slurp(file), "x");
}

}  // namespace
