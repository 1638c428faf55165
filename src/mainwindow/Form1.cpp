#include "mainwindow/Form1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWheelEvent>
#include <QWindow>

#include "aids/AlarmController.h"
#include "core/Session.h"
#include "aids/AutoKeyAid.h"
#include "mainwindow/MainMenus.h"
#include "mainwindow/PersonalPage.h"
#include "widgets/ProportionalLayout.h"
#include "mainwindow/TrayIcon.h"
#include "navigation/AccountFill.h"
#include "core/Hosts.h"
#include "navigation/QqLauncher.h"
#include "mainwindow/PageScreenshot.h"
#include "core/ShellPreferences.h"
#include "mainwindow/ZoomSteps.h"
#include "core/PageTable.h"
#include "platform/AtomicFile.h"
#include "platform/CjkFont.h"
#include "platform/DesktopNotifier.h"
#include "platform/MessageBox.h"
#include "platform/ProcessStarter.h"
#include "platform/SoundPlayer.h"
#include "platform/Twips.h"
#include "platform/WebBrowser.h"
#include "platform/WinPath.h"
#include "core/MorvanePaths.h"
#include "core/SettingsConversions.h"
#include "core/SettingsRecord.h"
#include "core/SettingsStore.h"
#include "core/StartupFiles.h"

// The sound and the icon live in the static core library: make sure they are linked in.
static void initResources() { Q_INIT_RESOURCE(morvane); }

namespace {

using cjk_font::setTextColour;

}  // namespace

Form1::Form1(Session& session) : m_session(session) {
  initResources();
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(designedCaption());
  setWindowIcon(QIcon(QStringLiteral(":/icons/morvane.png")));
  buildControls();
  buildMenus();
}

// Also for a window deleted without a close: the session must not reach it any more.
Form1::~Form1() { m_session.mainWindowClosing(this); }

// Geometry in twips at design size, kept so the layout can always start from the design.
template <class Control>
Control* Form1::place(Control* widget, const QString& name, int left, int top, int width, int height) {
  widget->setObjectName(name);
  widget->setGeometry(twip::toPixels(left, top, width, height));
  m_laidOut.push_back({widget, {double(left), double(top), double(width), double(height)}, QString()});
  return widget;
}

void Form1::buildControls() {
  m_client = new QWidget(this);
  m_client->setObjectName(QStringLiteral("client"));
  setCentralWidget(m_client);
  m_client->installEventFilter(this);

  Command01 = new QPushButton(QStringLiteral("开始定时"), m_client);
  place(Command01, QStringLiteral("Command01"), 7440, 0, 975, 255);
  Text2 = new QLineEdit(QStringLiteral("一键页面"), m_client);
  place(Text2, QStringLiteral("Text2"), 12360, 840, 1815, 270)->hide();
  Text1 = new QLineEdit(QStringLiteral("QQ通过Visible隐藏"), m_client);
  place(Text1, QStringLiteral("Text1"), 12360, 480, 1815, 270)->hide();
  Text3 = new QLineEdit(QStringLiteral("获取网页网址"), m_client);
  place(Text3, QStringLiteral("Text3"), 12360, 1200, 1815, 270)->hide();
  WebBrowser1 = new WebBrowser(m_session.browserProfile(), m_client);
  place(WebBrowser1, QStringLiteral("WebBrowser1"), 0, 240, 14535, 9735);

  Check1 = new QCheckBox(QStringLiteral("自动黄手"), m_client);
  place(Check1, QStringLiteral("Check1"), 9600, -240, 2055, 735);
  Check1->setFont(cjk_font::font(cjk_font::Face::Song, 14.25, true));
  setTextColour(Check1, QColor(0, 0, 255));
  Check2 = new QCheckBox(QStringLiteral("自动回车 [慎用]"), m_client);
  place(Check2, QStringLiteral("Check2"), 11760, -120, 2655, 495);
  Check2->setFont(cjk_font::font(cjk_font::Face::Song, 14.25, true));
  setTextColour(Check2, QColor(255, 0, 0));

  auto digitBox = [&](QLineEdit*& box, const QString& name, int left) {
    box = new QLineEdit(m_client);
    place(box, name, left, 0, 495, 270);
    box->setFont(cjk_font::font(cjk_font::Face::Song, 12, true));
    setTextColour(box, QColor(0, 128, 0));
    box->setAlignment(Qt::AlignCenter);
  };
  digitBox(Text02, QStringLiteral("Text02"), 5880);
  digitBox(Text03, QStringLiteral("Text03"), 6840);

  auto pageButton = [&](QPushButton*& button, const QString& name, const QString& caption, int left) {
    button = new QPushButton(caption, m_client);
    place(button, name, left, 0, 1095, 255);
    button->setFont(cjk_font::font(cjk_font::Face::Song, 9, true));
  };
  pageButton(kj3qqkj, QStringLiteral("kj3qqkj"), QStringLiteral("QQ空间"), 2160);
  pageButton(kj2qqmc, QStringLiteral("kj2qqmc"), QStringLiteral("QQ牧场"), 1080);
  pageButton(kj1qqnc, QStringLiteral("kj1qqnc"), QStringLiteral("QQ农场"), 0);
  digitBox(Text01, QStringLiteral("Text01"), 4920);

  auto countdownLabel = [&](QLabel*& label, const QString& name, int left) {
    label = new QLabel(QStringLiteral("00"), m_client);
    place(label, name, left, 0, 465, 225)->hide();
    label->setFont(cjk_font::font(cjk_font::Face::Song, 10.5, true));
    setTextColour(label, QColor(0, 0, 255));
    label->setAlignment(Qt::AlignCenter);
  };
  countdownLabel(Label04, QStringLiteral("Label04"), 6840);
  countdownLabel(Label03, QStringLiteral("Label03"), 5880);
  countdownLabel(Label02, QStringLiteral("Label02"), 4920);

  const struct {
    int index;
    const char* caption;
    int left, width;
  } names[] = {{2, "秒：", 6480, 615}, {1, "分：", 5520, 615}, {0, "小时：", 4320, 855}};
  for (const auto& n : names) {
    auto* label = new QLabel(QString::fromUtf8(n.caption), m_client);
    place(label, QStringLiteral("Label1(%1)").arg(n.index), n.left, 0, n.width, 255);
    label->setFont(cjk_font::font(cjk_font::Face::Song, 10.5, true));
    Label1[n.index] = label;
  }
  // The entry row and the check boxes sit above the browser, and captions
  // lie beneath the boxes and buttons they overlap (a caption is drawn on
  // the form itself), so a click anywhere on a box reaches the box.
  const QList<QWidget*> row = m_client->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* w : row)
    if (w != WebBrowser1 && qobject_cast<QLabel*>(w)) w->raise();
  for (QWidget* w : row)
    if (w != WebBrowser1 && !qobject_cast<QLabel*>(w)) w->raise();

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
  m_alarm = new AlarmController({}, this);
  connect(m_alarm, &AlarmController::display, this, [this](const QString& h, const QString& m, const QString& sec) {
    Label02->setText(h);
    Label03->setText(m);
    Label04->setText(sec);
  });
  connect(m_alarm, &AlarmController::due, this, &Form1::alarmDue);
  m_alarmSound = new SoundPlayer(this);
  connect(m_alarmSound, &SoundPlayer::failed, this, [this](const QString& reason) {
    msgbox::show(QStringLiteral("无法播放提醒声音：%1").arg(reason), this);
  });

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
}

void Form1::buildMenus() {
  const MainMenus<Form1>::Built built = MainMenus<Form1>::build(menuBar(), this);
  m_items = built.items;
  m_popups = built.popups;
  for (QAction* action : std::as_const(m_items))
    if (!action->shortcut().isEmpty()) m_shortcuts.insert(action->shortcut()[0].toCombined(), action);
}

// ---------------------------------------------------------------- load

void Form1::Form_Load() {
  SettingsRecord& record = SettingsRecord::global();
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
  connect(m_trayIcon, &TrayIcon::rightButtonReleased, this, [this] {
    Form1* target = m_session.defaultWindow() ? m_session.defaultWindow() : this;
    target->Mnu_Menu->popup(QCursor::pos());
  });
  m_trayIcon->exportMenu([this] { return (m_session.defaultWindow() ? m_session.defaultWindow() : this)->Mnu_Menu; });
  m_trayIcon->setMutedShown(WebBrowser::allAudioMuted());
  m_trayIcon->add();

  QStringList problems;
  StartupFiles::ensureFolder(paths::root(), problems);
  StartupFiles::ensureFolder(paths::alarmFolder(), problems);
  if (!StartupFiles::plainFileExists(paths::alarmSoundFile())) {
    QFile resource(QStringLiteral(":/CUSTOM/101"));
    if (resource.open(QIODevice::ReadOnly))
      StartupFiles::ensureFile(paths::alarmSoundFile(), resource.readAll(), problems);
    else
      problems << QStringLiteral(":/CUSTOM/101：") + resource.errorString();
  }
  m_session.reportProblems(problems);

  SettingsStore::loadMainWindowKeys(record);
  m_autoToolsField = conversions::cutToWidth(SettingsStore::read(QStringLiteral("tk_main"), QStringLiteral("自动工具"), 8),
                                            SettingsRecord::kNarrow);
  if (SettingsStore::toolSwitch(record.alarmTool) == 0) setAlarmControlsVisible(false);
  if (SettingsStore::toolSwitch(m_autoToolsField) == 0) {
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
  auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
  for (QLineEdit* box : {Text01, Text02, Text03}) box->setValidator(digits);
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
  if (event->type() == QEvent::WindowStateChange) Form_Resize();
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
  return QMainWindow::eventFilter(watched, event);
}

bool Form1::applicationEvent(QObject* watched, QEvent* event) {
  if (m_trayIcon) m_trayIcon->applicationEvent(watched, event);
  // Browser commands (mute, zoom, screenshot) work wherever the focus is in
  // this window, the page included: taken where the window gets its input.
  const bool atThisWindow = windowHandle() && watched == static_cast<QObject*>(windowHandle());
  if (atThisWindow && event->type() == QEvent::KeyPress && browserCommand(*static_cast<QKeyEvent*>(event)))
    return true;
  if (atThisWindow && event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (wheel->modifiers() == Qt::ControlModifier && wheel->angleDelta().y() != 0 &&
        WebBrowser1->rect().contains(WebBrowser1->mapFromGlobal(wheel->globalPosition().toPoint()))) {
      zoomPage(wheel->angleDelta().y() > 0 ? zoom_steps::in(WebBrowser1->page()->zoomFactor())
                                           : zoom_steps::out(WebBrowser1->page()->zoomFactor()));
      return true;
    }
  }
  // The browser takes keys such as Del for itself; the window's shortcut
  // keys must still reach the menu items while this window is active.
  if (event->type() == QEvent::ShortcutOverride && isActiveWindow()) {
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    if (widget && widget->window() == this && key->modifiers() == Qt::NoModifier && m_shortcuts.contains(key->key())) {
      event->ignore();
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------- browser commands

bool Form1::browserCommand(const QKeyEvent& key) {
  const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
  const bool ctrl = mods == Qt::ControlModifier;
  const bool ctrlShift = mods == (Qt::ControlModifier | Qt::ShiftModifier);
  const double zoom = WebBrowser1->page()->zoomFactor();
  if (ctrl && key.key() == Qt::Key_M) {
    toggleMute();
  } else if ((ctrl || ctrlShift) && (key.key() == Qt::Key_Equal || key.key() == Qt::Key_Plus)) {
    zoomPage(zoom_steps::in(zoom));
  } else if (ctrl && key.key() == Qt::Key_Minus) {
    zoomPage(zoom_steps::out(zoom));
  } else if (ctrl && key.key() == Qt::Key_0) {
    zoomPage(1.0);
  } else if (ctrlShift && key.key() == Qt::Key_S) {
    saveScreenshot();
  } else {
    return false;
  }
  return true;
}

void Form1::toggleMute() {
  const bool muted = !WebBrowser::allAudioMuted();
  ShellPreferences::setMuted(muted);
  WebBrowser::setAllAudioMuted(muted);
  for (Form1* w : m_session.mainWindows())
    if (w->m_trayIcon) w->m_trayIcon->setMutedShown(muted);
}

void Form1::zoomPage(double factor) {
  const QString host = WebBrowser1->currentUrl().host();
  ShellPreferences::setZoom(host, factor);
  // Every window showing that host follows.
  for (Form1* w : m_session.mainWindows())
    if (w->WebBrowser1->currentUrl().host() == host) w->WebBrowser1->page()->setZoomFactor(factor);
}

void Form1::applyHostZoom() {
  const double factor = ShellPreferences::zoom(WebBrowser1->currentUrl().host());
  if (!qFuzzyCompare(WebBrowser1->page()->zoomFactor(), factor)) WebBrowser1->page()->setZoomFactor(factor);
}

void Form1::saveScreenshot() {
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
  Form1* window = m_session.openMainWindow();
  window->WebBrowser1->setRegisterAsBrowser(true);
  *target = window->WebBrowser1;
  window->show();
}

void Form1::WebBrowser1_DocumentComplete(const QString& url) {
  Text3->setText(url);
  const auto number = PersonalPage::qqNumber(Text3->text());
  if (!number) return;
  Text2->setText(*number);
  setWindowTitle(PersonalPage::caption(*number));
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
  if (m_trayIcon) m_trayIcon->remove();
  Check1->setChecked(false);
  Check2->setChecked(false);
}

void Form1::end_Click() {
  close();
  m_session.unloadStartupForm();
}

void Form1::aEND_Click() {
  if (m_trayIcon) m_trayIcon->remove();
  close();
  m_session.unloadStartupForm();
}

void Form1::zdh_Click() {
  if (Form1* w = m_session.defaultWindow()) w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

void Form1::zxh_Click() {
  if (Form1* w = m_session.defaultWindow()) w->setWindowState(w->windowState() | Qt::WindowMinimized);
}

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

void Form1::setAlarmControlsVisible(bool visible) {
  for (QWidget* w : {static_cast<QWidget*>(Label1[0]), static_cast<QWidget*>(Label1[1]), static_cast<QWidget*>(Label1[2]),
                     static_cast<QWidget*>(Text01), static_cast<QWidget*>(Text02), static_cast<QWidget*>(Text03),
                     static_cast<QWidget*>(Command01)})
    w->setVisible(visible);
}

void Form1::setAutoToolsShown(bool shown) {
  Check1->setVisible(shown);
  Check2->setVisible(shown);
  Check1->setChecked(false);
  Check2->setChecked(false);
  zdgjkg->setText(shown ? QStringLiteral("关闭自动工具") : QStringLiteral("打开自动工具"));
}

// ---------------------------------------------------------------- play aids

void Form1::loadAidIntervals(const SettingsRecord& record) {
  // A period that is not a number or beyond the timer's range leaves the aid silent.
  m_yellowHandAid->setInterval(conversions::toTimerInterval(conversions::trimBlanks(record.yellowHandPeriod)).value_or(0));
  m_enterAid->setInterval(conversions::toTimerInterval(conversions::trimBlanks(record.enterPeriod)).value_or(0));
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

void Form1::Command01_Click() {
  if (Command01->text() == QStringLiteral("开始定时")) {
    const AlarmCountdown::StartResult result = m_alarm->start(Text01->text(), Text02->text(), Text03->text());
    if (!result.ok) {
      msgbox::show(result.message, this);
      return;
    }
    Text01->setText(result.hoursText);
    Text02->setText(result.minutesText);
    Text03->setText(result.secondsText);
    for (QLabel* l : {Label02, Label03, Label04}) l->show();
    for (QLineEdit* t : {Text01, Text02, Text03}) t->hide();
    Command01->setText(QStringLiteral("取消定时"));
    return;
  }
  m_alarm->cancel();
  showAlarmInputs();
}

void Form1::showAlarmInputs() {
  for (QLabel* l : {Label02, Label03, Label04}) l->hide();
  for (QLineEdit* t : {Text01, Text02, Text03}) {
    t->show();
    t->clear();
  }
  Command01->setText(QStringLiteral("开始定时"));
}

void Form1::alarmDue() {
  m_alarmSound->play(WinPath::toLocal(paths::alarmSoundFile()));
  // Also where the window is hidden or minimized: the desktop says it.
  desktop_notifier::notify(QStringLiteral("Morvane"), QStringLiteral("Tovik提醒您：定时提醒到时！"),
                           m_trayIcon ? m_trayIcon->icon() : nullptr);
  msgbox::show(QStringLiteral("Tovik提醒您：定时提醒到时！"), this);
  showAlarmInputs();
}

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
  WebBrowser1->runScript(AccountFill::script(record.account[i], record.password[i]), [](const QVariant&) {});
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
