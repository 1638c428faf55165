// Mute, zoom, screenshot and the alarm's desktop notification: the keys in
// a main window, their memory across a restart, what they leave on disk.
// Runs on a private session bus (dbus-run-session) with a stand-in
// notification service of its own.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QSignalSpy>
#include <QUrl>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "core/MorvanePaths.h"
#include "app/ProgramSession.h"
#include "core/ShellPreferences.h"
#include "mainwindow/Form1.h"
#include "mainwindow/PageScreenshot.h"
#include "mainwindow/TrayIcon.h"
#include "startup/Form0.h"
#include "support/GuiHelpers.h"
#include "support/RecordingHttpServer.h"
#include "support/TempDriveC.h"
#include "tools/tksjb.h"
#include "web/BrowserProfile.h"
#include "web/DownloadKeeper.h"
#include "formats/WinPath.h"
#include "platform/desktop/MessageBox.h"
#include "platform/process/ProcessEnd.h"
#include "web/PageTroublePanel.h"
#include "web/PageWatch.h"
#include "web/WebBrowser.h"

// Records the notifications posted to the session bus.
class NotificationsStandIn : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  struct Call {
    QString app, summary, body;
    QStringList actions;  // key, label, key, label, ...
  };
  QList<Call> calls;
  // The player chooses an action of notification `id` (1 for the first call).
  void choose(uint id, const QString& key) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                     QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
    signal << id << key;
    QDBusConnection::sessionBus().send(signal);
  }
 public slots:
  uint Notify(const QString& app, uint, const QString&, const QString& summary, const QString& body, const QStringList& actions,
              const QVariantMap&, int) {
    calls.append({app, summary, body, actions});
    return uint(calls.size());
  }
};

namespace {

class BrowserCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    static NotificationsStandIn standIn;
    m_notifications = &standIn;
    QDBusConnection::sessionBus().registerObject(QStringLiteral("/org/freedesktop/Notifications"), &standIn,
                                                 QDBusConnection::ExportAllSlots);
    ASSERT_TRUE(QDBusConnection::sessionBus().registerService(QStringLiteral("org.freedesktop.Notifications")));
  }
  void SetUp() override {
    QFile::remove(ShellPreferences::filePath());
    gui_test::session().browserProfile().setPagesMuted(false);
    m_notifications->calls.clear();
    gui_test::session().start();
    window = gui_test::session().defaultWindow();
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  }
  void TearDown() override { gui_test::closeAllWindows(); }

  void press(Form1* w, Qt::Key key, Qt::KeyboardModifiers mods) {
    w->browser()->view()->setFocus();  // the page has the focus, as when playing
    QTest::keyClick(w->windowHandle(), key, mods);
  }
  // Ends every window and starts again as a new process would: state comes from the files.
  void restart() {
    gui_test::closeAllWindows();
    gui_test::startFreshRun();
    gui_test::session().start();
    window = gui_test::session().defaultWindow();
  }
  bool load(Form1* w, const QString& url) {
    w->browser()->Navigate(url);
    return gui_test::waitUntil([&] {
      return w->browser()->currentUrl() == QUrl(url) &&
             gui_test::evaluateInPage(w->browser(), QStringLiteral("document.readyState")).toString() == QStringLiteral("complete");
    });
  }

  TempDriveC drive;
  gui_test::MessageCapture messages;
  Form1* window = nullptr;
  static NotificationsStandIn* m_notifications;
};

NotificationsStandIn* BrowserCommands::m_notifications = nullptr;

TEST_F(BrowserCommands, CtrlMMutesEveryPageAndIsRememberedOutsideTheSettingsFile) {
  const QByteArray settingsBefore = drive.readFile(paths::settingsFile());
  WebBrowser* target = nullptr;
  bool cancel = false;
  window->WebBrowser1_NewWindow2(&target, &cancel);
  tksjb* dataPack = gui_test::session().showFarmData();
  const QList<QWebEnginePage*> pages = {window->browser()->page(), target->page(), dataPack->WebBrowser1->page()};
  for (QWebEnginePage* p : pages) ASSERT_FALSE(p->isAudioMuted());
  EXPECT_FALSE(QFile::exists(ShellPreferences::filePath())) << "no file before a preference changes";

  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  press(window, Qt::Key_M, Qt::ControlModifier);
  for (QWebEnginePage* p : pages) EXPECT_TRUE(p->isAudioMuted());
  EXPECT_TRUE(window->tray()->icon()->toolTip().startsWith(TrayIcon::tip() + QLatin1Char('\n')));
  EXPECT_EQ(window->windowTitle(), Form1::designedCaption()) << "the caption keeps its text";
  EXPECT_TRUE(QSettings(ShellPreferences::filePath(), QSettings::IniFormat).value(QStringLiteral("sound/muted")).toBool());
  EXPECT_EQ(drive.readFile(paths::settingsFile()), settingsBefore);

  restart();
  EXPECT_TRUE(window->browser()->page()->isAudioMuted()) << "muted after a restart";
  press(window, Qt::Key_M, Qt::ControlModifier);
  EXPECT_FALSE(window->browser()->page()->isAudioMuted());
  EXPECT_EQ(window->tray()->icon()->toolTip(), TrayIcon::tip());
  restart();
  EXPECT_FALSE(window->browser()->page()->isAudioMuted());
}

TEST_F(BrowserCommands, ZoomIsRememberedPerHost) {
  const QString farm = QStringLiteral("http://rc.qzone.qq.com/myhome/farm/");
  ASSERT_TRUE(load(window, farm));
  press(window, Qt::Key_Equal, Qt::ControlModifier);
  press(window, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(window->browser()->page()->zoomFactor(), 1.25);

  restart();
  ASSERT_TRUE(load(window, QStringLiteral("http://rc.qzone.qq.com/myhome/358/")));
  EXPECT_TRUE(gui_test::waitUntil([&] { return qFuzzyCompare(window->browser()->page()->zoomFactor(), 1.25); }))
      << window->browser()->page()->zoomFactor();
  ASSERT_TRUE(load(window, QStringLiteral("http://user.qzone.qq.com/12345")));
  EXPECT_TRUE(gui_test::waitUntil([&] { return qFuzzyCompare(window->browser()->page()->zoomFactor(), 1.0); }))
      << "another host stays at 100 %";

  // Down to the smallest step and no further; Ctrl+0 resets.
  ASSERT_TRUE(load(window, farm));
  for (int i = 0; i < 20; ++i) press(window, Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(window->browser()->page()->zoomFactor(), 0.25);
  press(window, Qt::Key_0, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(window->browser()->page()->zoomFactor(), 1.0);
  EXPECT_DOUBLE_EQ(ShellPreferences::zoom(QStringLiteral("rc.qzone.qq.com")), 1.0);
}

// The window shows what is not as usual with its page, beside the menus: the
// zoom when it is not 100 %, and that the pages are muted. The menu 网页 does
// what the keys do, with the keys beside its items.
TEST_F(BrowserCommands, ZoomAndMuteAreShownAndInTheMenu) {
  ASSERT_TRUE(load(window, QStringLiteral("http://rc.qzone.qq.com/myhome/farm/")));
  EXPECT_EQ(window->pageSigns(), QString()) << "nothing to show at 100 % with sound";
  const struct {
    const char* step;
    std::function<void()> act;
    const char* signs;
  } steps[] = {
      {"Ctrl+=", [&] { press(window, Qt::Key_Equal, Qt::ControlModifier); }, "缩放 110%"},
      {"the menu's 放大", [&] { window->item(QStringLiteral("fangda"))->trigger(); }, "缩放 125%"},
      {"Ctrl+M", [&] { press(window, Qt::Key_M, Qt::ControlModifier); }, "缩放 125%　已静音"},
      {"the menu's 实际大小", [&] { window->item(QStringLiteral("shiji"))->trigger(); }, "已静音"},
      {"the menu's 缩小", [&] { window->item(QStringLiteral("suoxiao"))->trigger(); }, "缩放 90%　已静音"},
      {"Ctrl+0", [&] { press(window, Qt::Key_0, Qt::ControlModifier); }, "已静音"},
      {"the menu's 静音", [&] { window->item(QStringLiteral("jingyin"))->trigger(); }, ""},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    s.act();
    EXPECT_EQ(window->pageSigns(), QString::fromUtf8(s.signs));
    const auto* signs = window->findChild<QLabel*>(QStringLiteral("pageSigns"));
    ASSERT_NE(signs, nullptr);
    EXPECT_GE(signs->width(), signs->sizeHint().width()) << "the signs are shown whole";
    if (QLatin1String(s.step) == QLatin1String("Ctrl+M")) gui_test::screenshotIfAsked(QStringLiteral("zoom-and-mute-signs"));
    EXPECT_EQ(window->item(QStringLiteral("jingyin"))->isChecked(), window->browser()->page()->isAudioMuted());
  }
  // A window opened on a muted run shows it from the start.
  press(window, Qt::Key_M, Qt::ControlModifier);
  restart();
  EXPECT_EQ(window->pageSigns(), QStringLiteral("已静音"));
  press(window, Qt::Key_M, Qt::ControlModifier);
}

// A zoom that cannot be kept still applies, in every window on that host, and the player is told once.
TEST_F(BrowserCommands, ZoomAppliesWhenThePreferenceCannotBeSaved) {
  ASSERT_TRUE(QDir().mkpath(ShellPreferences::filePath()));  // a folder where the file should be
  const auto cleanUp = qScopeGuard([] { QDir(ShellPreferences::filePath()).removeRecursively(); });
  const QString farm = QStringLiteral("http://rc.qzone.qq.com/myhome/farm/");
  ASSERT_TRUE(load(window, farm));
  WebBrowser* target = nullptr;
  bool cancel = false;
  window->WebBrowser1_NewWindow2(&target, &cancel);
  Form1* second = gui_test::session().mainWindows().at(1);
  ASSERT_TRUE(load(second, farm));
  press(window, Qt::Key_Equal, Qt::ControlModifier);
  press(window, Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(window->browser()->page()->zoomFactor(), 1.25);
  EXPECT_DOUBLE_EQ(second->browser()->page()->zoomFactor(), 1.25) << "the other window on that host follows";
  // A later page of that host keeps the zoom for the rest of the run.
  ASSERT_TRUE(load(second, QStringLiteral("http://rc.qzone.qq.com/myhome/358/")));
  EXPECT_TRUE(gui_test::waitUntil([&] { return qFuzzyCompare(second->browser()->page()->zoomFactor(), 1.25); }))
      << second->browser()->page()->zoomFactor();
  EXPECT_EQ(messages.texts().size(), 1) << messages.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(BrowserCommands, CtrlShiftSSavesWhatThePageShowsAndSaysWhere) {
  QTemporaryDir pictures;
  ASSERT_TRUE(QDir().mkpath(qEnvironmentVariable("XDG_CONFIG_HOME")));  // also when this case runs alone
  QFile dirs(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"));
  ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
  dirs.write("XDG_PICTURES_DIR=\"" + QFile::encodeName(pictures.path()) + "\"\n");
  dirs.close();
  ASSERT_EQ(PageScreenshot::folder(), pictures.path() + QStringLiteral("/Morvane"));

  RecordingHttpServer::Reply green;
  green.body = "<!doctype html><html><body style=\"margin:0;background:rgb(0,200,0)\"></body></html>";
  testServer().setRoute(QStringLiteral("/green.html"), green);
  ASSERT_TRUE(load(window, QStringLiteral("http://rc.qzone.qq.com/green.html")));
  window->browser()->view()->setFocus();  // the page has the focus, as when playing
  // Painted, with the focus: the view's own picture of the page is green in the middle.
  ASSERT_TRUE(gui_test::waitUntil([&] {
    const QImage view = window->browser()->view()->grab().toImage();
    const QColor c = view.pixelColor(view.width() / 2, view.height() / 2);
    return c.red() < 30 && c.green() > 170 && c.blue() < 30;
  }));
  QTest::keyClick(window->windowHandle(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  QStringList files;
  ASSERT_TRUE(gui_test::waitUntil([&] {
    files = QDir(PageScreenshot::folder()).entryList({QStringLiteral("*.png")}, QDir::Files);
    return !files.isEmpty() && !m_notifications->calls.isEmpty();
  }));
  ASSERT_EQ(files.size(), 1);
  const QString path = PageScreenshot::folder() + QLatin1Char('/') + files.first();
  const QImage shot(path);
  QWidget* area = window->browser()->view();
  EXPECT_EQ(shot.size(), area->size() * area->devicePixelRatio());
  const QColor middle = shot.pixelColor(shot.width() / 2, shot.height() / 2);
  EXPECT_TRUE(middle.red() < 30 && middle.green() > 170 && middle.blue() < 30) << middle.name().toStdString();
  EXPECT_TRUE(m_notifications->calls.last().body.contains(path)) << m_notifications->calls.last().body.toStdString();
  EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(BrowserCommands, TheAlarmAlsoNotifiesTheDesktop) {
  qobject_cast<QPushButton*>(window->control(QStringLiteral("Command01")))->click();  // all empty: one second
  ASSERT_TRUE(gui_test::waitUntil([&] { return !m_notifications->calls.isEmpty(); }, 10000));
  EXPECT_EQ(m_notifications->calls.first().body, QStringLiteral("Tovik提醒您：定时提醒到时！"));
  EXPECT_EQ(m_notifications->calls.first().app, QStringLiteral("Morvane"));
  EXPECT_TRUE(gui_test::waitUntil([&] { return messages.texts().contains(QStringLiteral("Tovik提醒您：定时提醒到时！")); }))
      << "the reminder message still comes";
}

// The reminder and its desktop notification come first; a sound that cannot
// play is told after them. Each box waits here as a modal one would, so a
// box told first would hold the notification back.
TEST_F(BrowserCommands, TheAlarmsReminderComesBeforeASoundThatCannotPlay) {
  ASSERT_TRUE(QFile::remove(WinPath::toLocal(paths::alarmSoundFile())));
  QStringList told;
  QList<int> notifiedWhenTold;
  const msgbox::Sink previous = msgbox::setSink([&](const QString& text) {
    gui_test::waitUntil([&] { return !m_notifications->calls.isEmpty(); }, 3000);
    told << text;
    notifiedWhenTold << int(m_notifications->calls.size());
  });
  const auto restore = qScopeGuard([&] { msgbox::setSink(previous); });
  qobject_cast<QPushButton*>(window->control(QStringLiteral("Command01")))->click();  // all empty: one second
  ASSERT_TRUE(gui_test::waitUntil([&] { return told.size() >= 2; }, 10000)) << told.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(told.at(0), QStringLiteral("Tovik提醒您：定时提醒到时！"));
  EXPECT_TRUE(told.at(1).startsWith(QStringLiteral("无法播放提醒声音"))) << told.at(1).toStdString();
  EXPECT_EQ(notifiedWhenTold.at(0), 1) << "the desktop was told before any box";
}

// A download is kept in the user's download folder, never over a file there,
// and the desktop names it with a way to open its folder; one that breaks off says why.
TEST_F(BrowserCommands, DownloadsAreKeptAndTold) {
  QTemporaryDir downloads, tools;
  ASSERT_TRUE(downloads.isValid() && tools.isValid());
  DownloadKeeper* keeper = gui_test::session().browserProfile().downloads();
  keeper->setFolder(downloads.path());
  // The desktop's opener, as the player's desktop would run it: records what it was asked to open.
  const QString opened = tools.filePath(QStringLiteral("opened"));
  QFile opener(tools.filePath(QStringLiteral("xdg-open")));
  ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
  opener.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(opened).toUtf8());
  opener.close();
  opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray pathBefore = qgetenv("PATH");
  qputenv("PATH", tools.path().toLocal8Bit() + ':' + pathBefore);
  const auto restore = qScopeGuard([&] {
    keeper->setFolder(QString());  // the XDG folder again
    qputenv("PATH", pathBefore);
  });
  QFile existing(downloads.filePath(QStringLiteral("存档.txt")));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("old");
  existing.close();

  RecordingHttpServer::Reply file;
  file.contentType = "application/octet-stream";
  file.body = "new";
  file.extraHeaders = {"Content-Disposition: attachment; filename*=UTF-8''%E5%AD%98%E6%A1%A3.txt"};
  testServer().setRoute(QStringLiteral("/dl/save"), file);
  QSignalSpy saved(keeper, &DownloadKeeper::saved);
  window->browser()->Navigate(QStringLiteral("http://nc.qzone.qq.com/dl/save"));
  ASSERT_TRUE(gui_test::waitUntil([&] { return !saved.isEmpty(); }, 30000));
  const QString kept = downloads.filePath(QStringLiteral("存档 (2).txt"));
  EXPECT_EQ(saved.first().first().toString(), kept);
  QFile keptFile(kept);
  ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
  EXPECT_EQ(keptFile.readAll(), QByteArray("new"));
  ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
  EXPECT_EQ(existing.readAll(), QByteArray("old")) << "the file that was there is kept";
  existing.close();
  ASSERT_TRUE(gui_test::waitUntil([&] { return !m_notifications->calls.isEmpty(); }, 10000));
  const NotificationsStandIn::Call told = m_notifications->calls.last();
  EXPECT_TRUE(told.summary.contains(QStringLiteral("存档 (2).txt"))) << told.summary.toStdString();
  EXPECT_TRUE(told.actions.contains(QStringLiteral("打开文件夹"))) << told.actions.join(QLatin1Char(',')).toStdString();
  m_notifications->choose(uint(m_notifications->calls.size()), QStringLiteral("default"));
  EXPECT_TRUE(gui_test::waitUntil([&] {
    QFile f(opened);
    return f.open(QIODevice::ReadOnly) && QUrl(QString::fromUtf8(f.readAll())).toLocalFile() == downloads.path();
  }, 10000)) << "the folder is opened";

  // Broken off after a few bytes of a longer answer.
  RecordingHttpServer::Reply cut;
  cut.raw = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 100000\r\n"
            "Content-Disposition: attachment; filename=\"cut.bin\"\r\n\r\nonly a few bytes";
  cut.afterRaw = RecordingHttpServer::Reply::AfterRaw::Close;
  testServer().setRoute(QStringLiteral("/dl/cut"), cut);
  QSignalSpy failed(keeper, &DownloadKeeper::failed);
  const int notifiedBefore = int(m_notifications->calls.size());
  window->browser()->Navigate(QStringLiteral("http://nc.qzone.qq.com/dl/cut"));
  ASSERT_TRUE(gui_test::waitUntil([&] { return !failed.isEmpty(); }, 30000));
  EXPECT_EQ(failed.first().first().toString(), QStringLiteral("cut.bin"));
  EXPECT_FALSE(failed.first().at(1).toString().isEmpty()) << "the reason";
  ASSERT_TRUE(gui_test::waitUntil([&] { return m_notifications->calls.size() > notifiedBefore; }, 10000));
  EXPECT_TRUE(m_notifications->calls.last().summary.contains(QStringLiteral("下载失败"))) << m_notifications->calls.last().summary.toStdString();
  EXPECT_FALSE(QFile::exists(downloads.filePath(QStringLiteral("cut.bin")))) << "no short file left as if whole";
}

// A window left in the tray tells of its page's death through the desktop,
// naming the window and the page; a shown window says it in its page area only.
TEST_F(BrowserCommands, APageThatDiesInTheTrayNotifiesTheDesktop) {
  testServer().setRoute(QStringLiteral("/dies/farm.html"), RecordingHttpServer::Reply{});
  ASSERT_TRUE(load(window, QStringLiteral("http://nc.qzone.qq.com/dies/farm.html")));
  PageWatch::Timing timing;
  timing.minAliveMs = 24 * 3600 * 1000;  // waits for the player
  window->browser()->pageWatch()->setTiming(timing);
  const auto kill = [&] { return process_end::killNow(window->browser()->page()->renderProcessPid()); };
  const auto dead = [&] {
    return gui_test::waitUntil([&] { return window->browser()->pageWatch()->state() == PageWatch::State::Dead; }, 30000);
  };
  ASSERT_TRUE(kill());
  ASSERT_TRUE(dead());
  EXPECT_TRUE(m_notifications->calls.isEmpty()) << "the shown window says it where the page was";

  window->browser()->troublePanel()->reloadButton()->click();
  ASSERT_TRUE(load(window, QStringLiteral("http://nc.qzone.qq.com/dies/farm.html")));
  window->hide();  // as the tray's hide does
  ASSERT_TRUE(kill());
  ASSERT_TRUE(dead());
  ASSERT_TRUE(gui_test::waitUntil([&] { return !m_notifications->calls.isEmpty(); }, 10000));
  EXPECT_EQ(m_notifications->calls.first().summary, window->windowTitle());
  EXPECT_TRUE(m_notifications->calls.first().body.contains(QStringLiteral("内存不足"))) << m_notifications->calls.first().body.toStdString();
  EXPECT_TRUE(m_notifications->calls.first().body.contains(QStringLiteral("http://nc.qzone.qq.com/dies/farm.html")));
}

}  // namespace

#include "BrowserCommandsTest.moc"
