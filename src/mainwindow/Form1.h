#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <array>

class QAction;
class QKeyEvent;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class WebBrowser;
class TrayIcon;
class AutoKeyAid;
class AlarmController;
namespace qq_launcher {
enum class QqCommand;
}

// The main window: a browser shell with the row of play-aid and alarm
// controls above the browser, the menu bar, the two pop-up menus and a tray
// icon. The first instance is the default main window.
class Form1 : public QMainWindow {
  Q_OBJECT
 public:
  // Designed client size in twips (15 twips = 1 pixel).
  static constexpr int kDesignWidth = 14535;
  static constexpr int kDesignHeight = 10005;
  static QString designedCaption() { return QStringLiteral("Tovik专用Morvane V6.0 公测版"); }

  // Shows the default main window, creating and loading it when needed.
  static Form1* showDefault();
  static Form1* defaultWindow();
  // Every main window now loaded, default first.
  static QList<Form1*> windows();

  ~Form1() override;

  void Form_Load();
  void Form_QueryUnload();
  void Form_Unload();
  void Form_Resize();
  void Form_MouseDown(Qt::MouseButtons button, const QPoint& pos);

  // Layout.
  void resizeinit();
  void resizeform();
  int basewidth() const { return basewidth_; }
  int baseheight() const { return baseheight_; }

  // Live switches of the settings dialog.
  void setAlarmControlsVisible(bool visible);
  void setAutoToolsShown(bool shown);

  // Controls and items by their names, for the other windows and the tests.
  QWidget* control(const QString& name) const;
  QAction* item(const QString& name) const;
  QMenu* popup(const QString& name) const;  // "yj" or "Mnu_Menu"
  WebBrowser* browser() const { return WebBrowser1; }
  AutoKeyAid* yellowHandAid() const { return Timer1; }
  AutoKeyAid* enterAid() const { return Timer2; }
  TrayIcon* tray() const { return trayicon_; }
  const class SoundPlayer* alarmSound() const { return sound_; }
  QWidget* clientArea() const { return client_; }
  QString text1() const;
  QString text2() const;
  QString text3() const;

  // Browser events.
  void WebBrowser1_StatusTextChange(const QString& text);
  void WebBrowser1_DownloadBegin();
  void WebBrowser1_NewWindow2(WebBrowser** target, bool* cancel);
  void WebBrowser1_DocumentComplete(const QString& url);
  void WebBrowser1_WindowClosing(bool isChildWindow, bool* cancel);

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

  // Window commands.
  void zdh_Click();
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
  Form1();
  // Mute, zoom and screenshot keys; true when `key` was one of them.
  bool browserCommand(const QKeyEvent& key);
  void toggleMute();
  void zoomPage(double factor);
  void applyHostZoom();
  void saveScreenshot();
  void buildControls();
  void buildMenus();
  void fillAccount(int slot);
  void openAccountSettings(int slotToTick);
  void startQqClient(qq_launcher::QqCommand command);
  void loadAidIntervals(const struct SettingsRecord& record);
  void alarmDue();
  void showAlarmInputs();

  int basewidth_ = 0;
  int baseheight_ = 0;
  QString autoToolsField_;
  QWidget* client_ = nullptr;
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
  AutoKeyAid* Timer1 = nullptr;
  AutoKeyAid* Timer2 = nullptr;
  AlarmController* dstxtime = nullptr;
  class SoundPlayer* sound_ = nullptr;
  bool keysUnavailableShown_ = false;
  QHash<QString, QWidget*> controls_;
  QHash<QString, QAction*> items_;
  QHash<QString, QMenu*> popups_;
  QHash<int, QAction*> shortcuts_;
  TrayIcon* trayicon_ = nullptr;

  static QPointer<Form1> default_;
  static QList<QPointer<Form1>> all_;
};
