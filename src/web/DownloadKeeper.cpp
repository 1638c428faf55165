#include "web/DownloadKeeper.h"

#include <QDir>
#include <QRegularExpression>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

#include "platform/desktop/DesktopNotifier.h"
#include "platform/desktop/MessageBox.h"
#include "platform/files/XdgUserDirs.h"
#include "platform/process/ProcessStarter.h"

DownloadKeeper::DownloadKeeper(QWebEngineProfile* profile, QObject* parent) : QObject(parent) {
  connect(profile, &QWebEngineProfile::downloadRequested, this, &DownloadKeeper::take);
}

QString DownloadKeeper::folder() const {
  // Read at each download, not at the start: the player may move the folder meanwhile.
  return m_folder.isEmpty() ? xdg_user_dirs::downloadFolder() : m_folder;
}

QString DownloadKeeper::safeName(const QString& suggested) {
  QString name = suggested.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
  name.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")));
  name = name.trimmed();
  while (name.startsWith(QLatin1Char('.'))) name.remove(0, 1);
  if (name.isEmpty()) name = QStringLiteral("download");
  return name;
}

QString DownloadKeeper::freeName(const QString& folder, const QString& name, const QSet<QString>& taken) {
  const QDir dir(folder);
  // "game.tar.gz" numbers as "game (2).tar.gz".
  const QString base = name.section(QLatin1Char('.'), 0, 0);
  const QString suffix = name.mid(base.size());
  QString candidate = name;
  for (int n = 2; dir.exists(candidate) || taken.contains(candidate); ++n)
    candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
  return candidate;
}

QSet<QString> DownloadKeeper::namesUnderWay() const {
  QSet<QString> names;
  for (const UnderWay& download : m_underWay) names.insert(download.name);
  return names;
}

void DownloadKeeper::take(QWebEngineDownloadRequest* download) {
  const QString folder = this->folder();
  const auto known = m_underWay.find(download->id());
  if (known != m_underWay.end()) {
    // The engine asks again for a download that broke off: it goes on under
    // its name a few times (the old request is never heard of again), then ends.
    const UnderWay again = *known;
    if (++known->breaks > kMostResumes) {
      m_underWay.erase(known);
      download->cancel();
      return fail(again.name, QStringLiteral("连接多次中断，下载没有完成"));
    }
    return acceptAs(download, again.folder, again.name);
  }
  const QString name = freeName(folder, safeName(download->downloadFileName()), namesUnderWay());
  if (!QDir().mkpath(folder)) {
    download->cancel();
    return fail(name, QStringLiteral("下载文件夹无法创建：%1").arg(folder));
  }
  m_underWay.insert(download->id(), {folder, name, 0});
  acceptAs(download, folder, name);
}

void DownloadKeeper::acceptAs(QWebEngineDownloadRequest* download, const QString& folder, const QString& name) {
  download->setDownloadDirectory(folder);
  download->setDownloadFileName(name);
  watch(download);
  download->accept();
}

void DownloadKeeper::fail(const QString& name, const QString& reason) {
  emit failed(name, reason);
  tell(QStringLiteral("下载失败：%1").arg(name), reason, QString());
}

void DownloadKeeper::watch(QWebEngineDownloadRequest* download) {
  connect(download, &QWebEngineDownloadRequest::stateChanged, this,
          [this, download = QPointer<QWebEngineDownloadRequest>(download)] {
            if (!download) return;
            const auto state = download->state();
            if (state == QWebEngineDownloadRequest::DownloadCompleted || state == QWebEngineDownloadRequest::DownloadCancelled ||
                state == QWebEngineDownloadRequest::DownloadInterrupted)
              finished(download);
          });
}

void DownloadKeeper::finished(QWebEngineDownloadRequest* download) {
  const auto known = m_underWay.find(download->id());
  if (known == m_underWay.end()) return;  // told already
  const UnderWay done = *known;
  m_underWay.erase(known);
  if (download->state() == QWebEngineDownloadRequest::DownloadCompleted) {
    emit saved(QDir(done.folder).filePath(done.name));
    tell(QStringLiteral("已下载：%1").arg(done.name), QStringLiteral("保存在 %1").arg(done.folder), done.folder);
    return;
  }
  const bool cancelled = download->state() == QWebEngineDownloadRequest::DownloadCancelled ||
                         download->interruptReason() == QWebEngineDownloadRequest::NoReason;
  fail(done.name, cancelled ? QStringLiteral("下载被取消了") : download->interruptReasonString());
}

void DownloadKeeper::tell(const QString& title, const QString& body, const QString& folderToOpen) {
  const bool shown = folderToOpen.isEmpty()
                         ? desktop_notifier::notify(title, body)
                         : desktop_notifier::notify(title, body, nullptr, QStringLiteral("打开文件夹"), [folderToOpen] {
                             process::openWithDesktop(QUrl::fromLocalFile(folderToOpen).toString());
                           });
  if (shown) return;
  // No desktop to tell: the program's own box, once the engine's signal has returned.
  QTimer::singleShot(0, this, [title, body] { msgbox::show(title + QLatin1Char('\n') + body); });
}
