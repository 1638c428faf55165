#include "web/flash/FlashPlayerFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "platform/files/ShippedPath.h"
#include "web/scripts/FlashMovies.js.h"
#include "web/scripts/FlashPageScript.js.h"
#include "web/scripts/movies/MovieHandles.js.h"
#include "web/scripts/movies/MoviePlayers.js.h"
#include "web/scripts/movies/MovieRequests.js.h"
#include "web/scripts/movies/MovieSockets.js.h"
#include "web/scripts/movies/RelaySockets.js.h"

QString FlashPlayerFiles::defaultFolder() {
  return shipped_path::locate("MORVANE_RUFFLE_DIR", QStringLiteral("../share/morvane/ruffle"),
                              QStringLiteral("share/morvane/ruffle"));
}

FlashPlayerFiles FlashPlayerFiles::scan(const QString& folder) {
  FlashPlayerFiles out;
  out.m_folder = folder;
  // Opening the loader tells both whether the folder is there and why not;
  // its 450 kB are read only when a page with Flash content asks for it.
  QFile loader(QDir(folder).filePath(loaderName()));
  if (!QFileInfo(folder).isDir()) {
    out.m_error = QStringLiteral("No such directory");
    return out;
  }
  if (!loader.open(QIODevice::ReadOnly)) {
    out.m_error = loader.fileName() + QStringLiteral("：") + loader.errorString();
    return out;
  }
  const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Readable | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& e : entries)
    if (!e.isSymLink()) out.m_files << e.fileName();
  return out;
}

QString FlashPlayerFiles::localFileFor(const QString& urlPath) const {
  if (!usable() || !urlPath.startsWith(QLatin1Char('/'))) return {};
  const QString name = urlPath.mid(1);
  // Only a plain name of the folder's listing: nothing with a separator or dots can pass.
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || !m_files.contains(name))
    return {};
  return QDir(m_folder).filePath(name);
}

QByteArray FlashPlayerFiles::mimeType(const QString& name) {
  // WebAssembly must come as application/wasm, or it cannot compile while streaming.
  if (name.endsWith(QLatin1String(".wasm"))) return QByteArrayLiteral("application/wasm");
  if (name.endsWith(QLatin1String(".js"))) return QByteArrayLiteral("text/javascript");
  if (name.endsWith(QLatin1String(".json")) || name.endsWith(QLatin1String(".map"))) return QByteArrayLiteral("application/json");
  return QByteArrayLiteral("text/plain");
}

namespace {


// Elements that hold Flash content: typed or named like a movie, or the
// plug-in's class id with a movie parameter.
const char kFlashSelector[] =
    "embed[type=\"application/x-shockwave-flash\" i],object[type=\"application/x-shockwave-flash\" i],"
    "embed[src*=\".swf\" i],object[data*=\".swf\" i],"
    "object[classid=\"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000\" i]";

// The script's text without its comment lines, with each MORVANE_NAME replaced by its value.
QString fillIn(const QString& source, const QHash<QString, QString>& values) {
  static const QRegularExpression commentLine(QStringLiteral("^\\s*//[^\\n]*\\n"), QRegularExpression::MultilineOption);
  static const QRegularExpression name(QStringLiteral("\\bMORVANE_[A-Z]+(?:_[A-Z]+)*\\b"));
  QString script = source;
  script.remove(commentLine);
  QString out;
  qsizetype at = 0;
  for (auto it = name.globalMatch(script); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += QStringView(script).mid(at, m.capturedStart() - at);
    out += values.value(m.captured(), m.captured());
    at = m.capturedEnd();
  }
  out += QStringView(script).mid(at);
  return out;
}

// What GetVariable("$version") answered in the Windows plug-in the pages knew.
const char kPluginVersion[] = "WIN 32,0,0,0";

QString jsonString(const QString& text) {
  const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}  // namespace

QString FlashPlayerFiles::flashSelector() { return QString::fromLatin1(kFlashSelector); }

QString FlashPlayerFiles::injectionScript() {
  QJsonObject config;
  config.insert(QStringLiteral("publicPath"), publicPath());
  config.insert(QStringLiteral("autoplay"), QStringLiteral("on"));
  config.insert(QStringLiteral("unmuteOverlay"), QStringLiteral("hidden"));
  // The player's own loading picture in the movie's place until its first frame: a starting game is seen to load.
  config.insert(QStringLiteral("splashScreen"), true);
  // The game keeps its proportions inside the box the page gives it.
  config.insert(QStringLiteral("letterbox"), QStringLiteral("on"));
  config.insert(QStringLiteral("warnOnUnsupportedContent"), false);
  // Warnings too: the player names a socket proxy it missed only in a
  // warning, and the movie script learns the movie's servers from it.
  config.insert(QStringLiteral("logLevel"), QStringLiteral("warn"));
  return fillIn(QString::fromUtf8(kFlashPageScript),
                {{QStringLiteral("MORVANE_BASE"), jsonString(publicPath())},
                 {QStringLiteral("MORVANE_CONFIG"), QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact))},
                 {QStringLiteral("MORVANE_SELECTOR"), jsonString(flashSelector())},
                 {QStringLiteral("MORVANE_VERSION"), jsonString(QString::fromLatin1(kPluginVersion))},
                 {QStringLiteral("MORVANE_MOVIES"), jsonString(urlOf(moviesHost(), moviesPath()))}});
}

QByteArray FlashPlayerFiles::moviesScript() {
  // Its parts, then the part that joins them, in one function: their names stay out of the page's globals.
  QString script = QStringLiteral("(function () {\n");
  for (const char* part : {kMovieRequests, kMovieSockets, kRelaySockets, kMoviePlayers, kMovieHandles, kFlashMovies})
    script += QString::fromUtf8(part);
  script += QStringLiteral("})();\n");
  return fillIn(script, {{QStringLiteral("MORVANE_BASE"), jsonString(publicPath())},
                         {QStringLiteral("MORVANE_BRIDGE"), jsonString(bridgeUrl())},
                         {QStringLiteral("MORVANE_RELAY"), jsonString(urlOf(netHost(), relayPath()))},
                         {QStringLiteral("MORVANE_MAY_CONNECT"), jsonString(urlOf(netHost(), mayConnectPath()))}})
      .toUtf8();
}

QString FlashPlayerFiles::missingPlayerProbe(const QString& token) {
  return QStringLiteral("(function(){if(document.querySelector(%1))console.debug(%2+location.href);})();")
      .arg(jsonString(flashSelector()), jsonString(token));
}
