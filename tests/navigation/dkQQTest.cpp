#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "navigation/QqLauncher.h"
#include "navigation/dkQQ.h"

namespace {

// A fresh Wine prefix; WINEPREFIX points at it while the object lives.
class TempPrefix {
 public:
  TempPrefix() {
    m_hadPrevious = qEnvironmentVariableIsSet("WINEPREFIX");
    m_previous = qgetenv("WINEPREFIX");
    qputenv("WINEPREFIX", m_dir.path().toLocal8Bit());
  }
  ~TempPrefix() {
    if (m_hadPrevious)
      qputenv("WINEPREFIX", m_previous);
    else
      qunsetenv("WINEPREFIX");
  }
  void writeSystemReg(const QByteArray& text) const {
    QFile f(m_dir.path() + QStringLiteral("/system.reg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }

 private:
  QTemporaryDir m_dir;
  QByteArray m_previous;
  bool m_hadPrevious = false;
};

const QByteArray kHead32 = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n";
const QByteArray kHead64 = kHead32 + "#arch=win64\n\n";
const QByteArray kKey = "[Software\\\\Tencent\\\\QQ2009] 1700000000\n#time=1d9a1b2c3d4e5f6\n";
const QByteArray kWowKey = "[Software\\\\Wow6432Node\\\\Tencent\\\\QQ2009] 1700000000\n";

struct Case {
  const char* name;
  QByteArray systemReg;  // empty: no file at all
  QString expected;      // what QueryRegString gives
};

}  // namespace

TEST(dkQQ, QueryRegStringReadsTheInstallFolder) {
  const Case cases[] = {
      {"no system.reg", {}, {}},
      {"bad header", "REGEDIT4\n" + kKey + "\"Install\"=\"D:\\\\QQ\"\n", {}},
      {"missing key", kHead32 + "[Software\\\\Tencent\\\\QQ] 1\n\"Install\"=\"D:\\\\QQ\"\n", {}},
      {"missing value", kHead32 + kKey + "\"Version\"=\"1\"\n", {}},
      {"REG_SZ", kHead32 + kKey + "\"Install\"=\"D:\\\\QQ\"\n", QStringLiteral("D:\\QQ")},
      {"trailing backslash kept", kHead32 + kKey + "\"Install\"=\"D:\\\\QQ\\\\\"\n", QStringLiteral("D:\\QQ\\")},
      {"CRLF lines", QByteArray(kHead32 + kKey + "\"Install\"=\"D:\\\\QQ\"\n").replace("\n", "\r\n"),
       QStringLiteral("D:\\QQ")},
      {"REG_SZ stored as hex(1)", kHead32 + kKey + "\"Install\"=hex(1):44,00,3a,00,5c,00,\\\n  51,00,51,00,00,00\n",
       QStringLiteral("D:\\QQ")},
      {"REG_DWORD", kHead32 + kKey + "\"Install\"=dword:0000002a\n", {}},
      {"REG_EXPAND_SZ", kHead32 + kKey + "\"Install\"=str(2):\"%ProgramFiles%\\\\QQ\"\n", {}},
      {"REG_MULTI_SZ", kHead32 + kKey + "\"Install\"=str(7):\"D:\\\\QQ\\0\"\n", {}},
      {"REG_BINARY", kHead32 + kKey + "\"Install\"=hex:44,3a\n", {}},
      {"win64: Wow6432Node preferred", kHead64 + kKey + "\"Install\"=\"D:\\\\QQ64\"\n" + kWowKey +
                                           "\"Install\"=\"D:\\\\QQ32\"\n",
       QStringLiteral("D:\\QQ32")},
      {"win64: plain key when no Wow6432Node key", kHead64 + kKey + "\"Install\"=\"D:\\\\QQ\"\n",
       QStringLiteral("D:\\QQ")},
      {"win64: the opened Wow6432Node key decides", kHead64 + kWowKey + "\"Other\"=\"x\"\n" + kKey +
                                                        "\"Install\"=\"D:\\\\QQ\"\n",
       {}},
      {"win32: Wow6432Node not looked at", kHead32 + kWowKey + "\"Install\"=\"D:\\\\QQ32\"\n", {}},
      {"win32: plain key even when both", kHead32 + kWowKey + "\"Install\"=\"D:\\\\QQ32\"\n" + kKey +
                                              "\"Install\"=\"D:\\\\QQ\"\n",
       QStringLiteral("D:\\QQ")},
      {"names in any case", kHead32 + "[software\\\\TENCENT\\\\qq2009] 1\n\"INSTALL\"=\"D:\\\\QQ\"\n",
       QStringLiteral("D:\\QQ")},
      {"hex escapes", kHead32 + kKey + "\"Install\"=\"C:\\\\Program Files\\\\\\x817e\\x8baf\\\\caf\\x00e9abc\"\n",
       QString::fromUtf8("C:\\Program Files\\腾讯\\caféabc")},
      {"surrogate pair and braced escape", kHead32 + kKey + "\"Install\"=\"D:\\\\\\xd83d\\xde00\\x{1F600}\"\n",
       QString::fromUtf8("D:\\😀😀")},
      {"raw UTF-8", kHead32 + kKey + "\"Install\"=\"D:\\\\腾讯\"\n", QString::fromUtf8("D:\\腾讯")},
      {"text ends at the first NUL", kHead32 + kKey + "\"Install\"=\"D:\\\\QQ\\0junk\"\n", QStringLiteral("D:\\QQ")},
      {"escaped quote", kHead32 + kKey + "\"Install\"=\"D:\\\\a\\\"b\"\n", QStringLiteral("D:\\a\"b")},
      {"default value is another value", kHead32 + kKey + "@=\"D:\\\\QQ\"\n", {}},
      {"a later copy of the value wins", kHead32 + kKey + "\"Install\"=\"D:\\\\Old\"\n" + kKey +
                                             "\"Install\"=\"D:\\\\New\"\n",
       QStringLiteral("D:\\New")},
      {"values after a broken key line belong to no key",
       kHead32 + kKey + "\"Install\"=\"D:\\\\QQ\"\n[Software\\\\Tencent\\\\QQ2009\n\"Install\"=\"E:\\\\Bad\"\n",
       QStringLiteral("D:\\QQ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempPrefix prefix;
    if (!c.systemReg.isEmpty()) prefix.writeSystemReg(c.systemReg);
    EXPECT_EQ(dkQQ::QueryRegString(RegistryRoot::LocalMachine, QStringLiteral("SOFTWARE\\Tencent\\QQ2009"),
                                   QStringLiteral("Install")),
              c.expected);
    EXPECT_EQ(qq_launcher::lookUpQqClientPath(), c.expected + QStringLiteral("\\Bin\\QQ.exe"));
  }
}

TEST(dkQQ, BuiltClientPath) {
  TempPrefix prefix;
  prefix.writeSystemReg(kHead32 + kKey + "\"Install\"=\"D:\\\\QQ\"\n");
  EXPECT_EQ(qq_launcher::lookUpQqClientPath(), QStringLiteral("D:\\QQ\\Bin\\QQ.exe"));
  prefix.writeSystemReg(kHead32 + kKey + "\"Install\"=\"D:\\\\QQ\\\\\"\n");
  EXPECT_EQ(qq_launcher::lookUpQqClientPath(), QStringLiteral("D:\\QQ\\\\Bin\\QQ.exe"));
  prefix.writeSystemReg(kHead32);
  EXPECT_EQ(qq_launcher::lookUpQqClientPath(), QStringLiteral("\\Bin\\QQ.exe"));
}
