#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The bundled Flash Player emulator (a WebAssembly build): where its files
// are, which of them may be served to pages, and the script that installs it
// into a page. QtCore only, so every rule here is tested without a browser.
class FlashPlayerFiles {
 public:
  // The URL scheme and host the player is served from; pages see the files
  // at "morvane-player://ruffle/<name>".
  static QByteArray scheme() { return QByteArrayLiteral("morvane-player"); }
  // "morvane-player://<host><path>".
  static QString urlOf(const QString& host, const QString& path) {
    return QString::fromLatin1(scheme()) + QStringLiteral("://") + host + path;
  }
  static QString host() { return QStringLiteral("ruffle"); }
  static QString publicPath() { return urlOf(host(), QStringLiteral("/")); }
  static QString loaderName() { return QStringLiteral("ruffle.js"); }
  // Where a movie's requests to other hosts go, so the program applies
  // Flash's rules to them ("morvane-player://net/fetch?u=...").
  static QString netHost() { return QStringLiteral("net"); }
  static QString netPath() { return QStringLiteral("/fetch"); }
  static QString bridgeUrl() { return urlOf(netHost(), netPath()); }
  // Where a page's movie script asks about its sockets: the relay's address
  // and the pairs allowed before ("net/relay"), and whether one more pair
  // may be used ("net/may-connect?h=<host>&p=<port>").
  static QString relayPath() { return QStringLiteral("/relay"); }
  static QString mayConnectPath() { return QStringLiteral("/may-connect"); }
  // The script that makes the page's movie elements the movies' handles,
  // served at "morvane-player://flash/movies.js" to documents with Flash content.
  static QString moviesHost() { return QStringLiteral("flash"); }
  static QString moviesPath() { return QStringLiteral("/movies.js"); }
  static QByteArray moviesScript();

  // $MORVANE_RUFFLE_DIR when set; else the installed share/morvane/ruffle
  // beside the executable's bin folder, else the build tree's copy.
  static QString defaultFolder();

  // Reads the folder once: the plain files it holds, or why it is unusable.
  static FlashPlayerFiles scan(const QString& folder);

  QString folder() const { return m_folder; }
  bool usable() const { return m_error.isEmpty(); }
  // The OS's reason when the folder or its loader cannot be read.
  QString error() const { return m_error; }
  QStringList files() const { return m_files; }

  // The local file for a request path ("/name"), or empty when the path
  // names no file of the folder (sub-folders, "..", absolute paths, unknown names).
  QString localFileFor(const QString& urlPath) const;

  static QByteArray mimeType(const QString& name);

  // Runs in the page's main world before the page's own scripts: the
  // player's configuration and a small watcher that loads the player's
  // loader (and through it the large core) only once the document holds
  // Flash content, so other pages pay almost nothing. Then the page's own
  // movie elements become the handles of the movies played beside them.
  static QString injectionScript();
  // A CSS selector for the elements that hold Flash content.
  static QString flashSelector();

  // Runs after a document has loaded when the player is missing: logs
  // `token` once if the document holds Flash content.
  static QString missingPlayerProbe(const QString& token);

 private:
  QString m_folder;
  QString m_error;
  QStringList m_files;
};
