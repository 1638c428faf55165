/*
 * Drives four tool windows through the program session: the countdown list (tksjs), the data-pack
 * browser (tksjb), the about window (guanyu) and the shortcut help (kjj). The countdown fixture
 * pins the run clock and writes GBK data into a temporary drive C. The data-pack fixture routes
 * chart paths on a recording HTTP server to generated PNG images, and waits for requests by host
 * and path. Windows are closed and their deferred deletion run, in TearDown or at a test's end, so
 * the session's accessor returns null and the next show builds a new window. The checks cover
 * texts, geometry, colours, menus, shortcuts, one instance per tool, and failures such as an
 * unreadable data file, a missing opener or a 404 chart.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QWebEnginePage>
#include <QTimeZone>
#include <ctime>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include "core/AppTitle.h"
#include "core/MorvanePaths.h"
#include "app/ProgramSession.h"
#include "platform/RunState.h"
#include "platform/text/Gbk.h"
#include "support/GuiHelpers.h"
#include "support/RecordingHttpServer.h"
#include "support/TempDriveC.h"
#include "tools/guanyu.h"
#include "tools/kjj.h"
#include "tools/tksjb.h"
#include "tools/tksjs.h"
#include "web/WebBrowser.h"


namespace {

// Closes the window and lets its deferred deletion run.
template <class Window>
void closeAndDelete(Window* window) {
  // Null is ignored. After close(), sendPostedEvents runs any deleteLater the close queued, and
  // processEvents handles what the deletion posted, so the session's pointer can be checked for
  // null right after.
  if (!window) return;
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// With MORVANE_SCREENSHOTS=<folder> set, a look at each window's layout.
using gui_test::screenshotIfAsked;

QStringList listItems(const QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items.append(list->item(i)->text());
  return items;
}

// Counts top-level widgets of the class that are not hidden. inherits() goes by the meta-object,
// so it matches only classes declared with Q_OBJECT.
int topLevelCount(const char* className) {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits(className) && !w->testAttribute(Qt::WA_WState_Hidden)) ++n;
  return n;
}

// ---------------------------------------------------------------------------------------------
// tksjs

class CountdownWindow : public ::testing::Test {
 protected:
  // 10:20:30 on 2012-01-04. The load caption shows only the date, so the time becomes visible only
  // after a refresh.
  void SetUp() override { RunState::current().clock().setLocalNow(QDateTime(QDate(2012, 1, 4), QTime(10, 20, 30))); }
  void TearDown() override {
    closeAndDelete(gui_test::session().countdownList());
    // Tests may switch to the real clock; this puts it back before the next test.
    RunState::current().clock().useSystemTime();
  }
  // The data file is written in GBK, the encoding the tool reads.
  void writeData(const QString& text) { drive.writeFile(paths::countdownFile(), gbk::encode(text)); }
  TempDriveC drive;
};

TEST_F(CountdownWindow, ShowsTheDataFileAsCountdowns) {
  writeData(QStringLiteral("2012-01-04/ 四件套 \r\n2012-01-10/a/b\r\n2011-12-03/秘密花园\r\n"));
  tksjs* w = gui_test::session().showCountdownList();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("批量倒计时工具V2.9 - Tovik工作室"));
  EXPECT_EQ(listItems(w->List1), (QStringList{QStringLiteral(" ※  四件套  ※ 在 {今天} 到期★"),
                                              QStringLiteral("【2012-01-10】距（a/b）还有6天"),
                                              QStringLiteral("《秘密花园》在 2011-12-03 时到期☆"),
                                              QStringLiteral("《 四件套 》在 2012-01-04 时到期☆")}));
  EXPECT_TRUE(w->note().isEmpty());
  // After a load the caption holds the date and a trailing space; a refresh adds the time (see
  // below).
  EXPECT_EQ(w->shuaxin->text(), QStringLiteral("刷新时间：2012-01-04 "));
  EXPECT_EQ(w->add->text(), QStringLiteral("修改数据(&A)"));
  EXPECT_EQ(w->menu->actions(), (QList<QAction*>{w->add, w->shuaxin}));
  EXPECT_EQ(w->Label1->text(), QStringLiteral("*数据文件在“C:\\Tovik工作室\\数据中心\\”文件夹中*"));
  EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(w->isVisible());
  // The list takes 472 px and the label the 17 px below it, together filling the 489 px parent.
  EXPECT_EQ(w->List1->geometry(), QRect(0, 0, 313, 472));
  EXPECT_EQ(w->Label1->geometry(), QRect(0, 472, 313, 17));
  EXPECT_EQ(w->List1->parentWidget()->size(), QSize(313, 489));
  screenshotIfAsked(QStringLiteral("tksjs"));
}

// "Today" is the player's local date: in a time zone where the date differs
// from the UTC date right now, a record dated the local today is due today.
TEST_F(CountdownWindow, TodayIsTheLocalDateNotTheUtcOne) {
  // This test needs the real clock, so that the TZ variable decides the local date.
  RunState::current().clock().useSystemTime();  // the real clock
  const QByteArray savedTz = qgetenv("TZ");
  const QDate utcToday = QDateTime::currentDateTimeUtc().date();
  // UTC+14 is a day ahead from 10:00 UTC on, UTC-12 a day behind until 12:00 UTC: one of them differs now.
  const char* zone = QDateTime::currentDateTimeUtc().time().hour() >= 10 ? "Etc/GMT-14" : "Etc/GMT+12";
  qputenv("TZ", zone);
  ::tzset();
  // Computed from QTimeZone, independent of TZ, so it checks what the window should use.
  const QDate localToday = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(QByteArray(zone))).date();
  // Guards the test's premise: without differing dates it would prove nothing.
  ASSERT_NE(localToday, utcToday) << zone;
  const QString day = localToday.toString(QStringLiteral("yyyy-MM-dd"));
  writeData(day + QStringLiteral("/X\r\n"));
  tksjs* w = gui_test::session().showCountdownList();
  // Read while TZ is still set. The environment is restored before the checks, so a failing EXPECT
  // does not leave the zone changed.
  const QStringList items = listItems(w->List1);
  const QString caption = w->shuaxin->text();
  // A null value means TZ was unset before, so it is removed rather than set to empty.
  if (savedTz.isNull()) qunsetenv("TZ");
  else qputenv("TZ", savedTz);
  ::tzset();
  EXPECT_EQ(items, (QStringList{QStringLiteral(" ※ X ※ 在 {今天} 到期★"), QStringLiteral("《X》在 %1 时到期☆").arg(day)})) << zone;
  EXPECT_EQ(caption, QStringLiteral("刷新时间：") + day + QLatin1Char(' '));
}

TEST_F(CountdownWindow, RefreshRereadsTheFileAndShowsTheTime) {
  writeData(QStringLiteral("2012-01-05/A\r\n"));
  tksjs* w = gui_test::session().showCountdownList();
  ASSERT_EQ(listItems(w->List1), QStringList{QStringLiteral("【2012-01-05】距（A）还有1天")});

  // Showing the open window again neither makes a second one nor rereads the file.
  writeData(QStringLiteral("2012-01-03/B\r\n2012-01-04/C\r\n"));
  // A second show returns the same window and does not reread: the list still holds the single
  // earlier item.
  EXPECT_EQ(gui_test::session().showCountdownList(), w);
  EXPECT_EQ(topLevelCount("tksjs"), 1);
  EXPECT_EQ(w->List1->count(), 1);

  // A later time, so that the refresh caption shows its hours, minutes and seconds.
  RunState::current().clock().setLocalNow(QDateTime(QDate(2012, 1, 4), QTime(23, 5, 9)));
  w->shuaxin->trigger();
  EXPECT_EQ(listItems(w->List1),
            (QStringList{QStringLiteral("《B》在 2012-01-03 时到期☆"), QStringLiteral(" ※ C ※ 在 {今天} 到期★"),
                         QStringLiteral("《C》在 2012-01-04 时到期☆")}));
  EXPECT_EQ(w->shuaxin->text(), QStringLiteral("刷新时间：2012-01-04 23:05:09"));
  // The refresh only reads; the bytes on disk are still those written above.
  EXPECT_EQ(drive.readFile(paths::countdownFile()), gbk::encode(QStringLiteral("2012-01-03/B\r\n2012-01-04/C\r\n")));

  // After a close the next show loads again, with the load's caption.
  closeAndDelete(w);
  EXPECT_EQ(gui_test::session().countdownList(), nullptr);
  writeData(QStringLiteral("2012-02-04/D\r\n"));
  tksjs* again = gui_test::session().showCountdownList();
  // 2012-01-04 to 2012-02-04 is 31 days. The new window's caption is the load form again, with no
  // time.
  EXPECT_EQ(listItems(again->List1), QStringList{QStringLiteral("【2012-02-04】距（D）还有31天")});
  EXPECT_EQ(again->shuaxin->text(), QStringLiteral("刷新时间：2012-01-04 "));
}

TEST_F(CountdownWindow, UnreadableDataFileShowsAnEmptyListAndANote) {
  struct Case {
    const char* what;
    bool asFolder;
  };
  for (const Case c : {Case{"missing", false}, Case{"a folder", true}}) {
    // Each case runs on its own TempDriveC, made after the fixture's one, and checks paths through
    // it.
    TempDriveC fresh;
    if (c.asFolder) QDir().mkpath(fresh.local(paths::countdownFile()));
    tksjs* w = gui_test::session().showCountdownList();
    EXPECT_EQ(w->List1->count(), 0) << c.what;
    // The note names the data file, and the list stays empty.
    EXPECT_TRUE(w->note().contains(QStringLiteral("Morvane.tksj"))) << c.what;
    EXPECT_EQ(w->shuaxin->text(), QStringLiteral("刷新时间：2012-01-04 ")) << c.what;
    if (!c.asFolder) {
      EXPECT_FALSE(fresh.exists(paths::countdownFile())) << "the window never writes the file";
    }

    // Once the file is there, a refresh shows it and the note goes.
    if (c.asFolder) QDir(fresh.local(paths::countdownFile())).removeRecursively();
    fresh.writeFile(paths::countdownFile(), gbk::encode(QStringLiteral("2012-01-05/A\r\n")));
    // A refresh picks up the new file and clears the note.
    w->shuaxin->trigger();
    EXPECT_EQ(w->List1->count(), 1) << c.what;
    EXPECT_TRUE(w->note().isEmpty()) << c.what;
    closeAndDelete(w);
  }
}

// Swaps PATH for the object's lifetime and sets back the value it read on construction. The scope
// block below limits the change to the trigger.
class PathOverride {
 public:
  explicit PathOverride(const QString& path) : m_old(qgetenv("PATH")) { qputenv("PATH", path.toLocal8Bit()); }
  ~PathOverride() { qputenv("PATH", m_old); }

 private:
  QByteArray m_old;
};

TEST_F(CountdownWindow, EditOpensTheDataFileInTheDesktopEditor) {
  writeData(QStringLiteral("2012-01-05/A\r\n"));
  tksjs* w = gui_test::session().showCountdownList();

  // A stand-in for the desktop's opener that writes down what it was asked to open.
  QTemporaryDir bin;
  const QString seen = bin.filePath(QStringLiteral("seen.txt"));
  QFile script(bin.filePath(QStringLiteral("xdg-open")));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  // Writes the first argument to a .tmp file and then moves it into place, so the wait below never
  // sees a half-written file.
  script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(seen).toUtf8());
  script.close();
  // Owner read and execute, so the shell can run the script once it is found on PATH.
  script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  {
    // The script's folder comes first, so it is found before any system opener. /usr/bin and /bin
    // stay so the script's mv resolves.
    PathOverride path(bin.path() + QStringLiteral(":/usr/bin:/bin"));
    w->add->trigger();
  }
  // The opener runs as a separate process, so its result is polled for up to 10 s.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(seen); }, 10000));
  QFile out(seen);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  // The opener gets the host-local path of the data file.
  EXPECT_EQ(QString::fromUtf8(out.readAll()), drive.local(paths::countdownFile()));
  // Editing does not reload the list.
  EXPECT_EQ(w->List1->count(), 1);
}

TEST_F(CountdownWindow, EditWithoutAnOpenerShowsOneMessageAndGoesOn) {
  writeData(QStringLiteral("2012-01-05/A\r\n"));
  tksjs* w = gui_test::session().showCountdownList();
  QTemporaryDir emptyBin;
  QString caption;
  QString text;
  int boxes = 0;
  QTimer closer;
  // add_Click blocks in the message box's own event loop. This timer polls every 50 ms for the
  // modal box, records its title and text, and accepts it so the call can return.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      ++boxes;
      caption = box->windowTitle();
      text = box->text();
      box->accept();
    }
  });
  closer.start(50);
  {
    // PATH holds only an empty folder, so no xdg-open can be found.
    PathOverride path(emptyBin.path());
    w->add_Click();
  }
  closer.stop();
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(caption, appTitle());
  EXPECT_TRUE(text.contains(QStringLiteral("xdg-open"))) << text.toStdString();
  // The window is still open after the message.
  EXPECT_EQ(gui_test::session().countdownList(), w);
  EXPECT_EQ(w->List1->count(), 1);
}

// ---------------------------------------------------------------------------------------------
// tksjb

QByteArray chartImage(const QString& caption) {
  // 400 px wide, the width shownImageWidth is expected to report once the browser has decoded the
  // PNG.
  QImage image(400, 300, QImage::Format_RGB32);
  image.fill(QColor(250, 240, 200));
  QPainter p(&image);
  p.setPen(Qt::darkGreen);
  p.setFont(QFont(QStringLiteral("WenQuanYi Zen Hei"), 20));
  p.drawText(image.rect(), Qt::AlignCenter, caption);
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

class DataPackWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const QString& path : kPaths) {
      RecordingHttpServer::Reply reply;
      reply.contentType = "image/gif";  // what the fan site sends; the browser goes by the bytes
      // section(-1) takes the last path part, for example "1.gif", as the caption.
      reply.body = chartImage(path.section(QLatin1Char('/'), -1));
      testServer().setRoute(path, reply);
    }
    // Only requests made by the test itself are counted.
    testServer().clearRequests();
  }
  void TearDown() override {
    closeAndDelete(gui_test::session().farmData());
    // Removes the routes, so later tests do not get these replies.
    testServer().clearRoutes();
  }
  static bool requested(const QString& path) {
    // Waits for a request to farmdata.example.org with exactly this path.
    return testServer().waitFor([&](const RecordingHttpServer::Request& r) {
      return r.host == QStringLiteral("farmdata.example.org") && r.path == path;
    });
  }
  // Width of the image the browser shows, once it has decoded it; -1 if none.
  static int shownImageWidth(tksjb* w) {
    // The outer wait polls for up to 15 s. Each poll runs the script and waits up to 5 s for its
    // callback. The result stays -1 unless the page holds exactly one image that has finished
    // loading.
    int width = -1;
    (void)QTest::qWaitFor(
        [&] {
          bool done = false;
          w->WebBrowser1->runScript(
              QStringLiteral("document.images.length === 1 && document.images[0].complete ? "
                             "document.images[0].naturalWidth : -1"),
              [&](const QVariant& v) {
                width = v.toInt();
                done = true;
              });
          (void)QTest::qWaitFor([&] { return done; }, 5000);
          return width > 0;
        },
        15000);
    return width;
  }
  // Index order matches the actions: nc01/F1, nc02/F3, mc01/F2, mc02/F4.
  const QStringList kPaths = {"/news/2009/happyfarm/1.gif", "/news/2009/happyfarm/1c.gif", "/news/2009/happyfarm/m0.gif",
                              "/news/2009/happyfarm/mu.gif"};
};

TEST_F(DataPackWindow, OpensOnTheShopCropChartAndEachCommandShowsItsChart) {
  tksjb* w = gui_test::session().showFarmData();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("农牧场数据包 - Tovik工作室数据中心"));
  EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(w->WebBrowser1->Silent());
  // Opening the window loads the chart at kPaths[0] first.
  ASSERT_TRUE(requested(kPaths[0]));
  EXPECT_EQ(shownImageWidth(w), 400);
  EXPECT_EQ(w->WebBrowser1->currentUrl(), QUrl(QStringLiteral("http://farmdata.example.org/news/2009/happyfarm/1.gif")));
  screenshotIfAsked(QStringLiteral("tksjb"));

  struct Command {
    QAction* action;
    QString path;
  };
  // The order ends with nc01, so the refresh below must ask for kPaths[0].
  const Command commands[] = {{w->nc02, kPaths[1]}, {w->mc01, kPaths[2]}, {w->mc02, kPaths[3]}, {w->nc01, kPaths[0]}};
  for (const Command& c : commands) {
    testServer().clearRequests();
    // Wait for the load to finish, not only to start: until it commits, the
    // page still shows the previous chart, and a refresh would reload that one.
    QSignalSpy loaded(w->WebBrowser1->page(), &QWebEnginePage::loadFinished);
    c.action->trigger();
    EXPECT_TRUE(requested(c.path)) << c.path.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, 30000)) << c.path.toStdString();
    // Loading is done only once the browser's URL has moved to the new path.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->WebBrowser1->currentUrl().path() == c.path; }, 10000))
        << c.path.toStdString();
    EXPECT_EQ(shownImageWidth(w), 400) << c.path.toStdString();
  }

  // Refresh asks the site again for the chart on display.
  testServer().clearRequests();
  QSignalSpy reloaded(w->WebBrowser1->page(), &QWebEnginePage::loadFinished);
  w->shuaxin->trigger();
  EXPECT_TRUE(requested(kPaths[0]));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !reloaded.isEmpty(); }, 30000));

  // A chart the site does not have: the browser shows its failure, the commands keep working.
  RecordingHttpServer::Reply missing;
  // A 404 with no body for the last chart.
  missing.status = 404;
  testServer().setRoute(kPaths[3], missing);
  w->mc02->trigger();
  EXPECT_TRUE(requested(kPaths[3]));
  testServer().clearRequests();
  // After the failed load, another command still loads and shows its 400 px chart.
  w->mc01->trigger();
  EXPECT_TRUE(requested(kPaths[2]));
  EXPECT_EQ(shownImageWidth(w), 400);
}

TEST_F(DataPackWindow, MenusAndShortcutsOfTheWindowOnly) {
  tksjb* w = gui_test::session().showFarmData();
  ASSERT_TRUE(requested(kPaths[0]));
  struct Item {
    QAction* action;
    const char* caption;
    QKeySequence key;
  };
  // Each caption with its & mnemonic and its shortcut. The group menus and shuaxin carry no
  // shortcut.
  const Item items[] = {
      {w->ncsj->menuAction(), "农场作物数据(&N)", QKeySequence()}, {w->nc01, "商店购买作物(&S)", QKeySequence(Qt::Key_F1)},
      {w->nc02, "活动赠送作物(&H)", QKeySequence(Qt::Key_F3)},     {w->mcsj->menuAction(), "牧场动物数据(&M)", QKeySequence()},
      {w->mc01, "动物数据(&D)", QKeySequence(Qt::Key_F2)},         {w->mc02, "窝棚数据(&W)", QKeySequence(Qt::Key_F4)},
      {w->shuaxin, "刷新数据(&F5)", QKeySequence()},
  };
  for (const Item& i : items) {
    EXPECT_EQ(i.action->text(), QString::fromUtf8(i.caption));
    EXPECT_EQ(i.action->shortcut(), i.key) << i.caption;
  }
  // The top menu holds the two groups and the refresh; each group holds its two charts.
  EXPECT_EQ(w->menu->actions(), (QList<QAction*>{w->ncsj->menuAction(), w->mcsj->menuAction(), w->shuaxin}));
  EXPECT_EQ(w->ncsj->actions(), (QList<QAction*>{w->nc01, w->nc02}));
  EXPECT_EQ(w->mcsj->actions(), (QList<QAction*>{w->mc01, w->mc02}));

  // F3 pressed in another window does nothing here; F3 and F2 in this window open their charts.
  QWidget other;
  other.resize(200, 100);
  other.show();
  // Another window is active, so keys sent to it test whether the shortcuts are limited to the
  // tksjb window.
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  testServer().clearRequests();
  QTest::keyClick(&other, Qt::Key_F3);
  // No request for the F3 chart within 1.5 s.
  EXPECT_FALSE(testServer().waitFor([&](const RecordingHttpServer::Request& r) { return r.path == kPaths[1]; }, 1500));
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  QTest::keyClick(w, Qt::Key_F2);
  ASSERT_TRUE(requested(kPaths[2]));
  // The F3 pressed earlier did not arrive late either.
  EXPECT_EQ(testServer().count([&](const RecordingHttpServer::Request& r) { return r.path == kPaths[1]; }), 0);
  QTest::keyClick(w, Qt::Key_F3);
  EXPECT_TRUE(requested(kPaths[1]));
  QTest::keyClick(w, Qt::Key_F4);
  EXPECT_TRUE(requested(kPaths[3]));
  QTest::keyClick(w, Qt::Key_F1);
  EXPECT_TRUE(requested(kPaths[0]));

  // One window: showing it again keeps the chart on display.
  EXPECT_EQ(gui_test::session().showFarmData(), w);
  EXPECT_EQ(topLevelCount("tksjb"), 1);
}

// ---------------------------------------------------------------------------------------------
// guanyu and kjj

TEST(AboutWindow, TextsColoursAndOneInstance) {
  guanyu* w = gui_test::session().showAbout();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("关于"));
  EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // A fixed 494 by 426 window on a pale yellow background.
  EXPECT_EQ(w->size(), QSize(494, 426));
  EXPECT_EQ(w->palette().color(QPalette::Window), QColor(255, 255, 192));
  EXPECT_EQ(w->title->text(), QStringLiteral("Tovik工作室 开发程序"));
  EXPECT_EQ(w->badge->text(), QStringLiteral("版本V6.0"));
  EXPECT_EQ(w->badge->palette().color(QPalette::WindowText), QColor(0, 192, 0));
  EXPECT_EQ(w->badge->palette().color(QPalette::Window), QColor(255, 255, 0));
  // Compares x positions in the shared parent.
  EXPECT_LT(w->badge->x(), w->title->x()) << "the badge sits left of the title";
  EXPECT_EQ(w->heading->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  ASSERT_EQ(w->paragraphs.size(), 7);
  const QColor colours[] = {QColor(0, 0, 0),   QColor(0, 128, 0), QColor(255, 0, 0), QColor(255, 128, 0),
                            QColor(0, 0, 255), QColor(0, 0, 0),   QColor(0, 0, 0)};
  for (int i = 0; i < 7; ++i) {
    QLabel* p = w->paragraphs[i];
    // Each paragraph starts with four spaces and its number, 1 to 7.
    EXPECT_TRUE(p->text().startsWith(QStringLiteral("    %1.").arg(i + 1))) << i;
    EXPECT_EQ(p->palette().color(QPalette::WindowText), colours[i]) << i;
    // The bottom-right corner is mapped into window coordinates, so a paragraph running past the
    // window's edge fails.
    EXPECT_TRUE(w->rect().contains(p->mapTo(w, p->rect().bottomRight()))) << "paragraph " << i + 1 << " is cut off";
    if (i > 0) {
      // geometry().bottom() is the last pixel row, so paragraphs may touch but not overlap.
      EXPECT_GE(p->y(), w->paragraphs[i - 1]->geometry().bottom()) << i;
    }
  }
  EXPECT_TRUE(w->paragraphs[1]->text().contains(QStringLiteral("F1、F2、F3")));
  screenshotIfAsked(QStringLiteral("guanyu"));
  EXPECT_EQ(gui_test::session().showAbout(), w);
  EXPECT_EQ(topLevelCount("guanyu"), 1);
  closeAndDelete(w);
  // Closing clears the session's pointer, so the next show builds a new window.
  EXPECT_EQ(gui_test::session().about(), nullptr);
}

TEST(ShortcutHelpWindow, RowsFrameAndOneInstance) {
  kjj* w = gui_test::session().showShortcutHelp();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("快捷键说明"));
  EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(w->palette().color(QPalette::Window), QColor(192, 255, 255));
  EXPECT_EQ(w->title->text(), QStringLiteral("快 捷 键 说 明"));
  EXPECT_EQ(w->title->geometry(), QRect(8, 16, 201, 25));
  EXPECT_TRUE(w->title->font().bold());
  struct Row {
    const char* name;
    const char* key;
  };
  // The designed rows first (Del with the page it opens), then every other key the window answers.
  const Row rows[] = {{"帐号密码输入", "F1  F2  F3"},     {"装扮倒计时工具", "F4"},   {"网页刷新", "F5"},
                      {"农牧场数据", "F6"},               {"一键登录页", "F7"},       {"农场登录页", "F8"},
                      {"空间登录页", "Delete(Del)"},      {"运行QQ程序", "F12"},      {"后退  前进", "Alt+←  Alt+→"},
                      {"全屏  退出全屏", "F11  Esc"},     {"静音", "Ctrl+M"},         {"放大  缩小", "Ctrl+=  Ctrl+-"},
                      {"实际大小", "Ctrl+0"},             {"保存网页截图", "Ctrl+Shift+S"}};
  // 14 rows, so the window must be 297 + 24 × 7 = 465 px high.
  const int count = int(std::size(rows));
  ASSERT_EQ(w->names.size(), count);
  ASSERT_EQ(w->keys.size(), count);
  // Seven rows fill the designed window; each further one makes it a row (24 px) taller.
  EXPECT_EQ(w->size(), QSize(216, 297 + 24 * (count - 7)));
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(w->names[i]->text(), QString::fromUtf8(rows[i].name)) << i;
    EXPECT_EQ(w->keys[i]->text(), QString::fromUtf8(rows[i].key)) << i;
    // Rows are 24 px apart from y 56, with names at x 16 and keys at x 112.
    EXPECT_EQ(w->names[i]->geometry().topLeft(), QPoint(16, 56 + 24 * i)) << i;
    EXPECT_EQ(w->keys[i]->geometry().topLeft(), QPoint(112, 56 + 24 * i)) << i;
    EXPECT_EQ(w->keys[i]->palette().color(QPalette::WindowText), QColor(255, 0, 0)) << i;
    EXPECT_TRUE(w->keys[i]->font().bold()) << i;
    // A key text wider than its label would be clipped.
    EXPECT_LE(w->keys[i]->sizeHint().width(), w->keys[i]->width()) << "the keys fit: " << rows[i].key;
  }
  EXPECT_EQ(w->Frame1->title(), QStringLiteral("Alt键切换说明："));
  // The frame moves down with the extra rows: 232 + 24 × 7 = 400.
  EXPECT_EQ(w->Frame1->geometry(), QRect(8, 232 + 24 * (count - 7), 201, 57));
  EXPECT_EQ(w->altText->text(),
            QStringLiteral("    本软件的菜单采用是Alt键切换，使用时按住Alt键+字母键即可完成菜单操作。例如：运行QQ(Alt+G D)"));
  // The wrapped text's height at the label's width must fit within the label's height.
  EXPECT_LE(w->altText->heightForWidth(w->altText->width()), w->altText->height()) << "the Alt paragraph is cut off";
  // The text's geometry is relative to the frame, so it is shifted by the frame's position before
  // the containment check.
  EXPECT_TRUE(w->Frame1->geometry().contains(w->altText->geometry().translated(w->Frame1->pos())));
  screenshotIfAsked(QStringLiteral("kjj"));
  EXPECT_EQ(gui_test::session().showShortcutHelp(), w);
  EXPECT_EQ(topLevelCount("kjj"), 1);
  closeAndDelete(w);
  EXPECT_EQ(gui_test::session().shortcutHelp(), nullptr);
}

}  // namespace
