// The tray menu on a StatusNotifier desktop: a real watcher and tray host on
// this test's private session bus (the test runs under dbus-run-session).
#include <gtest/gtest.h>

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QMenu>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QSystemTrayIcon>

#include "app/ProgramSession.h"
#include "mainwindow/Form1.h"
#include "mainwindow/TrayIcon.h"
#include "support/GuiHelpers.h"
#include "support/TempDriveC.h"

namespace {

int colours(const QImage& image) {
  QSet<QRgb> seen;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) seen.insert(image.pixel(x, y));
  return int(seen.size());
}

bool hostRegistered() {
  QDBusInterface watcher(QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
                         QStringLiteral("org.kde.StatusNotifierWatcher"));
  return watcher.isValid() && watcher.property("IsStatusNotifierHostRegistered").toBool();
}

QStringList registeredItems() {
  QDBusInterface watcher(QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
                         QStringLiteral("org.kde.StatusNotifierWatcher"));
  return watcher.property("RegisteredStatusNotifierItems").toStringList();
}

struct ActionRemovals : QObject {
  int count = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ActionRemoved) ++count;
    return false;
  }
};

// A bar along the top of the screen, 30 px high, icons from the left.
class StatusNotifierHost {
 public:
  StatusNotifierHost() {
    m_watcher.start(QStringLiteral("status-notifier-watcher"), {});
    if (!m_watcher.waitForStarted(5000)) return;
    m_host.start(QStringLiteral("gtk-sni-tray-standalone"),
                {QStringLiteral("--top"), QStringLiteral("--beginning"), QStringLiteral("--size"), QStringLiteral("30")});
    m_started = m_host.waitForStarted(5000) && gui_test::waitUntil(hostRegistered, 15000);
  }
  ~StatusNotifierHost() {
    for (QProcess* p : {&m_host, &m_watcher}) {
      p->terminate();
      if (!p->waitForFinished(3000)) p->kill();
    }
  }
  bool started() const { return m_started; }

 private:
  QProcess m_watcher, m_host;
  bool m_started = false;
};

TEST(TrayOnStatusNotifierHost, RightClickOnTheIconOpensTheTrayMenuAndItsItemsAct) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
  // The host must be there before the first icon: Qt picks the D-Bus tray then.
  StatusNotifierHost host;
  ASSERT_TRUE(host.started());
  TempDriveC drive;
  gui_test::MessageCapture messages;
  Form1* window = gui_test::session().showDefaultWindow();
  ASSERT_TRUE(gui_test::waitUntil([] { return registeredItems().size() == 1; }, 15000)) << "the icon is not on the host";
  EXPECT_TRUE(window->tray()->icon()->geometry().isEmpty()) << "an XEmbed icon, not a StatusNotifier item";
  // Out of the bar's way (no window manager here places windows).
  window->setWindowState(Qt::WindowNoState);
  window->setGeometry(300, 200, 900, 600);
  // The host draws the icon: the bar's first slot is no longer plain.
  const QRect firstSlot(0, 0, 30, 30);
  ASSERT_TRUE(gui_test::waitUntil([&] { return colours(gui_test::screenArea(firstSlot)) > 2; }, 15000)) << "no icon drawn";

  // The host shows the menu we export: the default window's tray menu, item for item.
  QMenu* menu = window->tray()->icon()->contextMenu();
  ASSERT_NE(menu, nullptr) << "no menu exported to the host";
  EXPECT_EQ(menu->actions(), window->popup(QStringLiteral("Mnu_Menu"))->actions());

  QSignalSpy raised(window->tray(), &TrayIcon::rightButtonPressed);
  // The host rebuilds a menu it shows when the exported one changes, and the
  // rebuilt one has lost the keyboard: opening must leave its items alone.
  ActionRemovals removals;
  menu->installEventFilter(&removals);
  gui_test::ShowRecorder shown;
  const QRect belowTheBar(0, 30, 120, 60);
  const QImage before = gui_test::screenArea(belowTheBar);
  // The host tells a left click as an activation: once it came, nothing else did.
  QSignalSpy activated(window->tray()->icon(), &QSystemTrayIcon::activated);
  gui_test::xClick(QPoint(15, 15), 1);
  ASSERT_TRUE(gui_test::waitUntil([&] { return activated.count() > 0; }, 10000)) << "the host did not tell the click";
  gui_test::xRoundTrip();
  EXPECT_EQ(raised.count(), 0) << "a left click opens nothing";

  // In the host's menu, once drawn: 官网, 工具, 设置 — the third item opens the settings dialog.
  gui_test::xClick(QPoint(15, 15), 3);
  ASSERT_TRUE(gui_test::waitUntil([&] { return raised.count() > 0; }, 10000)) << "the host did not open the menu";
  ASSERT_TRUE(gui_test::waitUntil([&] { return gui_test::screenArea(belowTheBar) != before; }, 10000)) << "no menu on screen";
  // Keys typed before the menu holds the keyboard would go elsewhere.
  ASSERT_TRUE(gui_test::waitUntil(gui_test::keyboardGrabbedElsewhere, 10000)) << "the host's menu never took the keyboard";
  QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150"),
                                               QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                                               QStringLiteral("Return")});
  const bool settingsShown = gui_test::waitUntil([&] { return shown.shown().contains(QStringLiteral("INIsz")); }, 10000);
  EXPECT_TRUE(settingsShown) << shown.shown().join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(removals.count, 0) << "the exported menu was rebuilt while the host showed it";
  gui_test::closeAllWindows();
}

TEST(TrayOnStatusNotifierHost, AWindowAndItsExportedMenuGoInEitherOrder) {
  // The end of a run deletes every top-level widget in no set order, and the
  // exported menu is one of them.
  StatusNotifierHost host;
  ASSERT_TRUE(host.started());
  TempDriveC drive;
  gui_test::MessageCapture messages;
  for (const bool menuFirst : {true, false}) {
    SCOPED_TRACE(menuFirst ? "menu first" : "window first");
    QPointer<Form1> window = gui_test::session().showDefaultWindow();
    QPointer<QMenu> exported = window->tray()->icon()->contextMenu();
    ASSERT_TRUE(exported) << "no menu exported to the host";
    ASSERT_TRUE(exported->isWindow());
    if (menuFirst) delete exported.data();
    delete window.data();
    EXPECT_FALSE(exported) << "the icon deletes the menu it exported";
    QCoreApplication::processEvents();
  }
  gui_test::closeAllWindows();
}

// A pop-up window's icon offers the default window's menu; when that window
// closes or the program restarts, the menu the host shows still holds the
// items (of the window that is the default now) and they act.
TEST(TrayOnStatusNotifierHost, AnotherWindowsMenuOutlivesTheDefaultWindow) {
  StatusNotifierHost host;
  ASSERT_TRUE(host.started());
  TempDriveC drive;
  gui_test::MessageCapture messages;
  for (const bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "default window restarted" : "default window closed");
    QPointer<Form1> first = gui_test::session().showDefaultWindow();
    QPointer<Form1> second = gui_test::session().openMainWindow();
    second->show();
    ASSERT_TRUE(gui_test::waitUntil([] { return registeredItems().size() == 2; }, 15000)) << "two icons on the host";
    QMenu* exported = second->tray()->icon()->contextMenu();
    ASSERT_NE(exported, nullptr);
    ASSERT_FALSE(exported->actions().isEmpty());
    if (restart) {
      gui_test::session().restart();
    } else {
      first->close();
    }
    ASSERT_TRUE(gui_test::waitUntil([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // a closed window is deleted later
      return !first;
    }, 10000)) << "the default window is still there";
    ASSERT_TRUE(second);
    QCoreApplication::processEvents();
    // The host asks the menu when it opens it.
    emit exported->aboutToShow();
    ASSERT_FALSE(exported->actions().isEmpty()) << "the host's menu went empty";
    Form1* now = gui_test::session().defaultWindow() ? gui_test::session().defaultWindow() : second.data();
    EXPECT_EQ(exported->actions(), now->popup(QStringLiteral("Mnu_Menu"))->actions());
    // Its item 设置 opens the settings dialog.
    gui_test::ShowRecorder shown;
    const QList<QAction*> items = exported->actions();
    const auto settings = std::find_if(items.begin(), items.end(),
                                       [](QAction* a) { return a->text().startsWith(QStringLiteral("设置")); });
    ASSERT_NE(settings, items.end());
    (*settings)->trigger();
    EXPECT_TRUE(gui_test::waitUntil([&] { return shown.shown().contains(QStringLiteral("INIsz")); }, 10000))
        << shown.shown().join(QLatin1Char(' ')).toStdString();
    gui_test::closeAllWindows();
  }
}

}  // namespace
