/*
 * Tests FlashPlayerFiles from the outside. scan builds an object from a folder, usable and error
 * say whether it can serve, and localFileFor turns a request path into a file inside that folder
 * or an empty string. mimeType picks a content type from a file name, and the two served scripts
 * must come out with every placeholder filled. Each file test lays out a fresh temporary folder
 * before scanning, so a scan sees only what was written just before it. The last test reads the
 * script sources from the folder named by the MORVANE_SOURCE_DIR environment variable.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>

#include "web/flash/FlashPlayerFiles.h"

namespace {

// Creates or truncates the file and writes the bytes; each test uses it to lay out the folder it
// scans.
void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

TEST(FlashPlayerFiles, ServesExactlyThePlainFilesOfItsFolder) {
  QTemporaryDir dir;
  write(dir.filePath(QStringLiteral("ruffle.js")), "loader();");
  write(dir.filePath(QStringLiteral("core.ruffle.abc.js")), "core");
  write(dir.filePath(QStringLiteral("abc.wasm")), "\0asm");
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
  write(dir.filePath(QStringLiteral("sub/inner.js")), "x");
  // A file beside the temporary folder, named after the folder itself; a request that climbs out
  // with .. must never reach it.
  write(dir.path() + QStringLiteral("/../outside-") + QDir(dir.path()).dirName(), "secret");
  // A symbolic link inside the folder that points at a system file; the cases below expect it to
  // be refused.
  ASSERT_TRUE(QFile::link(QStringLiteral("/etc/hostname"), dir.filePath(QStringLiteral("link.js"))));

  const FlashPlayerFiles files = FlashPlayerFiles::scan(dir.path());
  ASSERT_TRUE(files.usable()) << files.error().toStdString();

  // Each case pairs a request path with the plain file name expected back; the loop turns that
  // name into a full path.
  const struct {
    const char* path;
    const char* served;  // empty: refused
  } cases[] = {
      {"/ruffle.js", "ruffle.js"},
      {"/abc.wasm", "abc.wasm"},
      {"/core.ruffle.abc.js", "core.ruffle.abc.js"},
      {"ruffle.js", ""},          // not a request path
      {"/", ""},
      {"/sub", ""},               // a folder
      {"/sub/inner.js", ""},      // nothing below the folder
      {"/../ruffle.js", ""},
      {"/..", ""},
      {"/./ruffle.js", ""},
      {"/link.js", ""},           // a link could lead anywhere
      {"/unknown.js", ""},
      {"/RUFFLE.JS", ""},
      {"/ruffle.js/", ""},
      {"/..\\ruffle.js", ""},
  };
  for (const auto& c : cases) {
    // An empty served name expects an empty QString, which is how a refusal shows. Otherwise it
    // expects the full path inside the folder, so "/abc.wasm" expects dir.filePath("abc.wasm").
    const QString expected = *c.served ? dir.filePath(QString::fromLatin1(c.served)) : QString();
    EXPECT_EQ(files.localFileFor(QString::fromLatin1(c.path)), expected) << c.path;
  }
  // The outside file lies beyond the temporary folder, so removing that folder would not delete
  // it.
  QFile::remove(dir.path() + QStringLiteral("/../outside-") + QDir(dir.path()).dirName());
}

TEST(FlashPlayerFiles, MissingOrUnreadableFolderSaysWhy) {
  QTemporaryDir dir;
  // A path that does not exist must give an object that is not usable, explains why, and refuses
  // requests.
  const FlashPlayerFiles missing = FlashPlayerFiles::scan(dir.filePath(QStringLiteral("absent")));
  EXPECT_FALSE(missing.usable());
  EXPECT_FALSE(missing.error().isEmpty());
  EXPECT_EQ(missing.localFileFor(QStringLiteral("/ruffle.js")), QString());

  // A folder without the loader is as good as none.
  const FlashPlayerFiles empty = FlashPlayerFiles::scan(dir.path());
  // This folder exists but holds no ruffle.js, and the error text must name that file.
  EXPECT_FALSE(empty.usable());
  EXPECT_TRUE(empty.error().contains(QStringLiteral("ruffle.js"))) << empty.error().toStdString();
}

TEST(FlashPlayerFiles, MimeTypes) {
  EXPECT_EQ(FlashPlayerFiles::mimeType(QStringLiteral("x.wasm")), QByteArray("application/wasm"));
  EXPECT_EQ(FlashPlayerFiles::mimeType(QStringLiteral("ruffle.js")), QByteArray("text/javascript"));
  EXPECT_EQ(FlashPlayerFiles::mimeType(QStringLiteral("package.json")), QByteArray("application/json"));
  // A name without a known extension falls back to text/plain.
  EXPECT_EQ(FlashPlayerFiles::mimeType(QStringLiteral("LICENSE_MIT")), QByteArray("text/plain"));
}

TEST(FlashPlayerFiles, InjectionConfiguresThePlayerAndLoadsItFromOurScheme) {
  const QString script = FlashPlayerFiles::injectionScript();
  // Each fragment must appear word for word: four player settings, the public path on the
  // morvane-player scheme, and the quoted loader name.
  for (const char* part : {"\"autoplay\":\"on\"", "\"unmuteOverlay\":\"hidden\"", "\"splashScreen\":true",
                           "\"letterbox\":\"on\"", "\"publicPath\":\"morvane-player://ruffle/\"", "'ruffle.js'"})
    EXPECT_TRUE(script.contains(QLatin1String(part))) << part;
  EXPECT_LT(script.size(), 8000) << "every page and frame pays for it";
  // A leftover BASE, CONFIG or SELECTOR means a template marker was not replaced.
  EXPECT_FALSE(script.contains(QLatin1String("BASE")) || script.contains(QLatin1String("CONFIG")) ||
               script.contains(QLatin1String("SELECTOR")))
      << "every placeholder filled";
}

// Every MORVANE_ name a script's source holds is filled in what the pages get,
// with the value the program means; a name left over is a syntax error in every page.
TEST(FlashPlayerFiles, EveryPlaceholderOfEveryScriptIsFilled) {
  // Matches a whole word made of MORVANE_ and one or more uppercase groups joined by underscores,
  // for example MORVANE_PUBLIC_PATH.
  const QRegularExpression placeholder(QStringLiteral("\\bMORVANE_[A-Z]+(?:_[A-Z]+)*\\b"));
  // If the variable is unset, the path becomes /src/web/scripts/ and the file opens below fail.
  const QString sources = QString::fromLocal8Bit(qgetenv("MORVANE_SOURCE_DIR")) + QStringLiteral("/src/web/scripts/");
  // Each case lists the source files a served script is built from, that served text, and the
  // values that must appear in it.
  const struct {
    QStringList files;  // what the script is made of
    QString served;
    QStringList values;  // what must stand in it
  } cases[] = {
      {{QStringLiteral("FlashPageScript.js")},
       FlashPlayerFiles::injectionScript(),
       {QStringLiteral("\"morvane-player://ruffle/\""), QStringLiteral("\"WIN 32,0,0,0\""), QStringLiteral("\"autoplay\":\"on\"")}},
      {{QStringLiteral("FlashMovies.js"), QStringLiteral("movies/MovieRequests.js"), QStringLiteral("movies/MovieSockets.js"), QStringLiteral("movies/RelaySockets.js"),
        QStringLiteral("movies/MoviePlayers.js"), QStringLiteral("movies/MovieHandles.js")},
       QString::fromUtf8(FlashPlayerFiles::moviesScript()),
       {QStringLiteral("\"morvane-player://ruffle/\""), QStringLiteral("\"morvane-player://net/relay\""),
        QStringLiteral("\"morvane-player://net/may-connect\""), QStringLiteral("\"") + FlashPlayerFiles::bridgeUrl() + QStringLiteral("\"")}},
  };
  for (const auto& c : cases) {
    // Counts placeholders across all of one case's files, so a case whose sources name none fails
    // the check below.
    int named = 0;
    for (const QString& file : c.files) {
      QFile f(sources + file);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
      const QString source = QString::fromUtf8(f.readAll());
      // Every file is in what is served (its first code line stands there).
      const QStringList lines = source.split(QLatin1Char('\n'));
      // Finds the first line that is neither blank nor a // comment. Its exact text appearing in
      // the served script shows that the file was included.
      const auto code = std::find_if(lines.begin(), lines.end(), [](const QString& l) {
        return !l.trimmed().isEmpty() && !l.trimmed().startsWith(QLatin1String("//"));
      });
      ASSERT_NE(code, lines.end()) << file.toStdString();
      EXPECT_TRUE(c.served.contains(*code)) << file.toStdString() << " is not in what is served";
      for (auto it = placeholder.globalMatch(source); it.hasNext(); it.next()) ++named;
    }
    EXPECT_GT(named, 0) << c.files.join(QLatin1Char(' ')).toStdString();
    // Any match still in the served text puts the first unfilled name into the failure message.
    const QRegularExpressionMatch left = placeholder.match(c.served);
    EXPECT_FALSE(left.hasMatch()) << c.files.first().toStdString() << ": " << left.captured().toStdString() << " not filled";
    for (const QString& value : c.values)
      EXPECT_TRUE(c.served.contains(value)) << c.files.first().toStdString() << " lacks " << value.toStdString();
  }
}

}  // namespace
