#pragma once

#include <QEvent>
#include <QHash>
#include <QMainWindow>
#include <QStringList>
#include <array>
#include <vector>

#include "widgets/ProportionalLayout.h"

class QAction;
class QKeyEvent;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class BrowserProfile;
class WebBrowser;
class TrayIcon;
class AutoKeyAid;
class AlarmPanel;
template <class Window>
class MainMenus;
class Session;
class SoundPlayer;
namespace browser_commands {
enum class Command;
}
namespace window_keys {
enum class Stage;
}
namespace qq_launcher {
enum class QqCommand;
}

// The main window: a browser shell with the row of play-aid and alarm
// controls above the browser, the menu bar, the two pop-up menus and a tray
// icon. The session makes every instance and knows which is the default one.
class Form1 : public QMainWindow {
  Q_OBJECT
 public:
  // Designed client size in twips (15 twips = 1 pixel).
  static constexpr int kDesignWidth = 14535;
  static constexpr int kDesignHeight = 10005;
  static QString designedCaption() { return QStringLiteral("Tovik专用Morvane V6.0 公测版"); }

  // `account`: 0 for a window of the shared browser store, 1 to 3 for a
  // stored account's own window (its own store, named in its title).
  // `profile` is the store its pages use: the shared one, or its account's.
  Form1(Session& session, BrowserProfile& profile, int account = 0);
  int account() const { return m_account; }
  ~Form1() override;

  void Form_Load();
  void Form_QueryUnload();
  void Form_Unload();
  void Form_Resize();
  void Form_MouseDown(Qt::MouseButtons button, const QPoint& pos);

  // Layout.
  void resizeinit();
  void resizeform();
  int basewidth() const { return m_basewidth; }
  int baseheight() const { return m_baseheight; }
  // The Tag text resizeinit gave the control: its designed geometry in twips.
  QString layoutTag(const QWidget* control) const;

  // Live switches of the settings dialog.
  void setAlarmControlsVisible(bool visible);
  void setAutoToolsShown(bool shown);
  // What the session tells every window: the pages' sound was switched, a
  // host's zoom was chosen (the window follows when it shows that host).
  void showPagesMuted(bool muted);
  void followHostZoom(const QString& host, double factor);

  // Controls and items by their names, for inspection by the tests.
  QWidget* control(const QString& name) const;
  QAction* item(const QString& name) const;
  QMenu* popup(const QString& name) const;  // "yj" or "Mnu_Menu"
  WebBrowser* browser() const { return WebBrowser1; }
  AutoKeyAid* yellowHandAid() const { return m_yellowHandAid; }
  AutoKeyAid* enterAid() const { return m_enterAid; }
  TrayIcon* tray() const { return m_trayIcon; }
  const SoundPlayer* alarmSound() const;
  QWidget* clientArea() const { return m_client; }
  bool pageAreaFullScreen() const { return m_pageAreaFullScreen; }

  // Every event of the application passes here, through the session's one
  // filter: this window's browser commands and shortcut keys, and its tray
  // icon's clicks. True when the event was consumed.
  bool applicationEvent(QObject* watched, QEvent* event);
  // The only kinds of event applicationEvent() looks at: the program's
  // filter passes every other event (the page's frames, paints, timers) at once.
  static bool wantsApplicationEvent(QEvent::Type type) {
    return type == QEvent::KeyPress || type == QEvent::Wheel || type == QEvent::ShortcutOverride ||
           type == QEvent::MouseButtonRelease;
  }
  QString text1() const;
  QString text2() const;
  QString text3() const;

  // Browser events.
  void WebBrowser1_StatusTextChange(const QString& text);
  void WebBrowser1_DownloadBegin();
  void WebBrowser1_NewWindow2(WebBrowser** target, bool* cancel);
  void WebBrowser1_DocumentComplete(const QString& url);
  void WebBrowser1_WindowClosing(bool isChildWindow, bool* cancel);
  // The page died or stopped answering, or is back.
  void pageTroubleChanged(bool troubled);

  // Page commands.
  void kj1qqnc_Click();
  void kj2qqmc_Click();
  void kj3qqkj_Click();
  void bht_Click();
  void bqj_Click();
  void bsx_Click();
  void bqqkj_Click();
  void bqqnc_Click();
  void bqqmc_Click();
  void ncdl_Click();
  void kjdl_Click();
  void qqmuchang_Click();
  void qqhuateng_Click();
  void qqrzc_Click();
  void shuaxin_Click();
  void zhenduan_Click();
  void aDRAVO_Click();

  // Accounts, settings, tools, QQ client.
  void dl01_Click();
  void dl02_Click();
  void dl03_Click();
  void dlzh_Click();
  void dly_Click();
  void qidong_Click();
  void gongju_Click();
  void dlzhsz_Click();
  void VIPshezhi_Click();
  void ashezhi_Click();
  void djs_Click();
  void adjs_Click();
  void nmcsj_Click();
  void ancsj_Click();
  void qq_Click();
  void ayxqq_Click();
  void gy_Click();
  void aguany_Click();
  void kjjsm_Click();

  // The page's sound, zoom, full screen and picture (menu 网页 of 窗口; the same as their keys).
  void jingyin_Click();
  void fangda_Click();
  void suoxiao_Click();
  void shiji_Click();
  void quanping_Click();
  void jietu_Click();
  // What the window shows of its page beside the menus: zoom when not 100 %, mute.
  QString pageSigns() const;

  // Window commands.
  void zdh_Click();
  // The stored accounts' own windows (menu 窗口 and the tray menu).
  void zhck1_Click();
  void zhck2_Click();
  void zhck3_Click();
  void zxh_Click();
  void end_Click();
  void aEND_Click();

  // Play aids and alarm.
  void Check1_Click();
  void Check2_Click();
  void Timer1_Timer();
  void Timer2_Timer();
  void zdgjkg_Click();
  void Command01_Click();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class MainMenus<Form1>;  // stores the items and menus it makes in the members below
  // A control of the proportional layout and its designed geometry in twips.
  struct LaidOutControl {
    QWidget* widget;
    ProportionalLayout::Geometry designed;
    QString tag;  // made by resizeinit
  };
  // The window's one way for a key: what the key table says of `key` at
  // `stage`, done; true when the key is taken (a menu item's key: handed to its shortcut).
  bool dispatchKey(window_keys::Stage stage, QKeyEvent* key);
  // The page area alone fills the screen (a page's request, or F11), or the
  // window comes back as it was.
  void showPageAreaFullScreen(bool on);
  // Carries out a mute, zoom, screenshot, reload, back or forward command; false for none.
  bool runBrowserCommand(browser_commands::Command command);
  void saveScreenshot();
  void grabScreenshot();
  // The zoom the player chose for the host of the page now shown.
  void applyHostZoom();
  void buildControls();
  void buildMenus();
  void fillAccount(int slot);
  void openAccountSettings(int slotToTick);
  void startQqClient(qq_launcher::QqCommand command);
  void loadAidIntervals(const struct SettingsRecord& record);
  // The aids' check boxes say why an aid does not type: its period, or a page in trouble.
  void updateAidTips();
  void updatePageSigns();

  Session& m_session;
  BrowserProfile& m_profile;
  int m_account = 0;
  // The title with the account's name after it, for an account's window.
  void setTitle(const QString& title);
  int m_basewidth = 0;
  int m_baseheight = 0;
  QWidget* m_client = nullptr;
  std::vector<LaidOutControl> m_laidOut;
  WebBrowser* WebBrowser1 = nullptr;
  QLineEdit* Text1 = nullptr;
  QLineEdit* Text2 = nullptr;
  QLineEdit* Text3 = nullptr;
  QLineEdit* Text01 = nullptr;
  QLineEdit* Text02 = nullptr;
  QLineEdit* Text03 = nullptr;
  QLabel* Label02 = nullptr;
  QLabel* Label03 = nullptr;
  QLabel* Label04 = nullptr;
  std::array<QLabel*, 3> Label1{};
  QPushButton* Command01 = nullptr;
  QPushButton* kj1qqnc = nullptr;
  QPushButton* kj2qqmc = nullptr;
  QPushButton* kj3qqkj = nullptr;
  QCheckBox* Check1 = nullptr;
  QCheckBox* Check2 = nullptr;
  // Menu items the window changes after load, and the two pop-up menus.
  QAction* dl01 = nullptr;
  QAction* dl02 = nullptr;
  QAction* dl03 = nullptr;
  QAction* zdgjkg = nullptr;
  QAction* jingyin = nullptr;
  QLabel* m_pageSigns = nullptr;
  QMenu* yj = nullptr;
  QMenu* Mnu_Menu = nullptr;
  QHash<QString, QAction*> m_items;  // every item by name, for control() and the tests
  QHash<QString, QMenu*> m_popups;
  AutoKeyAid* m_yellowHandAid = nullptr;
  AutoKeyAid* m_enterAid = nullptr;
  AlarmPanel* m_alarmPanel = nullptr;
  bool m_keysUnavailableShown = false;
  bool m_pageAreaFullScreen = false;
  bool m_aidsPaused = false;
  std::array<QString, 2> m_aidPeriodProblems;  // yellow hand, Enter
  Qt::WindowStates m_stateBeforeFullScreen;
  TrayIcon* m_trayIcon = nullptr;
  // The icon joins the tray once the window has shown its first frame (or
  // after kTrayAtLatestMs, for a window that is never shown), never after
  // the window was unloaded: the start's first frame does not wait for it.
  bool m_trayWaiting = false;
  static constexpr int kTrayAtLatestMs = 3000;
  void addTrayIconNow();
};
