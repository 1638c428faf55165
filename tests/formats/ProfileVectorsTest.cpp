// Replays the recorded profile-function cases (one JSON object per line:
// initial file bytes, operations, results, final file bytes) against the
// engine, one test per case, each in a fresh drive C:.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "formats/Profile.h"
#include "support/TempDriveC.h"

namespace {

// One recorded case: the test name gtest shows, and the whole JSON object, which is read again op
// by op when the test runs.
struct VectorCase {
  std::string name;
  QJsonObject json;
};

// gtest prints a parameter with this, so a failure names the case instead of dumping the JSON
// object's bytes.
void PrintTo(const VectorCase& c, std::ostream* os) { *os << c.name; }

// A non-empty MORVANE_INI_VECTORS path takes precedence over the recorded cases in the source
// tree.
QString vectorsPath() {
  const QString overridden = qEnvironmentVariable("MORVANE_INI_VECTORS");
  if (!overridden.isEmpty()) return overridden;
  return qEnvironmentVariable("MORVANE_SOURCE_DIR") + QStringLiteral("/tests/data/ini-golden.jsonl");
}

// gtest names may hold only ASCII letters, digits and '_': every other character becomes '_', so
// "get 黄" gives "get__". An empty result becomes "case" plus the index, as "case3".
std::string testName(const QString& name, size_t index) {
  std::string out;
  for (QChar c : name) out += (c.isLetterOrNumber() && c.unicode() < 128) ? static_cast<char>(c.unicode()) : '_';
  if (out.empty()) out = "case" + std::to_string(index);
  return out;
}

// An unreadable file gives no cases, which HasCases then reports. A line that is not a JSON object
// parses to an empty object and so is named "case<index>".
std::vector<VectorCase> loadCases() {
  std::vector<VectorCase> cases;
  QFile f(vectorsPath());
  if (!f.open(QIODevice::ReadOnly)) return cases;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.trimmed().isEmpty()) continue;
    const QJsonObject obj = QJsonDocument::fromJson(line).object();
    std::string name = testName(obj.value("name").toString(), cases.size());
    // gtest refuses duplicate names, so a repeated name takes the index as a suffix: a second "a"
    // at index 4 becomes "a_4".
    for (const VectorCase& earlier : cases)
      if (earlier.name == name) name += "_" + std::to_string(cases.size());
    cases.push_back({name, obj});
  }
  return cases;
}

const std::vector<VectorCase>& allCases() {
  // Loaded once and shared by the suite's instantiation and by HasCases.
  static const std::vector<VectorCase> cases = loadCases();
  return cases;
}

// A hex string, or null for a NULL pointer / missing file.
std::optional<std::string> hexArg(const QJsonValue& v) {
  // Null or absent stands for a NULL pointer or for no file; anything else is decoded from hex.
  if (v.isNull() || v.isUndefined()) return std::nullopt;
  return QByteArray::fromHex(v.toString().toLatin1()).toStdString();
}

// The view points into the optional's string, so that string must outlive the call it is passed
// to.
profile::OptText view(const std::optional<std::string>& s) {
  return s ? profile::OptText(std::string_view(*s)) : std::nullopt;
}

std::string hex(const std::string& bytes) { return QByteArray::fromStdString(bytes).toHex().toStdString(); }

// No file and a folder both give nullopt; a file that exists but cannot be opened gives empty
// bytes, so the two stay distinguishable.
std::optional<std::string> readLocal(const QString& path) {
  QFileInfo info(path);
  if (!info.exists() || !info.isFile()) return std::nullopt;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::string();
  return f.readAll().toStdString();
}

// "readonly" carries on/off in some field; accept a bool or an "on"/"off" text.
bool readonlyOn(const QJsonObject& op) {
  // The first field other than op and text that is a bool or a string decides. Any string but
  // "off", in any case, means on. With no such field, "off" in the text turns it off.
  for (auto it = op.begin(); it != op.end(); ++it) {
    if (it.key() == QLatin1String("op") || it.key() == QLatin1String("text")) continue;
    if (it.value().isBool()) return it.value().toBool();
    if (it.value().isString()) return it.value().toString().compare(QLatin1String("off"), Qt::CaseInsensitive) != 0;
  }
  return !op.value("text").toString().contains(QLatin1String("off"), Qt::CaseInsensitive);
}

class ProfileVectors : public ::testing::TestWithParam<VectorCase> {};

// With no cases the parameterised suite runs nothing, so this test is what fails.
TEST(ProfileVectorsFile, HasCases) {
  ASSERT_FALSE(allCases().empty()) << "no cases read from " << vectorsPath().toStdString();
}

TEST_P(ProfileVectors, MatchesRecording) {
  const QJsonObject c = GetParam().json;
  TempDriveC drive;
  // The engine never creates a missing folder, so the "ini" folder must exist before the first
  // write.
  ASSERT_TRUE(QDir(drive.root()).mkpath(QStringLiteral("ini")));
  const QString winPath = c.value("path").toString();
  const QString local = drive.local(winPath);
  const std::filesystem::path file = local.toStdString();

  // Without initial bytes no file is written, and the case starts from a missing file.
  if (const auto initial = hexArg(c.value("initial_file_hex"))) {
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << local.toStdString();
    ASSERT_EQ(f.write(QByteArray::fromStdString(*initial)), static_cast<qint64>(initial->size()));
  }

  const QJsonArray ops = c.value("ops").toArray();
  const QJsonArray results = c.value("results").toArray();
  // The results pair with the ops by index.
  ASSERT_EQ(ops.size(), results.size());
  for (qsizetype i = 0; i < ops.size(); ++i) {
    const QJsonObject op = ops[i].toObject();
    const QJsonObject want = results[i].toObject();
    const QString kind = op.value("op").toString();
    SCOPED_TRACE("op " + std::to_string(i) + ": " + op.value("text").toString().toStdString());
    const auto section = hexArg(op.value("section_hex"));
    const auto key = hexArg(op.value("key_hex"));
    if (kind == QLatin1String("get")) {
      const auto def = hexArg(op.value("default_hex"));
      // JSON numbers arrive as doubles, so the buffer size is converted before the call.
      const auto got = profile::get(view(section), view(key), view(def),
                                    static_cast<std::uint32_t>(op.value("size").toDouble()), file);
      EXPECT_EQ(got.ret, static_cast<std::uint32_t>(want.value("ret").toInt()));
      EXPECT_EQ(hex(got.bytes), want.value("out_hex").toString().toStdString());
    } else if (kind == QLatin1String("getnobuf")) {
      const auto def = hexArg(op.value("default_hex"));
      EXPECT_EQ(profile::getNoBuffer(view(section), view(key), view(def),
                                     static_cast<std::uint32_t>(op.value("size").toDouble()), file),
                static_cast<std::uint32_t>(want.value("ret").toInt()));
    } else if (kind == QLatin1String("put")) {
      const auto value = hexArg(op.value("value_hex"));
      std::string error;
      const bool ok = profile::put(view(section), view(key), view(value), file, &error);
      EXPECT_EQ(ok ? 1 : 0, want.value("ret").toInt()) << error;
    } else if (kind == QLatin1String("dump")) {
      const auto bytes = readLocal(local);
      const auto expected = hexArg(want.value("file_hex"));
      // Whether the file exists must match before its bytes are compared.
      ASSERT_EQ(bytes.has_value(), expected.has_value());
      if (bytes) {
        EXPECT_EQ(hex(*bytes), hex(*expected));
      }
    } else if (kind == QLatin1String("readonly")) {
      const auto perms = QFile::permissions(local);
      const auto writeBits = QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup |
                             QFileDevice::WriteOther;
      // On clears every write bit; off restores only the owner's write bit.
      ASSERT_TRUE(QFile::setPermissions(local, readonlyOn(op) ? (perms & ~writeBits)
                                                              : (perms | QFileDevice::WriteOwner |
                                                                 QFileDevice::WriteUser)));
    } else if (kind == QLatin1String("exists")) {
      EXPECT_EQ(QFileInfo::exists(local), want.value("exists").toBool());
    } else {
      // An unknown op fails the case, but the remaining ops still run.
      ADD_FAILURE() << "unknown op " << kind.toStdString();
    }
  }

  // After every op has run, the file is checked once more, existence first and then bytes.
  const auto finalBytes = readLocal(local);
  const auto expectedFinal = hexArg(c.value("final_file_hex"));
  ASSERT_EQ(finalBytes.has_value(), expectedFinal.has_value()) << "final file existence";
  if (finalBytes) {
    EXPECT_EQ(hex(*finalBytes), hex(*expectedFinal)) << "final file bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(Recorded, ProfileVectors, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<VectorCase>& info) { return info.param.name; });
// An empty case list leaves the suite uninstantiated; this keeps gtest from failing on that
// itself, leaving the report to HasCases.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ProfileVectors);

}  // namespace
