#include "mainwindow/Form1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWheelEvent>
#include <QWindow>

#include "aids/AutoKeyAid.h"
#include "core/Hosts.h"
#include "core/PageTable.h"
#include "core/Session.h"
#include "core/SettingsConversions.h"
#include "core/SettingsRecord.h"
#include "formats/Twips.h"
#include "mainwindow/AlarmPanel.h"
#include "web/PageWatch.h"
#include "mainwindow/BrowserCommands.h"
#include "mainwindow/WindowKeys.h"
#include "mainwindow/ControlDesign.h"
#include "mainwindow/MainMenus.h"
#include "mainwindow/PageScreenshot.h"
#include "mainwindow/PersonalPage.h"
#include "mainwindow/TrayIcon.h"
#include "navigation/AccountFill.h"
#include "navigation/QqLauncher.h"
#include "platform/RunState.h"
#include "platform/desktop/CjkFont.h"
#include "platform/desktop/DesktopNotifier.h"
#include "platform/desktop/MessageBox.h"
#include "platform/process/ProcessStarter.h"
#include "mainwindow/AccountWindow.h"
#include "web/BrowserProfile.h"
#include "web/WebBrowser.h"
#include "widgets/AppIcon.h"
#include "widgets/OverlayLookCache.h"
#include "widgets/ProportionalLayout.h"

// The icon lives in the static windows library (morvane_gui): make sure it is linked in.
static void initResources() { Q_INIT_RESOURCE(morvane); }

Form1::Form1(Session& session, BrowserProfile& profile, int account)
    : m_session(session), m_profile(profile), m_account(account) {
  initResources();
  setAttribute(Qt::WA_DeleteOnClose);
  setTitle(designedCaption());
  setWindowIcon(appIcon());
  buildControls();
  buildMenus();
}

void Form1::setTitle(const QString& title) {
  setWindowTitle(m_account == 0 ? title : title + QStringLiteral(" — ") + account_window::name(m_account, SettingsRecord::global()));
}

// Also for a window deleted without a close: the session must not reach it any more.
Form1::~Form1() { m_session.mainWindowClosing(this); }

void Form1::buildControls() {
  m_client = new QWidget(this);
  m_client->setObjectName(QStringLiteral("client"));
  setCentralWidget(m_client);
  m_client->installEventFilter(this);

  using control_design::Kind;
  for (const control_design::Control& c : control_design::controls()) {
    const QString caption = QString::fromUtf8(c.caption);
    QWidget* widget = nullptr;
    switch (c.kind) {
      case Kind::Button: widget = new QPushButton(caption, m_client); break;
      case Kind::TextBox: widget = new QLineEdit(caption, m_client); break;
      case Kind::CheckBox: widget = new QCheckBox(caption, m_client); break;
      case Kind::Label: widget = new QLabel(caption, m_client); break;
      case Kind::Browser: widget = new WebBrowser(m_profile, m_client); break;
    }
    widget->setObjectName(QString::fromLatin1(c.name));
    widget->setGeometry(twip::toPixels(c.left, c.top, c.width, c.height));
    m_laidOut.push_back({widget, {double(c.left), double(c.top), double(c.width), double(c.height)}, QString()});
    if (c.fontPoints > 0) widget->setFont(cjk_font::font(cjk_font::Face::Song, c.fontPoints, true));
    if (c.colour >= 0) cjk_font::setTextColour(widget, QColor::fromRgb(QRgb(c.colour)));
    if (c.centred) {
      if (auto* box = qobject_cast<QLineEdit*>(widget)) box->setAlignment(Qt::AlignCenter);
      if (auto* label = qobject_cast<QLabel*>(widget)) label->setAlignment(Qt::AlignCenter);
    }
    if (c.hiddenAtStart) widget->hide();
  }
  auto find = [this](auto*& member, const char* name) {
    member = qobject_cast<std::remove_reference_t<decltype(member)>>(control(QString::fromLatin1(name)));
    Q_ASSERT(member);
  };
  find(Command01, "Command01");
  find(Text1, "Text1");
  find(Text2, "Text2");
  find(Text3, "Text3");
  find(WebBrowser1, "WebBrowser1");
  find(Check1, "Check1");
  find(Check2, "Check2");
  find(Text01, "Text01");
  find(Text02, "Text02");
  find(Text03, "Text03");
  find(kj1qqnc, "kj1qqnc");
  find(kj2qqmc, "kj2qqmc");
  find(kj3qqkj, "kj3qqkj");
  find(Label02, "Label02");
  find(Label03, "Label03");
  find(Label04, "Label04");
  find(Label1[0], "Label1(0)");
  find(Label1[1], "Label1(1)");
  find(Label1[2], "Label1(2)");

  // The entry row and the check boxes sit above the browser, and captions
  // lie beneath the boxes and buttons they overlap (a caption is drawn on
  // the form itself), so a click anywhere on a box reaches the box.
  const QList<QWidget*> row = m_client->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* w : row)
    if (w != WebBrowser1 && qobject_cast<QLabel*>(w)) w->raise();
  for (QWidget* w : row)
    if (w != WebBrowser1 && !qobject_cast<QLabel*>(w)) w->raise();
  // Those that lie over the page would run their paint code again with
  // every frame of it: they lay a picture of their unchanged look instead.
  auto* looks = new OverlayLookCache(this);
  const QRect page = WebBrowser1->geometry();
  for (QWidget* w : row)
    if (w != WebBrowser1 && w->geometry().intersects(page)) looks->watch(w);

  connect(kj1qqnc, &QPushButton::clicked, this, &Form1::kj1qqnc_Click);
  connect(kj2qqmc, &QPushButton::clicked, this, &Form1::kj2qqmc_Click);
  connect(kj3qqkj, &QPushButton::clicked, this, &Form1::kj3qqkj_Click);
  connect(Command01, &QPushButton::clicked, this, &Form1::Command01_Click);
  // A change of the tick, by the user or from code, runs the click handler.
  connect(Check1, &QCheckBox::toggled, this, &Form1::Check1_Click);
  connect(Check2, &QCheckBox::toggled, this, &Form1::Check2_Click);

  m_yellowHandAid = new AutoKeyAid(AutoKeyAid::Kind::YellowHand, {}, this);
  m_enterAid = new AutoKeyAid(AutoKeyAid::Kind::Enter, {}, this);
  for (AutoKeyAid* aid : {m_yellowHandAid, m_enterAid}) {
    connect(aid, &AutoKeyAid::unavailable, this, [this](const QString& reason) {
      // No keys can be sent here: say so once and switch the aids off.
      Check1->setChecked(false);
      Check2->setChecked(false);
      if (m_keysUnavailableShown) return;
      m_keysUnavailableShown = true;
      msgbox::show(QStringLiteral("无法模拟按键（需要 X11 桌面）：%1").arg(reason), this);
    });
    // Told once: the aid goes on, and will type again in our windows.
    connect(aid, &AutoKeyAid::heldBack, this,
            [](const QString& reason) { msgbox::showOnce(QStringLiteral("keys held back"), reason); });
  }
  m_alarmPanel = new AlarmPanel({{Text01, Text02, Text03}, {Label02, Label03, Label04}, Label1, Command01}, this,
                                RunState::current().clock(), [this] { return m_trayIcon ? m_trayIcon->icon() : nullptr; });

  // The keys the page leaves alone come back here (see eventFilter).
  WebBrowser1->installEventFilter(this);
  connect(WebBrowser1, &WebBrowser::StatusTextChange, this, &Form1::WebBrowser1_StatusTextChange);
  // Each page opens at the zoom the player chose for its host.
  connect(WebBrowser1->page(), &QWebEnginePage::urlChanged, this, &Form1::applyHostZoom);
  connect(WebBrowser1->page(), &QWebEnginePage::loadFinished, this, &Form1::applyHostZoom);
  connect(WebBrowser1, &WebBrowser::DownloadBegin, this, &Form1::WebBrowser1_DownloadBegin);
  WebBrowser1->setNewWindowHandler([this]() -> WebBrowser* {
    WebBrowser* target = nullptr;
    bool cancel = false;
    WebBrowser1_NewWindow2(&target, &cancel);
    return cancel ? nullptr : target;
  });
  connect(WebBrowser1, &WebBrowser::DocumentComplete, this, &Form1::WebBrowser1_DocumentComplete);
  connect(WebBrowser1, &WebBrowser::WindowClosing, this, &Form1::WebBrowser1_WindowClosing);
  connect(WebBrowser1, &WebBrowser::PageTroubleChange, this, &Form1::pageTroubleChanged);
  connect(WebBrowser1, &WebBrowser::FullScreenChange, this, &Form1::showPageAreaFullScreen);
}

void Form1::pageTroubleChanged(bool troubled) {
  // The aids type into the page: none while it is dead or hung; afterwards
  // they go on as the player left them.
  for (AutoKeyAid* aid : {m_yellowHandAid, m_enterAid}) aid->setPaused(troubled);
  m_aidsPaused = troubled;
  updateAidTips();
  const PageWatch* watch = WebBrowser1->pageWatch();
  // Left in the tray, the player learns of a page's death from the desktop, as of the alarm.
  if (troubled && !isVisible() && watch->state() != PageWatch::State::Hung)
    desktop_notifier::notify(windowTitle(), QStringLiteral("%1\n%2").arg(watch->reason(), watch->troubledUrl().toDisplayString()),
                             m_trayIcon ? m_trayIcon->icon() : nullptr);
}

void Form1::buildMenus() {
  const MainMenus<Form1>::Built built = MainMenus<Form1>::build(menuBar(), this);
  m_items = built.items;
  m_popups = built.popups;
  jingyin->setCheckable(true);
  m_pageSigns = new QLabel(menuBar());
  m_pageSigns->setObjectName(QStringLiteral("pageSigns"));
  m_pageSigns->setContentsMargins(0, 0, 8, 0);
  cjk_font::setTextColour(m_pageSigns, QColor(0, 0, 255));
  menuBar()->setCornerWidget(m_pageSigns, Qt::TopRightCorner);
}

QString Form1::pageSigns() const { return m_pageSigns->text(); }

void Form1::updatePageSigns() {
  jingyin->setChecked(m_session.pagesMuted());
  QStringList signs;
  const int percent = qRound(WebBrowser1->page()->zoomFactor() * 100);
  if (percent != 100) signs << QStringLiteral("缩放 %1%").arg(percent);
  if (m_session.pagesMuted()) signs << QStringLiteral("已静音");
  const QString text = signs.join(QStringLiteral("　"));
  if (text == m_pageSigns->text()) return;
  m_pageSigns->setText(text);
  // The menu bar sizes its corner only when it is given one.
  m_pageSigns->adjustSize();
  menuBar()->setCornerWidget(m_pageSigns, Qt::TopRightCorner);
  m_pageSigns->setToolTip(signs.isEmpty() ? QString() : QStringLiteral("Ctrl+0 恢复实际大小，Ctrl+M 切换静音"));
}

void Form1::jingyin_Click() { runBrowserCommand(browser_commands::Command::ToggleMute); }
void Form1::fangda_Click() { runBrowserCommand(browser_commands::Command::ZoomIn); }
void Form1::suoxiao_Click() { runBrowserCommand(browser_commands::Command::ZoomOut); }
void Form1::shiji_Click() { runBrowserCommand(browser_commands::Command::ZoomReset); }
void Form1::quanping_Click() { runBrowserCommand(browser_commands::Command::ToggleFullScreen); }
void Form1::jietu_Click() { runBrowserCommand(browser_commands::Command::SaveScreenshot); }

// ---------------------------------------------------------------- load

void Form1::Form_Load() {
  const SettingsRecord& record = SettingsRecord::global();
  WebBrowser1->Navigate(pages::qzoneHome());
  WebBrowser1->setSilent(true);

  // The base is the designed client size: the window is laid out at design
  // size before it is maximized.
  const int menuHeight = menuBar()->sizeHint().height();
  resize(twip::toPixels(kDesignWidth), twip::toPixels(kDesignHeight) + menuHeight);
  m_client->resize(twip::toPixels(kDesignWidth), twip::toPixels(kDesignHeight));
  resizeinit();
  setWindowState(windowState() | Qt::WindowMaximized);

  m_trayIcon = new TrayIcon(this);
  connect(m_trayIcon, &TrayIcon::rightButtonPressed, this, [this] {
    raise();
    activateWindow();
  });
  // Every icon offers the default window's tray menu, this window's own while there is none.
  const auto trayMenu = [this] {
    const auto* defaultWindow = qobject_cast<const Form1*>(m_session.defaultWindow());
    return defaultWindow ? defaultWindow->Mnu_Menu : Mnu_Menu;
  };
  connect(m_trayIcon, &TrayIcon::rightButtonReleased, this, [trayMenu] { trayMenu()->popup(QCursor::pos()); });
  m_trayIcon->exportMenu(trayMenu);
  m_trayIcon->setMutedShown(m_session.pagesMuted());
  updatePageSigns();
  if (m_account != 0) m_trayIcon->setAccountShown(account_window::name(m_account, SettingsRecord::global()));
  m_trayWaiting = true;
  QTimer::singleShot(kTrayAtLatestMs, this, &Form1::addTrayIconNow);

  // The record as the start read it.
  if (record.alarmToolFlag == 0) m_alarmPanel->setShown(false);
  if (record.autoToolsFlag == 0) {
    Check1->hide();
    Check2->hide();
    Check1->setChecked(false);
    Check2->setChecked(false);
    zdgjkg->setText(QStringLiteral("打开自动工具"));
  }
  dl01->setText(record.displayName[0]);
  dl02->setText(record.displayName[1]);
  dl03->setText(record.displayName[2]);
  loadAidIntervals(record);

  Text1->setText(qq_launcher::lookUpQqClientPath());
  Text2->clear();
}

// ---------------------------------------------------------------- layout

void Form1::resizeinit() {
  m_basewidth = ProportionalLayout::roundHalfEven(twip::fromPixels(m_client->width()));
  m_baseheight = ProportionalLayout::roundHalfEven(twip::fromPixels(m_client->height()));
  for (LaidOutControl& c : m_laidOut) c.tag = ProportionalLayout::makeTag(c.designed);
}

void Form1::resizeform() {
  const auto f = ProportionalLayout::factors(twip::fromPixels(m_client->width()), twip::fromPixels(m_client->height()),
                                             m_basewidth, m_baseheight);
  if (!f) return;
  for (const LaidOutControl& c : m_laidOut) {
    const auto designed = ProportionalLayout::parseTag(c.tag);
    if (!designed) continue;
    const ProportionalLayout::Geometry g = ProportionalLayout::scale(*designed, *f);
    c.widget->setGeometry(twip::toPixels(g.left, g.top, g.width, g.height));
  }
  if (m_pageAreaFullScreen) WebBrowser1->setGeometry(m_client->rect());
}

void Form1::Form_Resize() {
  if (windowState() & Qt::WindowMinimized) {
    Check1->setChecked(false);
    Check2->setChecked(false);
  }
  resizeform();
}

void Form1::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  // The desktop took full screen away (its own key, another window): the page gives it back too.
  if (m_pageAreaFullScreen && !(windowState() & Qt::WindowFullScreen)) {
    if (WebBrowser1->isFullScreen())
      WebBrowser1->exitFullScreen();
    else
      showPageAreaFullScreen(false);
  }
  Form_Resize();
}

// ---------------------------------------------------------------- events

bool Form1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_client) {
    if (event->type() == QEvent::Resize && m_basewidth != 0) resizeform();
    if (event->type() == QEvent::MouseButtonPress) {
      auto* me = static_cast<QMouseEvent*>(event);
      Form_MouseDown(me->button(), me->position().toPoint());  // the button pressed, not all held
    }
    return false;
  }
  // Qt WebEngine sends a key the page (or a frame of it) did not take, one
  // without preventDefault, on to the view's parent: the browser control.
  // Only then is it the page's key to answer as the system's control did,
  // after the page has seen it; with a box of the window focused, F5 never
  // comes here.
  if (watched == WebBrowser1 && event->type() == QEvent::KeyPress)
    return dispatchKey(window_keys::Stage::AfterPage, static_cast<QKeyEvent*>(event));
  return QMainWindow::eventFilter(watched, event);
}

void Form1::addTrayIconNow() {
  if (!m_trayWaiting) return;
  m_trayWaiting = false;
  if (m_trayIcon) m_trayIcon->add();
}

bool Form1::applicationEvent(QObject* watched, QEvent* event) {
  if (m_trayIcon) m_trayIcon->applicationEvent(watched, event);
  // The window's first exposure paints its first frame at once; the icon comes after it.
  if (m_trayWaiting && event->type() == QEvent::Expose && windowHandle() && watched == static_cast<QObject*>(windowHandle()))
    QTimer::singleShot(0, this, &Form1::addTrayIconNow);
  // Browser commands (mute, zoom, screenshot) work wherever the focus is in
  // this window, the page included: taken where the window gets its input.
  const bool atThisWindow = windowHandle() && watched == static_cast<QObject*>(windowHandle());
  if (atThisWindow && event->type() == QEvent::KeyPress &&
      dispatchKey(window_keys::Stage::BeforePage, static_cast<QKeyEvent*>(event)))
    return true;
  if (atThisWindow && event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    const auto command = browser_commands::forWheel(wheel->modifiers(), wheel->angleDelta().y());
    if (command != browser_commands::Command::None &&
        WebBrowser1->rect().contains(WebBrowser1->mapFromGlobal(wheel->globalPosition().toPoint())))
      return runBrowserCommand(command);
  }
  if (event->type() == QEvent::ShortcutOverride && isActiveWindow()) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // An item whose key waits for the page: the focused page or box gets it
    // first (Delete edits a field), and only a key left alone reaches the item.
    const window_keys::Key* later = window_keys::find(window_keys::Stage::AfterPage, key->key(), key->modifiers());
    if (later && later->command == browser_commands::Command::MenuItem) {
      key->accept();
      return true;
    }
    return dispatchKey(window_keys::Stage::MenuItem, key);
  }
  return false;
}

bool Form1::dispatchKey(window_keys::Stage stage, QKeyEvent* key) {
  const window_keys::Key* row = window_keys::find(stage, key->key(), key->modifiers());
  if (!row) return false;
  if (row->command == browser_commands::Command::MenuItem) {
    if (stage == window_keys::Stage::AfterPage) {
      item(QString::fromLatin1(row->menuItem))->trigger();
      return true;
    }
    // The browser takes keys such as F1 for itself: refusing the override
    // hands the key to the item's shortcut instead.
    key->ignore();
    return true;
  }
  return runBrowserCommand(row->command);
}

// ---------------------------------------------------------------- browser commands

bool Form1::runBrowserCommand(browser_commands::Command command) {
  using browser_commands::Command;
  switch (command) {
    case Command::None:
    case Command::MenuItem:
      return false;
    case Command::ToggleMute:
      m_session.setPagesMuted(!m_session.pagesMuted());
      return true;
    case Command::SaveScreenshot:
      saveScreenshot();
      return true;
    case Command::Reload:
      shuaxin_Click();
      return true;
    case Command::GoBack:
      // As the browser control: nothing without history (the menu's fallback to the home page is the menu's own).
      WebBrowser1->GoBack();
      return true;
    case Command::GoForward:
      WebBrowser1->GoForward();
      return true;
    case Command::ToggleFullScreen:
      if (WebBrowser1->isFullScreen())
        WebBrowser1->exitFullScreen();
      else
        showPageAreaFullScreen(!m_pageAreaFullScreen);
      return true;
    case Command::ExitFullScreen:
      // Esc is the page's own key unless the page area holds the screen.
      if (WebBrowser1->isFullScreen()) {
        WebBrowser1->exitFullScreen();
        return true;
      }
      if (!m_pageAreaFullScreen) return false;
      showPageAreaFullScreen(false);
      return true;
    case Command::ZoomIn:
    case Command::ZoomOut:
    case Command::ZoomReset:
      // Every window showing that host follows.
      m_session.zoomHost(WebBrowser1->currentUrl().host(),
                         browser_commands::zoomAfter(command, WebBrowser1->page()->zoomFactor()));
      return true;
  }
  return false;
}

void Form1::showPageAreaFullScreen(bool on) {
  if (on == m_pageAreaFullScreen) return;
  m_pageAreaFullScreen = on;
  if (on) {
    m_stateBeforeFullScreen = windowState() & ~Qt::WindowFullScreen;
    menuBar()->hide();
    // Over the row of controls, which keep their own state beneath it.
    WebBrowser1->raise();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
    WebBrowser1->setGeometry(m_client->rect());
    return;
  }
  menuBar()->show();
  WebBrowser1->lower();
  setWindowState(m_stateBeforeFullScreen);
  resizeform();
}

void Form1::applyHostZoom() {
  const double factor = m_session.hostZoom(WebBrowser1->currentUrl().host());
  if (!qFuzzyCompare(WebBrowser1->page()->zoomFactor(), factor)) WebBrowser1->page()->setZoomFactor(factor);
  updatePageSigns();
}

void Form1::followHostZoom(const QString& host, double factor) {
  if (WebBrowser1->currentUrl().host() == host) WebBrowser1->page()->setZoomFactor(factor);
  updatePageSigns();
}

void Form1::showPagesMuted(bool muted) {
  if (m_trayIcon) m_trayIcon->setMutedShown(muted);
  updatePageSigns();
}

void Form1::saveScreenshot() {
  // The grab holds the UI thread, which sends the aids' keys: it waits for a gap between their ticks.
  AutoKeyAid::runClearOfTicks({m_yellowHandAid, m_enterAid}, PageScreenshot::kMostGrabMs, this, [this] { grabScreenshot(); });
}

void Form1::grabScreenshot() {
  PageScreenshot* job = PageScreenshot::save(WebBrowser1->view(), this);
  connect(job, &PageScreenshot::saved, this, [this](const QString& path) {
    desktop_notifier::notify(QStringLiteral("Morvane"), QStringLiteral("截图已保存：%1").arg(path),
                             m_trayIcon ? m_trayIcon->icon() : nullptr);
  });
  connect(job, &PageScreenshot::failed, this, [this](const QString& reason) {
    // Once, however often the key is pressed.
    msgbox::showOnce(QStringLiteral("screenshot failed"), QStringLiteral("无法保存截图：%1").arg(reason), this);
  });
}

void Form1::Form_MouseDown(Qt::MouseButtons button, const QPoint& pos) {
  if (button & Qt::RightButton) yj->popup(m_client->mapToGlobal(pos));
}

void Form1::WebBrowser1_StatusTextChange(const QString&) { WebBrowser1->setSilent(true); }

void Form1::WebBrowser1_DownloadBegin() { WebBrowser1->setSilent(true); }

void Form1::WebBrowser1_NewWindow2(WebBrowser** target, bool*) {
  // A main window asks for another of its kind.
  auto* window = qobject_cast<Form1*>(m_session.openPageWindow(m_account));
  *target = window ? window->WebBrowser1 : nullptr;
}

void Form1::WebBrowser1_DocumentComplete(const QString& url) {
  Text3->setText(url);
  const auto number = PersonalPage::qqNumber(Text3->text());
  if (!number) return;
  Text2->setText(*number);
  setTitle(PersonalPage::caption(*number));
}

void Form1::WebBrowser1_WindowClosing(bool, bool* cancel) { *cancel = true; }

// ---------------------------------------------------------------- exit

void Form1::closeEvent(QCloseEvent* event) {
  Form_QueryUnload();
  Form_Unload();
  // A closed window is no longer the default one, even before it is deleted.
  m_session.mainWindowClosing(this);
  event->accept();
}

void Form1::Form_QueryUnload() { m_session.unloadStartupForm(); }

void Form1::Form_Unload() {
  m_trayWaiting = false;
  if (m_trayIcon) m_trayIcon->remove();
  Check1->setChecked(false);
  Check2->setChecked(false);
}

void Form1::end_Click() {
  close();
  m_session.unloadStartupForm();
}

void Form1::aEND_Click() {
  m_trayWaiting = false;
  if (m_trayIcon) m_trayIcon->remove();
  close();
  m_session.unloadStartupForm();
}

void Form1::zdh_Click() { m_session.maximizeDefaultWindow(); }
void Form1::zxh_Click() { m_session.minimizeDefaultWindow(); }
void Form1::zhck1_Click() { m_session.openAccountWindow(1); }
void Form1::zhck2_Click() { m_session.openAccountWindow(2); }
void Form1::zhck3_Click() { m_session.openAccountWindow(3); }

// ---------------------------------------------------------------- pages

void Form1::kj1qqnc_Click() { WebBrowser1->Navigate(pages::farm()); }
void Form1::kj2qqmc_Click() { WebBrowser1->Navigate(pages::pasture()); }
void Form1::kj3qqkj_Click() { WebBrowser1->Navigate(pages::qzoneHome()); }
void Form1::bqqkj_Click() { kj3qqkj_Click(); }
void Form1::bqqnc_Click() { kj1qqnc_Click(); }
void Form1::bqqmc_Click() { kj2qqmc_Click(); }
void Form1::ncdl_Click() { WebBrowser1->Navigate(pages::farm()); }
void Form1::kjdl_Click() { WebBrowser1->Navigate(pages::qzoneHome()); }
void Form1::qqmuchang_Click() { WebBrowser1->Navigate(pages::pastureLogin()); }
void Form1::qqhuateng_Click() { WebBrowser1->Navigate(pages::flowerVine()); }
void Form1::qqrzc_Click() { WebBrowser1->Navigate(pages::ninjaVillage()); }
void Form1::zhenduan_Click() { WebBrowser1->Navigate(pages::clinic()); }
void Form1::shuaxin_Click() { WebBrowser1->Refresh(); }
void Form1::bsx_Click() { shuaxin_Click(); }

void Form1::bht_Click() {
  if (!WebBrowser1->GoBack()) WebBrowser1->Navigate(pages::qzoneHome());
}

void Form1::bqj_Click() {
  if (!WebBrowser1->GoForward()) WebBrowser1->Navigate(pages::qzoneHome());
}

void Form1::aDRAVO_Click() {
  QString error;
  if (!process::openWithDesktop(pages::makerSite(), &error))
    msgbox::show(QStringLiteral("无法打开浏览器访问官网 %1\n%2").arg(pages::makerSite(), error), this);
}

// ---------------------------------------------------------------- helpers

QWidget* Form1::control(const QString& name) const {
  for (const LaidOutControl& c : m_laidOut)
    if (c.widget->objectName() == name) return c.widget;
  return nullptr;
}

QString Form1::layoutTag(const QWidget* control) const {
  for (const LaidOutControl& c : m_laidOut)
    if (c.widget == control) return c.tag;
  return {};
}

QAction* Form1::item(const QString& name) const { return m_items.value(name); }
QMenu* Form1::popup(const QString& name) const { return m_popups.value(name); }
QString Form1::text1() const { return Text1->text(); }
QString Form1::text2() const { return Text2->text(); }
QString Form1::text3() const { return Text3->text(); }

void Form1::setAlarmControlsVisible(bool visible) { m_alarmPanel->setShown(visible); }
const SoundPlayer* Form1::alarmSound() const { return m_alarmPanel->sound(); }

void Form1::setAutoToolsShown(bool shown) {
  Check1->setVisible(shown);
  Check2->setVisible(shown);
  Check1->setChecked(false);
  Check2->setChecked(false);
  zdgjkg->setText(shown ? QStringLiteral("关闭自动工具") : QStringLiteral("打开自动工具"));
}

// ---------------------------------------------------------------- play aids

void Form1::loadAidIntervals(const SettingsRecord& record) {
  // A period the aid cannot use leaves it silent: the box's tooltip says why,
  // and the start tells it once, in one message, after the window is up.
  m_yellowHandAid->setInterval(conversions::aidPeriodMs(record.yellowHandPeriod).value_or(0));
  m_enterAid->setInterval(conversions::aidPeriodMs(record.enterPeriod).value_or(0));
  m_aidPeriodProblems = {conversions::aidPeriodProblem(conversions::yellowHandAidName(), record.yellowHandPeriod),
                         conversions::aidPeriodProblem(conversions::enterAidName(), record.enterPeriod)};
  updateAidTips();
  QStringList problems;
  for (const QString& problem : m_aidPeriodProblems)
    if (!problem.isEmpty()) problems << problem;
  if (problems.isEmpty()) return;
  QTimer::singleShot(0, this, [this, problems] {
    msgbox::showOnce(QStringLiteral("aid periods"),
                     problems.join(QLatin1Char('\n')) + QStringLiteral("\n请在“功能设置”的自动工具页改正后保存。"), this);
  });
}

void Form1::updateAidTips() {
  const QString paused = m_aidsPaused ? QStringLiteral("网页停止运行或没有响应，按键已暂停，网页恢复后继续") : QString();
  Check1->setToolTip(m_aidPeriodProblems[0].isEmpty() ? paused : m_aidPeriodProblems[0]);
  Check2->setToolTip(m_aidPeriodProblems[1].isEmpty() ? paused : m_aidPeriodProblems[1]);
}

void Form1::Check1_Click() { m_yellowHandAid->setEnabled(Check1->isChecked()); }
void Form1::Check2_Click() { m_enterAid->setEnabled(Check2->isChecked()); }
void Form1::Timer1_Timer() { m_yellowHandAid->tick(); }
void Form1::Timer2_Timer() { m_enterAid->tick(); }

void Form1::zdgjkg_Click() {
  // "Visible" is the control's own flag (isHidden), true even while the window is not on screen.
  if (!Check1->isHidden()) {
    Check1->hide();
    Check2->hide();
    Check1->setChecked(false);
    Check2->setChecked(false);
  } else {
    Check1->show();
    Check2->show();
  }
  zdgjkg->setText(zdgjkg->text() != QStringLiteral("打开自动工具") ? QStringLiteral("打开自动工具") : QStringLiteral("关闭自动工具"));
}

void Form1::Command01_Click() { m_alarmPanel->startOrCancel(); }

// ---------------------------------------------------------------- tools, QQ client

void Form1::djs_Click() { m_session.showCountdownList(); }
void Form1::adjs_Click() { djs_Click(); }
void Form1::nmcsj_Click() { m_session.showFarmData(); }
void Form1::ancsj_Click() { nmcsj_Click(); }
void Form1::gy_Click() { m_session.showAbout(); }
void Form1::aguany_Click() { gy_Click(); }
void Form1::kjjsm_Click() { m_session.showShortcutHelp(); }

void Form1::qq_Click() { startQqClient(qq_launcher::QqCommand::qq_Click); }
void Form1::ayxqq_Click() { startQqClient(qq_launcher::QqCommand::ayxqq_Click); }

void Form1::startQqClient(qq_launcher::QqCommand command) {
  const qq_launcher::LaunchOutcome outcome = qq_launcher::startQqClient(Text1->text(), command);
  if (!outcome.message.isEmpty()) msgbox::show(outcome.message, this);
}

// ---------------------------------------------------------------- accounts and settings

void Form1::fillAccount(int slot) {
  const SettingsRecord& record = SettingsRecord::global();
  const int i = slot - 1;
  if (!AccountFill::isConfigured(record.account[i])) {
    openAccountSettings(slot);
    return;
  }
  WebBrowser1->runScript(AccountFill::script(record.account[i], record.password[i]),
                         [window = QPointer<Form1>(this)](const QVariant& result) {
                           if (!window || result.toInt() != AccountFill::kNotQqPage) return;
                           msgbox::show(AccountFill::notQqPageMessage(window->WebBrowser1->currentUrl().toDisplayString()),
                                        window);
                         });
}

void Form1::dl01_Click() { fillAccount(1); }
void Form1::dl02_Click() { fillAccount(2); }
void Form1::dl03_Click() { fillAccount(3); }

void Form1::openAccountSettings(int slotToTick) { m_session.openSettingsAt(3, slotToTick); }

void Form1::dlzh_Click() { openAccountSettings(0); }
void Form1::dlzhsz_Click() { openAccountSettings(0); }
void Form1::qidong_Click() { m_session.openSettingsAt(1); }
void Form1::gongju_Click() { m_session.openSettingsAt(2); }
void Form1::VIPshezhi_Click() { m_session.openSettingsAt(4); }
void Form1::ashezhi_Click() { m_session.openSettingsAt(0); }

void Form1::dly_Click() {
  if (Text2->text().isEmpty()) {
    msgbox::show(QStringLiteral("警告：未检测到有QQ帐号登录到QQ空间！"), this);
    return;
  }
  WebBrowser1->Navigate(pages::oneClick());
}
