/*
 * Builds and runs the settings dialog: a menu bar whose four items switch four group boxes laid
 * out in twips, the controls on them, and the load and save paths. Form_Load reloads the settings
 * store into the global SettingsRecord and copies it into the controls. Command1 checks the two
 * period boxes, turns the controls into a SettingsSavePlan, writes it through a
 * SettingsStoreTransaction, then restarts the session or closes. Key presses in the period boxes
 * go through eventFilter into the KeyPress handlers, which apply PeriodKeyFilter. Check boxes run
 * their click handlers from toggled, so ticks set by code act like clicks.
 */
#include "settings_dialog/INIsz.h"

#include <QApplication>
#include <QProxyStyle>

#include "platform/desktop/CjkFont.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

#include "core/MorvanePaths.h"
#include "core/Session.h"
#include "core/SettingsRecord.h"
#include "core/SettingsConversions.h"
#include "core/SettingsStore.h"
#include "core/SettingsStoreTransaction.h"
#include "platform/desktop/MessageBox.h"
#include "settings_dialog/PeriodKeyFilter.h"
#include "settings_dialog/SettingsSavePlan.h"

using tool_window::twips;
using tool_window::twipsRect;


namespace {

// Password boxes show "*" for each character, whatever the desktop style's bullet.
class AsteriskPasswordStyle : public QProxyStyle {
 public:
  // Asked for the password character, the style answers '*'; every other hint goes to the wrapped
  // style.
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

QStyle* asteriskStyle() {
  // Built on the first call only and shared by all three password boxes; qApp owns and deletes it.
  static AsteriskPasswordStyle* style = [] {
    auto* s = new AsteriskPasswordStyle();
    s->setParent(qApp);  // one for every box, gone with the application
    return s;
  }();
  return style;
}


// Twips between the groups of two login slots.
constexpr int kSlotStep = 1080;

// The captions with blank gaps ("     秒", the slot check boxes) were laid out
// for 宋体, whose Latin half is exactly half as wide as a Chinese character;
// without it a monospaced CJK face keeps the text boxes over the gaps.
using cjk_font::setTextColour;

}  // namespace

// With no parent this is a top-level window; WA_DeleteOnClose deletes the object on close, so no
// pointer to it may outlive the dialog.
INIsz::INIsz(Session& session) : QWidget(nullptr), m_session(session) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("功能设置V1.3公测版"));
  setObjectName(QStringLiteral("INIsz"));
  setFont(cjk_font::font(cjk_font::Face::SongFixedPitch, 9));

  m_menu = new QMenuBar(this);
  // Each entry gives the action's object name (used by item()), its caption and its page handler.
  const struct {
    const char* name;
    const char* caption;
    void (INIsz::*handler)();
  } pages[] = {{"sz01", "启动设置", &INIsz::sz01_Click},
               {"sz02", "工具设置", &INIsz::sz02_Click},
               {"sz03", "登录帐号", &INIsz::sz03_Click},
               {"sz10", "VIP设置", &INIsz::sz10_Click}};
  for (const auto& p : pages) {
    QAction* a = m_menu->addAction(QString::fromUtf8(p.caption));
    a->setObjectName(QString::fromLatin1(p.name));
    // The handler pointer is copied into the lambda because p only lives for the loop.
    connect(a, &QAction::triggered, this, [this, h = p.handler] { (this->*h)(); });
  }

  m_client = new QWidget(this);
  m_client->setObjectName(QStringLiteral("client"));
  m_client->setFixedSize(twips(kDesignWidth), twips(kDesignHeight));
  tool_window::stackMenuAndClient(this, m_menu, m_client);

  buildControls();
}

void INIsz::buildControls() {
  // Each helper sets the control's object name, which control() looks up, and its geometry.
  auto add = [this](QWidget* w, const QString& name, const QRect& geometry) {
    w->setObjectName(name);
    w->setGeometry(geometry);
    return w;
  };
  auto check = [&](QWidget* parent, const QString& name, const QString& caption, const QRect& geometry) {
    auto* box = new QCheckBox(caption, parent);
    add(box, name, geometry);
    return box;
  };
  auto box = [&](QWidget* parent, const QString& name, const QString& text, const QRect& geometry) {
    auto* edit = new QLineEdit(text, parent);
    add(edit, name, geometry);
    return edit;
  };
  auto text = [&](QWidget* parent, const QString& name, const QString& caption, const QRect& geometry) {
    auto* label = new QLabel(caption, parent);
    add(label, name, geometry);
    return label;
  };

  const QString frameCaptions[] = {QStringLiteral("启动设置"), QStringLiteral("工具设置"), QStringLiteral("登录帐号设置"),
                                   QStringLiteral("VIP设置")};
  const int frameWidths[] = {3855, 3975, 3975, 3975};
  const int frameHeights[] = {3135, 3135, 3615, 3135};
  for (int i = 0; i < 4; ++i) {
    m_frames[i] = new QGroupBox(frameCaptions[i], m_client);
    // All frames share one origin, so showPage swaps them by visibility alone; only Frame1 shows
    // at first.
    add(m_frames[i], QStringLiteral("Frame%1").arg(i + 1), twipsRect(0, 120, frameWidths[i], frameHeights[i]));
    m_frames[i]->setVisible(i == 0);
  }

  // Start-up page.
  QGroupBox* f1 = m_frames[0];
  bx = check(f1, QStringLiteral("bx"), QStringLiteral("启动软件时运行【主程序】"), twipsRect(360, 480, 3375, 495));
  // bx starts ticked and bx_Click re-ticks it, so it cannot be cleared.
  bx->setChecked(true);
  Check1 = check(f1, QStringLiteral("Check1"), QStringLiteral("启动软件时运行【批量倒计时工具】"), twipsRect(360, 1080, 3375, 495));
  Check2 = check(f1, QStringLiteral("Check2"), QStringLiteral("启动软件时运行【农牧场数据包】"), twipsRect(360, 1680, 3375, 495));
  Check3 = check(f1, QStringLiteral("Check3"), QStringLiteral("启动软件时显示版权信息"), twipsRect(360, 2280, 3375, 495));

  // Tool page; each period box is drawn over the blank gap of its label.
  QGroupBox* f2 = m_frames[1];
  Check10 = check(f2, QStringLiteral("Check10"), QStringLiteral("是否启用定时闹铃提醒工具"), twipsRect(360, 480, 2775, 495));
  Check6 = check(f2, QStringLiteral("Check6"), QStringLiteral("运行程序时显示自动工具"), twipsRect(360, 1080, 3015, 495));
  text(f2, QStringLiteral("Label3"), QStringLiteral("自动黄手运行周期：     秒"), twipsRect(240, 1920, 2415, 255));
  Text4 = box(f2, QStringLiteral("Text4"), QString(), twipsRect(1800, 1800, 495, 270));
  QLabel* label1 = text(f2, QStringLiteral("Label1"), QStringLiteral("建议：0.5秒"), twipsRect(2520, 1920, 1215, 255));
  label1->setFont(cjk_font::font(cjk_font::Face::SongFixedPitch, 9, true));
  setTextColour(label1, QColor(0, 0, 255));
  text(f2, QStringLiteral("Label4"), QStringLiteral("自动回车运行周期：     秒"), twipsRect(240, 2520, 2415, 255));
  Text5 = box(f2, QStringLiteral("Text5"), QString(), twipsRect(1800, 2400, 495, 270));
  QLabel* label2 = text(f2, QStringLiteral("Label2"), QStringLiteral("建议：0.1秒"), twipsRect(2520, 2520, 1215, 255));
  label2->setFont(cjk_font::font(cjk_font::Face::SongFixedPitch, 9, true));
  setTextColour(label2, QColor(255, 0, 0));
  for (QLineEdit* period : {Text4, Text5}) {
    // Raised above the label whose blank gap it covers; the event filter sends its key presses
    // through eventFilter.
    period->raise();
    period->installEventFilter(this);
    // An input method would hand over characters past the key filter.
    period->setAttribute(Qt::WA_InputMethodEnabled, false);
  }

  // Login page: three slot groups, one under the other.
  QGroupBox* f3 = m_frames[2];
  for (int i = 0; i < 3; ++i) {
    // Each slot sits kSlotStep twips below the one before: slot 3 (i = 2) puts its check box at
    // 360 + 2160 = 2520.
    const int dy = i * kSlotStep;
    // Names follow the form's numbering: i = 1 gives Check8, Text10, Text7, Text2, Label5(2) and
    // Label5(3).
    m_slotCheck[i] = check(f3, QStringLiteral("Check%1").arg(7 + i), QStringLiteral("修改            帐号及密码："),
                          twipsRect(240, 360 + dy, 3495, 255));
    // The display name sits over the blank gap of the check box's caption.
    m_displayName[i] = box(f3, QStringLiteral("Text%1").arg(9 + i), QStringLiteral("自定义0%1").arg(i + 1),
                          twipsRect(960, 360 + dy, 975, 270));
    m_account[i] = box(f3, QStringLiteral("Text%1").arg(6 + i), QString(), twipsRect(840, 600 + dy, 2895, 270));
    Label5[2 * i] = text(f3, QStringLiteral("Label5(%1)").arg(2 * i), QStringLiteral("帐号："), twipsRect(360, 720 + dy, 615, 255));
    m_password[i] = box(f3, QStringLiteral("Text%1").arg(1 + i), QString(), twipsRect(840, 960 + dy, 2895, 270));
    m_password[i]->setEchoMode(QLineEdit::Password);
    m_password[i]->setStyle(asteriskStyle());
    Label5[2 * i + 1] =
        text(f3, QStringLiteral("Label5(%1)").arg(2 * i + 1), QStringLiteral("密码："), twipsRect(360, 1080 + dy, 615, 255));
    // Only the display name shows until the slot is ticked; setSlotOpen then shows the account,
    // the password and their labels.
    for (QWidget* w : {static_cast<QWidget*>(m_account[i]), static_cast<QWidget*>(m_password[i]),
                       static_cast<QWidget*>(Label5[2 * i]), static_cast<QWidget*>(Label5[2 * i + 1])})
      w->hide();
  }

  // VIP page.
  text(m_frames[3], QStringLiteral("Label6"), QStringLiteral("暂无相关设置..."), twipsRect(240, 600, 1695, 375));

  // Under the pages.
  Check5 = check(m_client, QStringLiteral("Check5"), QStringLiteral("保存后重新运行本软件"), twipsRect(600, 3840, 2415, 375));
  Check5->setFont(cjk_font::font(cjk_font::Face::SongFixedPitch, 9, true, true));
  setTextColour(Check5, QColor(255, 0, 0));
  // Ticked by default, so a save restarts the session unless the player clears it.
  Check5->setChecked(true);
  Command1 = new QPushButton(QStringLiteral("保存(&Y)"), m_client);
  add(Command1, QStringLiteral("Command1"), twipsRect(600, 4320, 1095, 375));
  Command2 = new QPushButton(QStringLiteral("取消(&N)"), m_client);
  add(Command2, QStringLiteral("Command2"), twipsRect(2280, 4320, 1095, 375));

  // A tick set from code runs the click handler too, whenever it changes.
  connect(bx, &QCheckBox::toggled, this, [this] { bx_Click(); });
  // These use toggled rather than clicked, so tickSlot and the unticking in save also show or hide
  // the slot's boxes.
  connect(m_slotCheck[0], &QCheckBox::toggled, this, [this] { Check7_Click(); });
  connect(m_slotCheck[1], &QCheckBox::toggled, this, [this] { Check8_Click(); });
  connect(m_slotCheck[2], &QCheckBox::toggled, this, [this] { Check9_Click(); });
  connect(Check10, &QCheckBox::toggled, this, [this] { Check10_Click(); });
  connect(Check6, &QCheckBox::toggled, this, [this] { Check6_Click(); });
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

// findChild searches all descendants by object name and gives null when none matches.
QWidget* INIsz::control(const QString& name) const { return findChild<QWidget*>(name); }
QAction* INIsz::item(const QString& name) const { return findChild<QAction*>(name); }


void INIsz::Form_Load() {
  tool_window::makeTopmost(this);
  // The dialog writes every switch back: it shows the file as it is now
  // (another copy of the program, or the player's editor, may have changed
  // it since the start), read whole into the record; each value trimmed.
  SettingsRecord& record = SettingsRecord::global();
  // load fills the shared global record, so other readers of SettingsRecord see the reloaded
  // values too.
  SettingsStore::load(record);
  using conversions::trimBlanks;
  for (int i = 0; i < 3; ++i) m_password[i]->setText(trimBlanks(record.password[i]));
  Text4->setText(trimBlanks(record.yellowHandPeriod));
  Text5->setText(trimBlanks(record.enterPeriod));
  for (int i = 0; i < 3; ++i) m_account[i]->setText(trimBlanks(record.account[i]));
  for (int i = 0; i < 3; ++i) m_displayName[i]->setText(trimBlanks(record.displayName[i]));

  // The start-up flags tick only when exactly 1, the live switches for any nonzero value: 2 ticks
  // Check10 but not Check1. Changing a tick here emits toggled, so alarmToolSwitched and
  // autoToolsSwitched fire.
  Check1->setChecked(record.countdownToolFlag == 1);
  Check2->setChecked(record.farmDataFlag == 1);
  Check3->setChecked(record.aboutFlag == 1);
  Check10->setChecked(record.alarmToolFlag != 0);
  Check6->setChecked(record.autoToolsFlag != 0);
}

void INIsz::showPage(int frame) {
  // Numbers outside 1..4 are ignored, leaving the current page shown.
  if (frame < 1 || frame > 4) return;
  for (int i = 0; i < 4; ++i) m_frames[i]->setVisible(i == frame - 1);
}

void INIsz::sz01_Click() { showPage(1); }
void INIsz::sz02_Click() { showPage(2); }
void INIsz::sz03_Click() { showPage(3); }
void INIsz::sz10_Click() { showPage(4); }

void INIsz::tickSlot(int slot) {
  // Ticking emits toggled, which reaches Check7_Click, Check8_Click or Check9_Click and opens the
  // boxes; a box already ticked emits nothing.
  if (slot >= 1 && slot <= 3) m_slotCheck[slot - 1]->setChecked(true);
}

// Runs on every toggle, so an untick is undone at once, and the toggle from the re-tick changes
// nothing further.
void INIsz::bx_Click() { bx->setChecked(true); }

void INIsz::setSlotOpen(int slot, bool open) {
  // slot must be 1..3; its callers pass only those.
  const int i = slot - 1;
  m_account[i]->setVisible(open);
  m_password[i]->setVisible(open);
  Label5[2 * i]->setVisible(open);
  Label5[2 * i + 1]->setVisible(open);
}

void INIsz::Check7_Click() { setSlotOpen(1, m_slotCheck[0]->isChecked()); }
void INIsz::Check8_Click() { setSlotOpen(2, m_slotCheck[1]->isChecked()); }
void INIsz::Check9_Click() { setSlotOpen(3, m_slotCheck[2]->isChecked()); }

// Sent on each toggle, whether it comes from the player or from Form_Load.
void INIsz::Check10_Click() { emit alarmToolSwitched(Check10->isChecked()); }
void INIsz::Check6_Click() { emit autoToolsSwitched(Check6->isChecked()); }

void INIsz::Text4_KeyPress(int& KeyAscii) {
  // A character that PeriodKeyFilter::accepts refuses is replaced by 0, which eventFilter reads as
  // swallowed.
  if (!PeriodKeyFilter::accepts(static_cast<char16_t>(KeyAscii))) KeyAscii = 0;
}

void INIsz::Text5_KeyPress(int& KeyAscii) {
  if (!PeriodKeyFilter::accepts(static_cast<char16_t>(KeyAscii))) KeyAscii = 0;
}

bool INIsz::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == Text4 || watched == Text5)) {
    auto* key = static_cast<QKeyEvent*>(event);
    // typedText turns the key event into the characters it would type, and each is offered to the
    // box's KeyPress handler in turn.
    const QString typed = PeriodKeyFilter::typedText(key->key(), key->modifiers(), key->text());
    for (QChar c : typed) {
      int KeyAscii = c.unicode();
      if (watched == Text4)
        Text4_KeyPress(KeyAscii);
      else
        Text5_KeyPress(KeyAscii);
      // The first refused character drops the whole key event, so none of its characters reach the
      // box.
      if (KeyAscii == 0) return true;
    }
  }
  // Other events, and key presses whose characters all pass, go on to the box.
  return QWidget::eventFilter(watched, event);
}

bool INIsz::save() {
  // A period the aids cannot use is refused before anything is written.
  const std::pair<QLineEdit*, QString> periods[] = {{Text4, conversions::yellowHandAidName()},
                                                    {Text5, conversions::enterAidName()}};
  for (const auto& [box, aid] : periods) {
    // An empty text means the period is usable. The first problem is shown, its box is focused and
    // selected, and save stops before any write.
    const QString problem = conversions::aidPeriodProblem(aid, box->text());
    if (problem.isEmpty()) continue;
    msgbox::show(problem + QStringLiteral("\n设置没有保存。"), this);
    box->setFocus();
    box->selectAll();
    return false;
  }
  SettingsSavePlan::Values v;
  v.yellowHandPeriod = Text4->text();
  v.enterPeriod = Text5->text();
  v.countdownTool = Check1->isChecked();
  v.farmData = Check2->isChecked();
  v.about = Check3->isChecked();
  v.alarmTool = Check10->isChecked();
  v.autoTools = Check6->isChecked();
  for (int i = 0; i < 3; ++i) {
    v.slotTicked[i] = m_slotCheck[i]->isChecked();
    v.password[i] = m_password[i]->text();
    v.displayName[i] = m_displayName[i]->text();
    v.account[i] = m_account[i]->text();
  }
  // The plan turns the control values into the switch writes, the slot writes and the set of slots
  // to clear.
  const SettingsSavePlan plan(v);

  SettingsStoreTransaction transaction;
  // The message names the settings file and the transaction's error; returning false keeps the
  // dialog open.
  auto report = [&] {
    msgbox::show(QStringLiteral("设置没有保存，设置文件保持原样。\n无法写入 %1：\n%2")
                     .arg(paths::settingsFile(), transaction.error()),
                 this);
    return false;
  };
  for (const SettingsSavePlan::Write& w : plan.switchWrites())
    if (!transaction.write(w.section, w.key, w.value)) return report();
  // Unticking a cleared slot runs its click handler, which hides its account, password and labels.
  for (int i = 0; i < 3; ++i) {
    if (!plan.slotCleared()[i]) continue;
    m_slotCheck[i]->setChecked(false);
    m_password[i]->hide();
  }
  for (const SettingsSavePlan::Write& w : plan.slotWrites())
    if (!transaction.write(w.section, w.key, w.value)) return report();
  // A failed commit is reported like a failed write.
  if (!transaction.commit()) return report();
  return true;
}

void INIsz::Command1_Click() {
  // A save that did not land keeps the dialog open with everything typed.
  if (!save()) return;
  // After a good save, Check5 chooses between a restart and a plain close.
  if (Check5->isChecked())
    restart();
  else
    close();
}

void INIsz::restart() {
  // close() after the restart request deletes the dialog through WA_DeleteOnClose.
  m_session.restart();
  close();
}

// Closing without a save drops every edit, since the dialog deletes itself.
void INIsz::Command2_Click() { close(); }
