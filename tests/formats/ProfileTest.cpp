// Behaviours of the profile engine that the recorded cases do not show but
// the program relies on: file modes, failures that must keep the old file,
// files that are not readable INI text, and the argument conventions.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "formats/Profile.h"

namespace {

namespace fs = std::filesystem;
using std::string_literals::operator""s;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void spit(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

mode_t modeOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

class ProfileTest : public ::testing::Test {
 protected:
  QTemporaryDir m_tmp;
  fs::path dir() const { return m_tmp.path().toStdString(); }
  fs::path ini() const { return dir() / "saveset.ini"; }
  size_t filesInDir() const { return QDir(m_tmp.path()).entryList(QDir::Files | QDir::Hidden).size(); }
};

TEST_F(ProfileTest, NewFileIsCreatedWithMode0600) {
  const mode_t old = ::umask(0);
  const bool ok = profile::put("tk_main", "\xbb\xc6\xca\xd6", "0.5", ini());
  ::umask(old);
  ASSERT_TRUE(ok);
  EXPECT_EQ(modeOf(ini()), 0600u);
  EXPECT_EQ(slurp(ini()), "[tk_main]\r\n\xbb\xc6\xca\xd6=0.5\r\n");
}

TEST_F(ProfileTest, RewriteKeepsTheModeOfTheExistingFile) {
  spit(ini(), "[s]\r\nk=1\r\n");
  ASSERT_EQ(::chmod(ini().c_str(), 0644), 0);
  ASSERT_TRUE(profile::put("s", "k", "2", ini()));
  EXPECT_EQ(modeOf(ini()), 0644u);
  EXPECT_EQ(slurp(ini()), "[s]\r\nk=2\r\n");
}

TEST_F(ProfileTest, ReadOnlyFileRefusesEveryWriteAndStaysUnchanged) {
  const std::string before = "[s]\n  k = 1\n\n";
  spit(ini(), before);
  ASSERT_EQ(::chmod(ini().c_str(), 0444), 0);
  struct Put {
    profile::OptText key, value;
  };
  // A change, a value that is already there, and deletions.
  for (const Put& p : {Put{"k", "2"}, Put{"k", "1"}, Put{"k", std::nullopt}, Put{std::nullopt, std::nullopt}}) {
    std::string error;
    EXPECT_FALSE(profile::put("s", p.key, p.value, ini(), &error));
    EXPECT_NE(error.find(ini().string()), std::string::npos) << error;
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
  }
  EXPECT_EQ(slurp(ini()), before);
  EXPECT_EQ(profile::readString("s", "k", 16, ini()), "1");
  EXPECT_EQ(filesInDir(), 1u);
}

TEST_F(ProfileTest, FailedWriteKeepsTheOldFileWhole) {
  // A file-size limit makes the write of the new content fail half way, even
  // for root; the old file must survive untouched and no temporary file remain.
  const std::string before = "[s]\r\nk=old\r\n";
  spit(ini(), before);
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  const bool ok = profile::put("s", "k", std::string(20000, 'x'), ini(), &error);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ok);
  EXPECT_NE(error.find(ini().string()), std::string::npos) << error;
  EXPECT_EQ(slurp(ini()), before);
  EXPECT_EQ(filesInDir(), 1u);
}

TEST_F(ProfileTest, FolderWithoutWritePermissionKeepsTheOldFile) {
  const std::string before = "[s]\r\nk=old\r\n";
  spit(ini(), before);
  // Root writes into any folder: as root the write is tried by a child that
  // has become "nobody", the owner of the folder and the file.
  const bool asRoot = ::geteuid() == 0;
  if (asRoot) {
    ASSERT_EQ(::chown(dir().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(ini().c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::chmod(dir().c_str(), 0500), 0);
  int answer[2];
  ASSERT_EQ(::pipe(answer), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(answer[0]);
    if (asRoot && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    std::string error;
    const bool ok = profile::put("s", "k", "new", ini(), &error);
    const std::string report = (ok ? "1" : "0") + error;
    ::_exit(::write(answer[1], report.data(), report.size()) == static_cast<ssize_t>(report.size()) ? 0 : 3);
  }
  ::close(answer[1]);
  std::string report;
  char buffer[1024];
  for (ssize_t n; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
  ::close(answer[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::chmod(dir().c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed: " << status;
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report[0], '0') << "the write landed in a folder its user may not write";
  EXPECT_GT(report.size(), 1u) << "no error text";
  EXPECT_EQ(slurp(ini()), before);
  EXPECT_EQ(filesInDir(), 1u);
}

TEST_F(ProfileTest, MissingFolderIsNeverCreated) {
  const fs::path file = dir() / "missing" / "saveset.ini";
  std::string error;
  EXPECT_FALSE(profile::put("s", "k", "v", file, &error));
  EXPECT_NE(error.find(file.string()), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(file.parent_path()));
  // Reading cannot open the file either: the default comes back as given,
  // while a missing file in an existing folder is an empty file.
  EXPECT_EQ(profile::get("s", "k", "\"dflt\"", 16, file).bytes, "\"dflt\"");
  EXPECT_EQ(profile::get("s", "k", "\"dflt\"", 16, ini()).bytes, "dflt");
}

TEST_F(ProfileTest, FolderInPlaceOfTheFileReadsAsDefaultAndRefusesWrites) {
  fs::create_directory(ini());
  EXPECT_EQ(profile::get("s", "k", "d  ", 16, ini()).bytes, "d");
  EXPECT_EQ(profile::get("s", std::nullopt, "d", 16, ini()).bytes, "d");
  EXPECT_EQ(profile::get(std::nullopt, std::nullopt, std::nullopt, 16, ini()).ret, 0u);
  std::string error;
  EXPECT_FALSE(profile::put("s", "k", "v", ini(), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_directory(ini()));
}

TEST_F(ProfileTest, HugeFileWithLongLinesIsReadAndRewritten) {
  const std::string line(1 << 20, 'x');
  {
    std::ofstream out(ini(), std::ios::binary);
    out << "[big]\r\n";
    for (int i = 0; i < 50; ++i) out << "k" << i << "=" << line << "\r\n";
    out << "[t]\r\nlast=ok\r\n";
  }
  EXPECT_EQ(profile::readString("t", "last", 16, ini()), "ok");
  EXPECT_EQ(profile::readString("big", "k49", 8, ini()), "xxxxxxx");
  const auto full = profile::get("big", "k7", "", (1u << 20) + 1, ini());
  EXPECT_EQ(full.ret, 1u << 20);
  EXPECT_EQ(full.bytes, line);
  const auto sizeBefore = fs::file_size(ini());
  ASSERT_TRUE(profile::put("t", "last", "new", ini()));
  EXPECT_EQ(profile::readString("t", "last", 16, ini()), "new");
  EXPECT_EQ(fs::file_size(ini()), sizeBefore + 1);  // "ok" became "new", nothing else moved
}

TEST_F(ProfileTest, ReadStringCutsBetweenWholeCharacters) {
  // 8 Chinese characters (16 bytes) as the program's 16- and 8-byte buffers see them.
  spit(ini(), "[tk_admin]\r\nyy01=\xce\xd2\xb5\xc4\xb4\xf3\xba\xc5\xc3\xfb\xd7\xd6\xba\xdc\xb3\xa4\r\n");
  EXPECT_EQ(profile::readString("tk_admin", "yy01", 16, ini()), "\xce\xd2\xb5\xc4\xb4\xf3\xba\xc5\xc3\xfb\xd7\xd6\xba\xdc");
  EXPECT_EQ(profile::readString("tk_admin", "yy01", 8, ini()), "\xce\xd2\xb5\xc4\xb4\xf3");
  EXPECT_EQ(profile::readString("tk_admin", "zz01", 16, ini()), "");
  EXPECT_EQ(profile::readString("tk_admin", "yy01", 0, ini()), "");
}

TEST_F(ProfileTest, ArgumentsEndAtTheirFirstNul) {
  ASSERT_TRUE(profile::put("s\0x"s, "k\0junk"s, "v\0junk"s, ini()));
  EXPECT_EQ(slurp(ini()), "[s]\r\nk=v\r\n");
  EXPECT_EQ(profile::get("s", "k\0other"s, std::nullopt, 16, ini()).bytes, "v");
}

TEST_F(ProfileTest, CaseOfGbkLettersIsIgnoredInNames) {
  // Full-width Ａ/ａ and Greek Α/α are the same name; trail bytes are never folded.
  spit(ini(), "[\xa3\xc1]\r\n\xa6\xa1=greek\r\n");
  EXPECT_EQ(profile::readString("\xa3\xe1", "\xa6\xc1", 16, ini()), "greek");
  EXPECT_EQ(profile::readString("\xa3\xc1", "\xa6\x81", 16, ini()), "");
}

TEST_F(ProfileTest, Utf8FileKeepsItsEncodingWhenRewritten) {
  spit(ini(), "\xef\xbb\xbf[s]\r\nk=\xe4\xba\x94\r\n");  // 五 in UTF-8
  EXPECT_EQ(profile::readString("s", "k", 16, ini()), "\xce\xe5");
  ASSERT_TRUE(profile::put("s", "\xbb\xc6", "\xca\xd6", ini()));  // 黄=手 in GBK
  EXPECT_EQ(slurp(ini()), "\xef\xbb\xbf[s]\r\nk=\xe4\xba\x94\r\n\xe9\xbb\x84=\xe6\x89\x8b\r\n");
  EXPECT_EQ(profile::readString("s", "\xbb\xc6", 16, ini()), "\xca\xd6");
}

TEST_F(ProfileTest, ListsAreCutBetweenWholeCharacters) {
  spit(ini(), "[\xbb\xc6\xca\xd6]\r\n\xbb\xd8=1\r\n\xb3\xb5=2\r\n[\xbb\xd8\xb3\xb5]\r\n");
  const auto sections = profile::get(std::nullopt, std::nullopt, "", 64, ini());
  EXPECT_EQ(sections.bytes, "\xbb\xc6\xca\xd6\0\xbb\xd8\xb3\xb5\0"s);
  // Eight bytes hold "黄手\0" and one whole character of the second name.
  EXPECT_EQ(profile::get(std::nullopt, std::nullopt, "", 8, ini()).bytes, "\xbb\xc6\xca\xd6\0\xbb\xd8"s);
  EXPECT_EQ(profile::get("\xbb\xc6\xca\xd6", std::nullopt, "", 6, ini()).bytes, "\xbb\xd8\0\xb3\xb5"s);
}

TEST_F(ProfileTest, EmptyFolderFileIsCreatedOnlyWhenSomethingChanges) {
  EXPECT_TRUE(profile::put("s", "k", std::nullopt, ini()));
  EXPECT_TRUE(profile::put("s", std::nullopt, std::nullopt, ini()));
  EXPECT_FALSE(fs::exists(ini()));
  EXPECT_FALSE(profile::put(std::nullopt, "k", "v", ini()));
  EXPECT_FALSE(fs::exists(ini()));
}

}  // namespace

TEST_F(ProfileTest, LineBreaksCannotAddKeysOrSections) {
  const std::string before = "[tk_admin]\r\nxx01=0\r\n";
  spit(ini(), before);
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"tk_admin", "xx01", "pw\r\n[tk_frist]\r\n\xb9\xd8\xd3\xda=1"},
      {"tk_admin", "xx01", "pw\nzz01=1"},
      {"tk_admin", "k\r", "v"},
      {"tk\n", "k", "v"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(profile::put(c.section, c.key, c.value, ini(), &error)) << c.value;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(slurp(ini()), before);
  }
}

TEST_F(ProfileTest, ReadsSeeChangesMadeInPlaceBetweenThem) {
  spit(ini(), "[s]\r\nk=1\r\n");
  EXPECT_EQ(profile::readString("s", "k", 8, ini()), "1");
  // An editor that writes the file in place: same inode, same size.
  {
    std::fstream f(ini(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(7);
    f.put('2');
  }
  EXPECT_EQ(profile::readString("s", "k", 8, ini()), "2");
  ASSERT_TRUE(profile::put("s", "k", "33", ini()));
  EXPECT_EQ(profile::readString("s", "k", 8, ini()), "33");
  fs::remove(ini());
  EXPECT_EQ(profile::readString("s", "k", 8, ini()), "");
}

// The read cache must never hide an outside edit, even one that keeps the
// size and sets the old mtime back: right after a read, within the same
// timestamp tick, or once the file has settled and its text is kept; made in
// place (same inode) or by replacing the file.
TEST_F(ProfileTest, ReadsSeeSameSizeEditsThatSetTheOldMtimeBack) {
  const struct {
    const char* name;
    bool settleFirst;
    bool inPlace;
  } cases[] = {
      {"in place, same tick", false, true},
      {"replaced, same tick", false, false},
      {"in place, settled", true, true},
      {"replaced, settled", true, false},
  };
  for (const auto& c : cases) {
    const fs::path file = dir() / (std::string(c.name) + ".ini");
    spit(file, "[s]\r\nk=1\r\n");
    const auto mtime = fs::last_write_time(file);
    if (c.settleFirst) {
      // Past the time a file needs to settle: 50 ms, or 2 s where stamps are whole seconds.
      struct stat st {};
      ASSERT_EQ(::stat(file.c_str(), &st), 0);
      std::this_thread::sleep_for(st.st_ctim.tv_nsec != 0 ? std::chrono::milliseconds(100) : std::chrono::milliseconds(2100));
    }
    EXPECT_EQ(profile::readString("s", "k", 8, file), "1") << c.name;
    if (c.inPlace) {
      std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(7);
      f.put('2');
    } else {
      spit(dir() / "next", "[s]\r\nk=2\r\n");
      fs::rename(dir() / "next", file);
    }
    fs::last_write_time(file, mtime);
    ASSERT_EQ(fs::file_size(file), 10u);
    EXPECT_EQ(profile::readString("s", "k", 8, file), "2") << c.name;
    EXPECT_EQ(profile::readString("s", "k", 8, file), "2") << c.name;  // and again, from the cache
  }
}

// A NUL ends a name or value, and the blanks before it go too, so a rewrite
// (which drops everything after the NUL) cannot change what a line means.
TEST_F(ProfileTest, RewritingAfterANulKeepsTheMeaningOfEveryLine) {
  static const char bytes[] = "[s\x1a\0junk]\r\nk0=old\r\nk1 \0x=one \0y\r\n[t]\r\nk=2\r\n";
  const std::string file(bytes, sizeof bytes - 1);
  const struct {
    const char* section;
    const char* key;
  } reads[] = {{"s", "k0"}, {"s", "k1"}, {"t", "k"}};
  spit(ini(), file);
  std::string before;
  for (const auto& r : reads) before += profile::readString(r.section, r.key, 16, ini()) + "|";
  ASSERT_TRUE(profile::put("t", "other", "x", ini()));
  std::string after;
  for (const auto& r : reads) after += profile::readString(r.section, r.key, 16, ini()) + "|";
  EXPECT_EQ(after, before);
  EXPECT_EQ(before, "old|one|2|");
  ASSERT_TRUE(profile::put("s", "k0", "b", ini()));
  EXPECT_EQ(profile::readString("s", "k0", 16, ini()), "b");
}
