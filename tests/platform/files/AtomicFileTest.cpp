#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <fstream>

#include <QDir>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <cstring>

#include "platform/files/AtomicFile.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

mode_t modeOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

class AtomicFileTest : public ::testing::Test {
 protected:
  QTemporaryDir m_tmp;
  fs::path dir() const { return m_tmp.path().toStdString(); }
};

TEST_F(AtomicFileTest, NewFileGetsTheRequestedModeWhateverTheUmask) {
  const mode_t old = ::umask(0);
  const fs::path file = dir() / "new.ini";
  const bool ok = atomic_file::write(file, "abc", 0600);
  ::umask(old);
  ASSERT_TRUE(ok);
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(slurp(file), "abc");
}

TEST_F(AtomicFileTest, ReplacingKeepsTheModeOfTheExistingFile) {
  const fs::path file = dir() / "old.ini";
  ASSERT_TRUE(atomic_file::write(file, "one", 0600));
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(atomic_file::write(file, "two", 0600));
  EXPECT_EQ(modeOf(file), 0640u);
  EXPECT_EQ(slurp(file), "two");
}

TEST_F(AtomicFileTest, FileWithoutWriteBitsIsRefusedEvenForRootAndLeftAlone) {
  const fs::path file = dir() / "ro.ini";
  ASSERT_TRUE(atomic_file::write(file, "keep", 0600));
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  std::string error;
  EXPECT_FALSE(atomic_file::write(file, "changed", 0600, &error));
  EXPECT_EQ(slurp(file), "keep");
  EXPECT_EQ(modeOf(file), 0444u);
  EXPECT_NE(error.find("ro.ini"), std::string::npos) << error;
  // No temporary file is left beside it.
  EXPECT_EQ(QDir(m_tmp.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(AtomicFileTest, MissingFolderFailsWithAReadableError) {
  const fs::path file = dir() / "nofolder" / "x.ini";
  std::string error;
  EXPECT_FALSE(atomic_file::write(file, "x", 0600, &error));
  EXPECT_FALSE(fs::exists(file.parent_path()));
  EXPECT_NE(error.find("x.ini"), std::string::npos) << error;
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST_F(AtomicFileTest, ReadGivesTheBytesAndRefusesAFolder) {
  const fs::path file = dir() / "bytes.bin";
  const std::string bytes("a\0b\r\n\xff", 6);
  ASSERT_TRUE(atomic_file::write(file, bytes, 0600));
  std::string got;
  ASSERT_TRUE(atomic_file::read(file, got));
  EXPECT_EQ(got, bytes);
  EXPECT_FALSE(atomic_file::read(dir(), got));
}

}  // namespace

// A write killed before its rename leaves ".<name>.<pid>-..." behind; the
// next write of the same file clears the ones whose process is gone, and
// leaves alone those a live process may still rename and everything else.
TEST_F(AtomicFileTest, NextWriteRemovesTemporariesOfDeadWritersOnly) {
  const fs::path file = dir() / "saveset.ini";
  ASSERT_TRUE(atomic_file::write(file, "one", 0600));
  const pid_t dead = [] {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
  }();
  const std::string live = std::to_string(::getpid());
  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {".saveset.ini." + std::to_string(dead) + "-0", true},
      {".saveset.ini." + std::to_string(dead) + "-Ab12Cd", true},
      {".saveset.ini." + live + "-3", false},              // this process: may still be renamed
      {".saveset.ini.1-0", false},                         // init is alive
      {".other.ini." + std::to_string(dead) + "-0", false}, // another file's
      {".saveset.ini.bak", false},
      {".saveset.ini." + std::to_string(dead), false},      // not a temporary's name
      {"saveset.ini." + std::to_string(dead) + "-0", false},
  };
  for (const auto& c : cases) std::ofstream(dir() / c.name) << "partial";
  ASSERT_TRUE(atomic_file::write(file, "two", 0600));
  EXPECT_EQ(slurp(file), "two");
  for (const auto& c : cases) EXPECT_EQ(!fs::exists(dir() / c.name), c.removed) << c.name;
}


TEST_F(AtomicFileTest, MayReplaceTellsWhatWriteWouldRefuse) {
  std::ofstream(dir() / "plain.ini") << "x";
  std::ofstream(dir() / "locked.ini") << "x";
  ASSERT_EQ(::chmod((dir() / "locked.ini").c_str(), 0444), 0);
  fs::create_directory(dir() / "folder.ini");
  const struct {
    const char* name;
    bool allowed, exists;
    const char* reason;
  } cases[] = {
      {"missing.ini", true, false, ""},
      {"plain.ini", true, true, ""},
      {"locked.ini", false, true, std::strerror(EACCES)},
      {"folder.ini", false, true, std::strerror(EISDIR)},
  };
  for (const auto& c : cases) {
    bool exists = !c.exists;
    std::string reason;
    EXPECT_EQ(atomic_file::mayReplace(dir() / c.name, &exists, &reason), c.allowed) << c.name;
    EXPECT_EQ(exists, c.exists) << c.name;
    EXPECT_EQ(reason, c.reason) << c.name;
    // write() agrees.
    EXPECT_EQ(atomic_file::write(dir() / c.name, "new", 0600), c.allowed) << c.name;
  }
  ASSERT_EQ(::chmod((dir() / "plain.ini").c_str(), 0644), 0);
  EXPECT_TRUE(atomic_file::makeOwnerOnly(dir() / "plain.ini"));
  EXPECT_EQ(modeOf(dir() / "plain.ini"), 0600u);
  EXPECT_FALSE(atomic_file::makeOwnerOnly(dir() / "gone.ini"));
}
