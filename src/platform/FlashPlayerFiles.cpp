/*
 * Finds the player's folder, lists the files it may serve, maps URL paths onto them with a MIME
 * type, and builds the two scripts the profile injects. The stub configures the player, makes the
 * page see a Flash plug-in, routes the player's fetches of its own files through XMLHttpRequest,
 * and adds the loader script once a Flash element appears. The probe only logs a console line when
 * Flash content is present and the player is not. Both scripts are text templates filled with
 * JSON-encoded values.
 */
#include "platform/FlashPlayerFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// A non-empty MORVANE_RUFFLE_DIR wins. Otherwise the installed path is used (a binary in /usr/bin
// gives /usr/share/morvane/ruffle), and the build-tree path is used only when the installed one is
// missing and the build-tree one exists.
QString FlashPlayerFiles::defaultFolder() {
  const QString fromEnvironment = qEnvironmentVariable("MORVANE_RUFFLE_DIR");
  if (!fromEnvironment.isEmpty()) return fromEnvironment;
  const QString appDir = QCoreApplication::applicationDirPath();
  const QString installed = QDir::cleanPath(appDir + QStringLiteral("/../share/morvane/ruffle"));
  const QString buildTree = QDir::cleanPath(appDir + QStringLiteral("/share/morvane/ruffle"));
  if (!QFileInfo::exists(installed) && QFileInfo::exists(buildTree)) return buildTree;
  return installed;
}

// On either error, the loader and listing stay empty and only the folder and reason are set. The
// listing, in name order, holds readable files of the folder itself and skips symlinks and, by
// QDir's default, hidden files, so nothing else can be served.
FlashPlayerFiles FlashPlayerFiles::scan(const QString& folder) {
  FlashPlayerFiles out;
  out.m_folder = folder;
  // Reading the loader tells both whether the folder is there and why not.
  QFile loader(QDir(folder).filePath(loaderName()));
  // The folder is checked before the loader, so a missing folder reports "No such directory"
  // rather than the open's own error.
  if (!QFileInfo(folder).isDir()) {
    out.m_error = QStringLiteral("No such directory");
    return out;
  }
  if (!loader.open(QIODevice::ReadOnly)) {
    out.m_error = loader.fileName() + QStringLiteral("：") + loader.errorString();
    return out;
  }
  out.m_loader = loader.readAll();
  const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Readable | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& e : entries)
    if (!e.isSymLink()) out.m_files << e.fileName();
  return out;
}

// Paths map one to one onto listed names: "/ruffle.js" becomes <folder>/ruffle.js, while
// "/sub/x.js", or "ruffle.js" without its slash, yields an empty string.
QString FlashPlayerFiles::localFileFor(const QString& urlPath) const {
  if (!usable() || !urlPath.startsWith(QLatin1Char('/'))) return {};
  const QString name = urlPath.mid(1);
  // Only a plain name of the folder's listing: nothing with a separator or dots can pass.
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || !m_files.contains(name))
    return {};
  return QDir(m_folder).filePath(name);
}

// Suffixes match case-sensitively, so an unlisted or upper-case suffix such as .JS is served as
// text/plain.
QByteArray FlashPlayerFiles::mimeType(const QString& name) {
  // WebAssembly must come as application/wasm, or it cannot compile while streaming.
  if (name.endsWith(QLatin1String(".wasm"))) return QByteArrayLiteral("application/wasm");
  if (name.endsWith(QLatin1String(".js"))) return QByteArrayLiteral("text/javascript");
  if (name.endsWith(QLatin1String(".json")) || name.endsWith(QLatin1String(".map"))) return QByteArrayLiteral("application/json");
  return QByteArrayLiteral("text/plain");
}

namespace {

// Runs in every document before its own scripts; kept small, because every
// page and frame pays for it. It configures the player, tells the page's
// Flash detection that a plug-in is there (pages test navigator.plugins
// before they write their <embed>), and loads the player's loader from our
// scheme only once Flash content appears in the document.
const char kStub[] = R"JS(
(function () {
  if (window.__morvaneFlashStub) return;
  window.__morvaneFlashStub = true;
  var base = BASE, p = window.RufflePlayer = window.RufflePlayer || {};
  var c = CONFIG;
  p.config = Object.assign(c, p.config || {});
  p.config.publicPath = base;
  p.config.favorFlash = false;  // the plug-in below is ours: the player must still take the content

  // fetch() here knows no scheme of ours, XMLHttpRequest does: the player's
  // own requests for its files go through that; the page's fetches do not.
  var f = window.fetch;
  if (f) window.fetch = function (input, init) {
    var u = typeof input === 'string' ? input : (input instanceof URL ? input.href : (input && input.url));
    if (typeof u !== 'string' || u.lastIndexOf(base, 0) !== 0) return f.apply(this, arguments);
    return new Promise(function (resolve, reject) {
      var x = new XMLHttpRequest();
      x.open('GET', u);
      x.responseType = 'arraybuffer';
      x.onload = function () {
        resolve(new Response(x.response, {status: 200, headers: {'Content-Type': x.getResponseHeader('Content-Type') || ''}}));
      };
      x.onerror = function () { reject(new TypeError('Failed to fetch ' + u)); };
      x.send();
    });
  };

  try {
    var type = 'application/x-shockwave-flash';
    var mime = {type: type, suffixes: 'swf', description: 'Shockwave Flash'};
    var plugin = {name: 'Shockwave Flash', description: 'Shockwave Flash 32.0 r0', filename: 'pepflashplayer.dll',
                  version: '32.0.0.0', length: 1, 0: mime,
                  item: function (i) { return i === 0 ? mime : null; },
                  namedItem: function (n) { return n === type ? mime : null; }};
    mime.enabledPlugin = plugin;
    var withOne = function (real, name, extra) {
      return new Proxy(real, {get: function (t, k) {
        if (k === name || k === String(t.length)) return extra;
        if (k === 'length') return t.length + 1;
        if (k === 'item') return function (i) { return i === t.length ? extra : t.item(i); };
        if (k === 'namedItem') return function (n) { return n === name ? extra : t.namedItem(n); };
        var v = Reflect.get(t, k, t);
        return typeof v === 'function' ? v.bind(t) : v;
      }});
    };
    if (!navigator.plugins.namedItem('Shockwave Flash')) {
      var plugins = withOne(navigator.plugins, 'Shockwave Flash', plugin);
      var mimes = withOne(navigator.mimeTypes, type, mime);
      Object.defineProperty(navigator, 'plugins', {get: function () { return plugins; }, configurable: true});
      Object.defineProperty(navigator, 'mimeTypes', {get: function () { return mimes; }, configurable: true});
    }
  } catch (e) {}

  var selector = SELECTOR, loading = false;
  var load = function () {
    if (loading) return;
    loading = true;
    var s = document.createElement('script');
    s.src = base + 'ruffle.js';
    (document.head || document.documentElement).appendChild(s);
  };
  var watch = new MutationObserver(function (records) {
    for (var i = 0; i < records.length; i++) {
      var added = records[i].addedNodes;
      for (var j = 0; j < added.length; j++) {
        var n = added[j];
        if (n.nodeType === 1 && (n.matches(selector) || n.querySelector(selector))) {
          watch.disconnect();
          load();
          return;
        }
      }
    }
  });
  watch.observe(document, {childList: true, subtree: true});
})();
)JS";

// Elements that hold Flash content: typed or named like a movie, or the
// plug-in's class id with a movie parameter.
const char kFlashSelector[] =
    "embed[type=\"application/x-shockwave-flash\" i],object[type=\"application/x-shockwave-flash\" i],"
    "embed[src*=\".swf\" i],object[data*=\".swf\" i],"
    "object[classid=\"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000\" i]";

// Serialises a one-element array and cuts off its brackets, leaving a quoted JSON string literal
// fit to paste into JavaScript, e.g. a"b becomes "a\"b".
QString jsonString(const QString& text) {
  const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}  // namespace

QString FlashPlayerFiles::flashSelector() { return QString::fromLatin1(kFlashSelector); }

QString FlashPlayerFiles::injectionScript() {
  // The stub merges the page's own RufflePlayer config over this one and then forces publicPath
  // and favorFlash, so a page may change these options but not where the player loads from.
  QJsonObject config;
  config.insert(QStringLiteral("publicPath"), publicPath());
  config.insert(QStringLiteral("autoplay"), QStringLiteral("on"));
  config.insert(QStringLiteral("unmuteOverlay"), QStringLiteral("hidden"));
  config.insert(QStringLiteral("splashScreen"), false);
  // The game keeps its proportions inside the box the page gives it.
  config.insert(QStringLiteral("letterbox"), QStringLiteral("on"));
  config.insert(QStringLiteral("warnOnUnsupportedContent"), false);
  // Replacement is case-sensitive and each placeholder occurs once, so the stub's lowercase base
  // variable is left untouched.
  QString script = QString::fromLatin1(kStub);
  script.replace(QStringLiteral("BASE"), jsonString(publicPath()));
  script.replace(QStringLiteral("CONFIG"), QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact)));
  script.replace(QStringLiteral("SELECTOR"), jsonString(flashSelector()));
  return script;
}

// Runs at document ready with no observer, so only Flash elements present by then are seen. The
// selector and token go in as JSON strings, so quotes in them cannot break the script.
QString FlashPlayerFiles::missingPlayerProbe(const QString& token) {
  return QStringLiteral("(function(){if(document.querySelector(%1))console.debug(%2+location.href);})();")
      .arg(jsonString(flashSelector()), jsonString(token));
}
