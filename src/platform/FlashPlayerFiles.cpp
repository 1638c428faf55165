#include "platform/FlashPlayerFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

QString FlashPlayerFiles::defaultFolder() {
  const QString fromEnvironment = qEnvironmentVariable("MORVANE_RUFFLE_DIR");
  if (!fromEnvironment.isEmpty()) return fromEnvironment;
  const QString appDir = QCoreApplication::applicationDirPath();
  const QString installed = QDir::cleanPath(appDir + QStringLiteral("/../share/morvane/ruffle"));
  const QString buildTree = QDir::cleanPath(appDir + QStringLiteral("/share/morvane/ruffle"));
  if (!QFileInfo::exists(installed) && QFileInfo::exists(buildTree)) return buildTree;
  return installed;
}

FlashPlayerFiles FlashPlayerFiles::scan(const QString& folder) {
  FlashPlayerFiles out;
  out.folder_ = folder;
  // Reading the loader tells both whether the folder is there and why not.
  QFile loader(QDir(folder).filePath(loaderName()));
  if (!QFileInfo(folder).isDir()) {
    out.error_ = QStringLiteral("No such directory");
    return out;
  }
  if (!loader.open(QIODevice::ReadOnly)) {
    out.error_ = loader.fileName() + QStringLiteral("：") + loader.errorString();
    return out;
  }
  out.loader_ = loader.readAll();
  const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Readable | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& e : entries)
    if (!e.isSymLink()) out.files_ << e.fileName();
  return out;
}

QString FlashPlayerFiles::localFileFor(const QString& urlPath) const {
  if (!usable() || !urlPath.startsWith(QLatin1Char('/'))) return {};
  const QString name = urlPath.mid(1);
  // Only a plain name of the folder's listing: nothing with a separator or dots can pass.
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || !files_.contains(name))
    return {};
  return QDir(folder_).filePath(name);
}

QByteArray FlashPlayerFiles::mimeType(const QString& name) {
  // WebAssembly must come as application/wasm, or it cannot compile while streaming.
  if (name.endsWith(QLatin1String(".wasm"))) return QByteArrayLiteral("application/wasm");
  if (name.endsWith(QLatin1String(".js"))) return QByteArrayLiteral("text/javascript");
  if (name.endsWith(QLatin1String(".json")) || name.endsWith(QLatin1String(".map"))) return QByteArrayLiteral("application/json");
  return QByteArrayLiteral("text/plain");
}

QString FlashPlayerFiles::injectionScript(const QByteArray& loaderSource) {
  QJsonObject config;
  config.insert(QStringLiteral("publicPath"), publicPath());
  config.insert(QStringLiteral("autoplay"), QStringLiteral("on"));
  config.insert(QStringLiteral("unmuteOverlay"), QStringLiteral("hidden"));
  config.insert(QStringLiteral("splashScreen"), false);
  // The game keeps its proportions inside the box the page gives it.
  config.insert(QStringLiteral("letterbox"), QStringLiteral("on"));
  config.insert(QStringLiteral("warnOnUnsupportedContent"), false);
  const QString configJson = QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact));
  // A page that configured the player itself keeps its own settings.
  const QString configure = QStringLiteral(
                                "(function(){var p=window.RufflePlayer=window.RufflePlayer||{};"
                                "var c=%1;p.config=Object.assign(c,p.config||{});p.config.publicPath=c.publicPath;})();\n")
                                .arg(configJson);
  // This browser's fetch() knows no scheme of ours, but its XMLHttpRequest
  // does: the player's own requests for its files go through that; every
  // other request is the page's fetch, untouched.
  const QString fetchBridge = QStringLiteral(
      "(function(){var base=%1,f=window.fetch;if(!f)return;"
      "window.fetch=function(input,init){"
      "var u=typeof input==='string'?input:(input instanceof URL?input.href:(input&&input.url));"
      "if(typeof u!=='string'||u.lastIndexOf(base,0)!==0)return f.apply(this,arguments);"
      "return new Promise(function(resolve,reject){var x=new XMLHttpRequest();x.open('GET',u);x.responseType='arraybuffer';"
      "x.onload=function(){resolve(new Response(x.response,{status:200,headers:{'Content-Type':"
      "x.getResponseHeader('Content-Type')||''}}));};"
      "x.onerror=function(){reject(new TypeError('Failed to fetch '+u));};x.send();});};})();\n")
      .arg(QStringLiteral("'") + publicPath() + QStringLiteral("'"));
  return configure + fetchBridge + QString::fromUtf8(loaderSource);
}

QString FlashPlayerFiles::missingPlayerProbe(const QString& token) {
  const QString tokenJson = QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("t"), token}}).toJson(QJsonDocument::Compact));
  return QStringLiteral(
             "(function(){var t=%1.t;"
             "var q='embed[type=\"application/x-shockwave-flash\"],object[type=\"application/x-shockwave-flash\"],"
             "embed[src$=\".swf\" i],object[data$=\".swf\" i],object[classid=\"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000\" i]';"
             "if(document.querySelector(q))console.debug(t+location.href);})();")
      .arg(tokenJson);
}
