#pragma once

#include <QObject>
#include <QHash>
#include <QSet>
#include <QString>

class QWebEngineDownloadRequest;
class QWebEngineProfile;

// Keeps every download a page of the profile starts: saved into the user's
// download folder under a name no file there has yet, and told on the
// desktop when it is done (with a way to open its folder) or why it failed.
// Nothing the engine offers is dropped without a word.
class DownloadKeeper : public QObject {
  Q_OBJECT
 public:
  DownloadKeeper(QWebEngineProfile* profile, QObject* parent);

  // The folder downloads go to: the XDG download folder as it is when a
  // download starts, or the one set here (empty: the XDG one again).
  void setFolder(const QString& folder) { m_folder = folder; }
  QString folder() const;

  // `name` in `folder`, or "name (2).ext", "name (3).ext", ... the first that
  // neither exists there nor is in `taken` (downloads still under way).
  static QString freeName(const QString& folder, const QString& name, const QSet<QString>& taken);
  // What a name the server suggested becomes as a file name: its last path
  // part, without control characters, never empty, ".", ".." or hidden.
  static QString safeName(const QString& suggested);

 signals:
  // For the tests: a download ended, saved at `path` or failed with `reason`.
  void saved(const QString& path);
  void failed(const QString& name, const QString& reason);

 private:
  void take(QWebEngineDownloadRequest* download);
  void finished(QWebEngineDownloadRequest* download);
  void tell(const QString& title, const QString& body, const QString& folderToOpen);
  void acceptAs(QWebEngineDownloadRequest* download, const QString& folder, const QString& name);
  void fail(const QString& name, const QString& reason);

  void watch(QWebEngineDownloadRequest* download);
  QSet<QString> namesUnderWay() const;

  // A download the engine asks for again has broken off and would go on
  // where it stopped: this many times under its name, then it is ended and told.
  static constexpr int kMostResumes = 2;
  struct UnderWay {
    QString folder;
    QString name;
    int breaks = 0;
  };
  QString m_folder;  // empty: the XDG download folder
  QHash<quint32, UnderWay> m_underWay;  // by the engine's download id, until it ends
};
