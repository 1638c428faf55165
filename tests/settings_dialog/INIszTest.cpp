/*
 * Tests the settings dialog INIsz through the program session, working on a GBK settings file kept
 * in a temporary drive. Each test writes the file, opens the dialog with
 * gui_test::session().showSettings(), drives its controls by object name, then checks the file's
 * bytes, the controls, the message texts the capture collected and which session windows exist.
 * The helpers build expected files by replacing whole "key=value" lines of the default file, so
 * one expectation lists only the lines a save should change. Closing a dialog deletes it later, so
 * tests flush DeferredDelete events before asking the session whether it is gone.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QTest>
#include <sys/stat.h>

#include "core/MorvanePaths.h"
#include "app/ProgramSession.h"
#include "core/SettingsRecord.h"
#include "core/SettingsStore.h"
#include "mainwindow/Form1.h"
#include "platform/desktop/MessageBox.h"
#include "platform/text/Gbk.h"
#include "settings_dialog/INIsz.h"
#include "startup/Form0.h"
#include "support/GuiHelpers.h"
#include "support/TempDriveC.h"
#include "tools/guanyu.h"

namespace {

// The settings file is GBK while the source literals are UTF-8, so every expected or written line
// goes through this conversion before it is compared byte for byte.
QByteArray g(const char* utf8) { return gbk::encode(QString::fromUtf8(utf8)); }

// `base` with some of its "key=value" lines replaced, matched by key.
QByteArray withLines(QByteArray base, std::initializer_list<const char*> lines) {
  // Each key must already sit in `base` right after a CRLF; the key is matched with its '=' so one
  // key cannot match the start of a longer one.
  for (const char* line : lines) {
    const QByteArray replacement = g(line);
    const QByteArray key = replacement.left(replacement.indexOf('=') + 1);
    // The +2 steps over the CRLF. For "黄手=0.7", `at` lands on the key's first byte and the replace
    // covers everything up to the next CRLF, the old value included.
    const qsizetype at = base.indexOf("\r\n" + key) + 2;
    base.replace(at, base.indexOf("\r\n", at) - at, replacement);
  }
  return base;
}

// The default file with both live switches off, so loading the dialog leaves
// the main window alone, and `more` lines replaced.
QByteArray quietDefaults(std::initializer_list<const char*> more = {}) {
  // The inner pass turns off the alarm and auto-tool switches. `more` is applied afterwards, so it
  // could still override them.
  return withLines(withLines(SettingsStore::defaultFileBytes(), {"闹铃工具=0", "自动工具=0"}), more);
}

// The fixture owns the temporary drive and the message capture, so every test starts from an empty
// drive and sees only its own messages.
class INIszTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The read-only test sets the file to 0444 and may stop before it restores it; giving the
    // owner read and write back here keeps that from reaching later tests.
    QFile::setPermissions(drive.local(paths::settingsFile()), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    gui_test::closeAllWindows();
  }

  void writeSettings(const QByteArray& bytes) { drive.writeFile(paths::settingsFile(), bytes); }
  QByteArray settings() const { return drive.readFile(paths::settingsFile()); }

  // qobject_cast gives null when the control has another type, so a wrong name or type shows up as
  // a null pointer and not as a bad cast.
  static QCheckBox* check(INIsz* d, const QString& name) { return qobject_cast<QCheckBox*>(d->control(name)); }
  static QLineEdit* edit(INIsz* d, const QString& name) { return qobject_cast<QLineEdit*>(d->control(name)); }
  // Uses isHidden, which reads only the widget's own hidden flag, so the answer does not depend on
  // whether the dialog is on screen. Only one of the four frames is expected to be shown at a
  // time.
  static QStringList visibleFrames(INIsz* d) {
    QStringList out;
    for (int i = 1; i <= 4; ++i)
      if (!d->control(QStringLiteral("Frame%1").arg(i))->isHidden()) out << QStringLiteral("Frame%1").arg(i);
    return out;
  }
  static void click(INIsz* d, const QString& button) {
    // A real mouse click, so the button's clicked handlers run the same way they do for a user.
    QTest::mouseClick(qobject_cast<QPushButton*>(d->control(button)), Qt::LeftButton);
  }

  TempDriveC drive;
  gui_test::MessageCapture messages;
};

}  // namespace

// Values with spaces around them (" 1 ", " 0.7 ") are expected to load trimmed. Slot n uses xx0n
// for its password, zz0n for its account and yy0n for its name.
TEST_F(INIszTest, LoadFillsEveryControlFromTheFile) {
  writeSettings(g("[tk_frist]\r\n倒计时工具=1\r\n农牧场数据=2\r\n关于= 1 \r\n运行版本=6.012\r\n"
                  "[tk_main]\r\n闹铃工具=0\r\n自动工具=0\r\n黄手= 0.7 \r\n回车=0.25\r\n"
                  "[tk_admin]\r\nxx01=pw1\r\nxx02=\r\nxx03=密码3\r\nyy01=大号\r\nyy02=二号\r\nyy03=三号\r\n"
                  "zz01=10001\r\nzz02=10002\r\nzz03=0\r\n[tk_vip]\r\ndravo=7\r\n"));
  INIsz* d = gui_test::session().showSettings();
  ASSERT_NE(d, nullptr);

  const struct {
    const char* box;
    const char* text;
  } boxes[] = {{"Text1", "pw1"},  {"Text2", ""},     {"Text3", "密码3"}, {"Text4", "0.7"},  {"Text5", "0.25"}, {"Text6", "10001"},
               {"Text7", "10002"}, {"Text8", "0"},  {"Text9", "大号"},  {"Text10", "二号"}, {"Text11", "三号"}};
  for (const auto& b : boxes) {
    ASSERT_NE(edit(d, QString::fromLatin1(b.box)), nullptr) << b.box;
    EXPECT_EQ(edit(d, QString::fromLatin1(b.box))->text(), QString::fromUtf8(b.text)) << b.box;
  }
  const struct {
    const char* box;
    bool ticked;
  } ticks[] = {{"bx", true},       {"Check1", true},  {"Check2", false}, {"Check3", true}, {"Check10", false},
               {"Check6", false},  {"Check7", false}, {"Check8", false}, {"Check9", false}, {"Check5", true}};
  // The slot boxes Check7 to Check9 load unticked although the file holds passwords, and 农牧场数据=2
  // leaves Check2 unticked while 1 ticks Check1 and Check3.
  for (const auto& t : ticks) EXPECT_EQ(check(d, QString::fromLatin1(t.box))->isChecked(), t.ticked) << t.box;

  // The record was read anew, the stored value of the VIP page included.
  EXPECT_EQ(SettingsRecord::global().dravo, QStringLiteral("7"));
  EXPECT_EQ(SettingsRecord::global().aboutFlag, 1);
  // Switches stored as 0 leave the main window alone: none was created.
  EXPECT_EQ(gui_test::session().defaultWindow(), nullptr);
  EXPECT_TRUE(messages.texts().isEmpty());
}

// No file is written first, so only the echo mode is under test. "pw密码" is four characters and
// shows as four asterisks, one for each character whatever its byte length in GBK.
TEST_F(INIszTest, PasswordBoxesShowAnAsteriskPerCharacter) {
  INIsz* d = gui_test::session().showSettings();
  for (const char* name : {"Text1", "Text2", "Text3"}) {
    QLineEdit* box = edit(d, QString::fromLatin1(name));
    box->setText(QStringLiteral("pw密码"));
    EXPECT_EQ(box->displayText(), QStringLiteral("****")) << name;
    EXPECT_EQ(box->text(), QStringLiteral("pw密码"));
  }
  EXPECT_EQ(edit(d, QStringLiteral("Text6"))->echoMode(), QLineEdit::Normal) << "accounts stay readable";
}

TEST_F(INIszTest, WindowPagesAndControlsAsDesigned) {
  writeSettings(quietDefaults());
  INIsz* d = gui_test::session().showSettings();
  EXPECT_EQ(d->windowTitle(), QStringLiteral("功能设置V1.3公测版"));
  EXPECT_TRUE(d->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(d->parentWidget(), nullptr);
  EXPECT_FALSE(d->isModal());
  // The client area is checked, not the outer size, so window decorations do not change the
  // result.
  EXPECT_EQ(d->clientArea()->size(), QSize(265, 318));
  EXPECT_TRUE(d->testAttribute(Qt::WA_DeleteOnClose));

  const char* const pages[][2] = {{"sz01", "启动设置"}, {"sz02", "工具设置"}, {"sz03", "登录帐号"}, {"sz10", "VIP设置"}};
  for (const auto& p : pages) {
    ASSERT_NE(d->item(QString::fromLatin1(p[0])), nullptr) << p[0];
    EXPECT_EQ(d->item(QString::fromLatin1(p[0]))->text(), QString::fromUtf8(p[1]));
    EXPECT_EQ(d->item(QString::fromLatin1(p[0]))->menu(), nullptr) << p[0];
  }
  const char* const frames[][2] = {{"Frame1", "启动设置"}, {"Frame2", "工具设置"}, {"Frame3", "登录帐号设置"}, {"Frame4", "VIP设置"}};
  for (const auto& f : frames) {
    auto* frame = qobject_cast<QGroupBox*>(d->control(QString::fromLatin1(f[0])));
    ASSERT_NE(frame, nullptr) << f[0];
    EXPECT_EQ(frame->title(), QString::fromUtf8(f[1]));
    // All four frames share one position and take turns being shown, which is why visibleFrames
    // must never list more than one.
    EXPECT_EQ(frame->pos(), QPoint(0, 8)) << f[0];
  }
  EXPECT_EQ(d->control(QStringLiteral("Frame3"))->size(), QSize(265, 241));
  EXPECT_EQ(visibleFrames(d), QStringList{QStringLiteral("Frame1")});

  // Slot groups 1080 twips (72 px) apart; only the check box and the name show at first.
  for (int slot = 0; slot < 3; ++slot) {
    QCheckBox* c = check(d, QStringLiteral("Check%1").arg(7 + slot));
    // The check box label carries twelve spaces between its two words, so the name box lines up
    // under that gap.
    EXPECT_EQ(c->text(), QStringLiteral("修改") + QString(12, QLatin1Char(' ')) + QStringLiteral("帐号及密码："));
    EXPECT_EQ(c->geometry(), QRect(16, 24 + 72 * slot, 233, 17));
    EXPECT_EQ(edit(d, QStringLiteral("Text%1").arg(1 + slot))->echoMode(), QLineEdit::Password);
    for (const QString& hidden : {QStringLiteral("Text%1").arg(1 + slot), QStringLiteral("Text%1").arg(6 + slot),
                                  QStringLiteral("Label5(%1)").arg(2 * slot), QStringLiteral("Label5(%1)").arg(2 * slot + 1)})
      EXPECT_TRUE(d->control(hidden)->isHidden()) << hidden.toStdString();
    EXPECT_FALSE(d->control(QStringLiteral("Text%1").arg(9 + slot))->isHidden());
  }
  EXPECT_EQ(qobject_cast<QLabel*>(d->control(QStringLiteral("Label5(4)")))->text(), QStringLiteral("帐号："));
  EXPECT_EQ(qobject_cast<QLabel*>(d->control(QStringLiteral("Label5(5)")))->text(), QStringLiteral("密码："));

  QCheckBox* restart = check(d, QStringLiteral("Check5"));
  EXPECT_EQ(restart->text(), QStringLiteral("保存后重新运行本软件"));
  EXPECT_TRUE(restart->font().bold());
  EXPECT_TRUE(restart->font().underline());
  EXPECT_EQ(restart->font().pointSizeF(), 9.0);
  EXPECT_EQ(restart->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_EQ(qobject_cast<QPushButton*>(d->control(QStringLiteral("Command1")))->text(), QStringLiteral("保存(&Y)"));
  EXPECT_EQ(qobject_cast<QPushButton*>(d->control(QStringLiteral("Command2")))->text(), QStringLiteral("取消(&N)"));
  EXPECT_EQ(d->control(QStringLiteral("Command2"))->geometry(), QRect(152, 288, 73, 25));
}

// Menu items sz02 and sz10 and showPage(3) all switch frames; sz10 shows Frame4, so page numbers
// follow frame numbers and not item names.
TEST_F(INIszTest, PageSwitchBxAndOneInstanceKeepingItsState) {
  writeSettings(quietDefaults());
  INIsz* d = gui_test::session().showSettings();
  d->item(QStringLiteral("sz02"))->trigger();
  EXPECT_EQ(visibleFrames(d), QStringList{QStringLiteral("Frame2")});
  d->item(QStringLiteral("sz10"))->trigger();
  EXPECT_EQ(visibleFrames(d), QStringList{QStringLiteral("Frame4")});
  d->showPage(3);
  EXPECT_EQ(visibleFrames(d), QStringList{QStringLiteral("Frame3")});

  QCheckBox* bx = check(d, QStringLiteral("bx"));
  bx->click();
  EXPECT_TRUE(bx->isChecked());
  bx->setChecked(false);
  // bx stays ticked even after setChecked(false).
  EXPECT_TRUE(bx->isChecked());

  // Slot n ticks Check(6+n) and shows Text n (password), Text(5+n) (account) and labels
  // Label5(2n-2) and Label5(2n-1). For slot 2 that is Text2, Text7, Label5(2) and Label5(3); slot
  // 1's Text6 stays hidden.
  d->tickSlot(2);
  EXPECT_TRUE(check(d, QStringLiteral("Check8"))->isChecked());
  for (const char* name : {"Text7", "Text2", "Label5(2)", "Label5(3)"})
    EXPECT_FALSE(d->control(QString::fromLatin1(name))->isHidden()) << name;
  EXPECT_TRUE(d->control(QStringLiteral("Text6"))->isHidden());
  edit(d, QStringLiteral("Text7"))->setText(QStringLiteral("typed"));
  // Unticking hides the four again.
  check(d, QStringLiteral("Check8"))->click();
  EXPECT_TRUE(d->control(QStringLiteral("Text7"))->isHidden());
  check(d, QStringLiteral("Check8"))->click();

  // The file changes behind the open dialog: showing it again keeps what it holds.
  writeSettings(quietDefaults({"黄手=9"}));
  // Showing again returns the same instance and does not reload: Text4 keeps the loaded 0.5
  // although the file now says 9, and typed text and the current page both survive.
  EXPECT_EQ(gui_test::session().showSettings(), d);
  EXPECT_EQ(gui_test::session().settings(), d);
  EXPECT_EQ(visibleFrames(d), QStringList{QStringLiteral("Frame3")});
  EXPECT_EQ(edit(d, QStringLiteral("Text7"))->text(), QStringLiteral("typed"));
  EXPECT_EQ(edit(d, QStringLiteral("Text4"))->text(), QStringLiteral("0.5"));
  int dialogs = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) dialogs += qobject_cast<INIsz*>(w) != nullptr;
  EXPECT_EQ(dialogs, 1);

  // Cancel writes nothing; the next showing is a new dialog, loaded from the file.
  click(d, QStringLiteral("Command2"));
  // The dialog deletes itself on close through deferred deletion, so the session reports no dialog
  // only after these posted events are processed.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(gui_test::session().settings(), nullptr);
  EXPECT_EQ(settings(), quietDefaults({"黄手=9"}));
  INIsz* again = gui_test::session().showSettings();
  EXPECT_EQ(edit(again, QStringLiteral("Text4"))->text(), QStringLiteral("9"));
  EXPECT_EQ(visibleFrames(again), QStringList{QStringLiteral("Frame1")});
  EXPECT_FALSE(check(again, QStringLiteral("Check8"))->isChecked());
}

// Letters and '-' are dropped as they are typed: "1a-.5x" keeps only "1.5". Points are not
// counted, so "1..." is accepted as text.
TEST_F(INIszTest, PeriodBoxesTakeOnlyDigitsPointAndBackspace) {
  writeSettings(quietDefaults());
  INIsz* d = gui_test::session().showSettings();
  d->showPage(2);
  for (const char* name : {"Text4", "Text5"}) {
    QLineEdit* box = edit(d, QString::fromLatin1(name));
    box->clear();
    QTest::keyClicks(box, QStringLiteral("1a-.5x"));
    EXPECT_EQ(box->text(), QStringLiteral("1.5")) << name;
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), QStringLiteral("1.")) << name;
    // The shape of the number is not checked.
    QTest::keyClicks(box, QStringLiteral(".."));
    EXPECT_EQ(box->text(), QStringLiteral("1...")) << name;

    QApplication::clipboard()->setText(QStringLiteral("7"));
    // Ctrl+V and Ctrl+X arrive as key presses and are filtered, so neither pastes nor cuts the
    // selected text.
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->text(), QStringLiteral("1...")) << name;
    box->selectAll();
    QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(box->text(), QStringLiteral("1...")) << name;
    // Paste from the context menu is not a key press and passes, letters and all.
    QApplication::clipboard()->setText(QStringLiteral("ab"));
    // Moves the cursor to the end without selecting, so paste() appends and does not replace.
    box->end(false);
    box->paste();
    EXPECT_EQ(box->text(), QStringLiteral("1...ab")) << name;
  }
  // Other boxes take any text.
  QTest::keyClicks(edit(d, QStringLiteral("Text9")), QStringLiteral("x-"));
  EXPECT_TRUE(edit(d, QStringLiteral("Text9"))->text().endsWith(QStringLiteral("x-")));
}

// Check5 is turned off further down, so the save only writes and closes; the restart path is
// tested separately.
TEST_F(INIszTest, SaveWritesTheKeysInPlaceAndOnlyTickedSlotsWithAPassword) {
  writeSettings(quietDefaults());
  INIsz* d = gui_test::session().showSettings();
  edit(d, QStringLiteral("Text4"))->setText(QStringLiteral("0.7"));
  edit(d, QStringLiteral("Text5"))->setText(QStringLiteral("0.25"));
  check(d, QStringLiteral("Check1"))->setChecked(true);
  check(d, QStringLiteral("Check3"))->setChecked(true);
  // Slot 1: complete.
  d->tickSlot(1);
  edit(d, QStringLiteral("Text1"))->setText(QStringLiteral("pw1"));
  edit(d, QStringLiteral("Text6"))->setText(QStringLiteral("10001"));
  edit(d, QStringLiteral("Text9"))->setText(QStringLiteral("大号"));
  // Slot 2: password but no account; the empty account is saved as it is.
  d->tickSlot(2);
  edit(d, QStringLiteral("Text2"))->setText(QStringLiteral("pw2"));
  edit(d, QStringLiteral("Text7"))->clear();
  // Slot 3: account typed, password emptied: nothing of it is written and it ends unticked.
  d->tickSlot(3);
  edit(d, QStringLiteral("Text3"))->clear();
  edit(d, QStringLiteral("Text8"))->setText(QStringLiteral("30003"));
  edit(d, QStringLiteral("Text11"))->setText(QStringLiteral("丢失"));
  check(d, QStringLiteral("Check5"))->setChecked(false);

  click(d, QStringLiteral("Command1"));

  // Slot 3 leaves no line, so its typed account 30003 and name 丢失 are lost. Slot 2 writes its
  // empty account as "zz02=". Every line stays where it was in the default file.
  EXPECT_EQ(settings(), quietDefaults({"倒计时工具=1", "关于=1", "黄手=0.7", "回车=0.25", "xx01=pw1", "yy01=大号",
                                       "zz01=10001", "xx02=pw2", "zz02="}));
  EXPECT_FALSE(check(d, QStringLiteral("Check9"))->isChecked());
  EXPECT_TRUE(d->control(QStringLiteral("Text3"))->isHidden());
  EXPECT_TRUE(messages.texts().isEmpty());
  // Without Check5 only the dialog closes; nothing was started.
  EXPECT_FALSE(d->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(gui_test::session().settings(), nullptr);
  EXPECT_EQ(gui_test::session().startupForm(), nullptr);
  EXPECT_EQ(gui_test::session().defaultWindow(), nullptr);
  // The record in memory is untouched by the save; the next dialog reads the file again.
  EXPECT_EQ(SettingsRecord::global().account[0], QStringLiteral("0"));
  INIsz* again = gui_test::session().showSettings();
  EXPECT_EQ(edit(again, QStringLiteral("Text9"))->text(), QStringLiteral("大号"));
  // Slot 3 was never written, so its name box still shows the default name.
  EXPECT_EQ(edit(again, QStringLiteral("Text11"))->text(), QStringLiteral("自定义3"));
  EXPECT_EQ(edit(again, QStringLiteral("Text5"))->text(), QStringLiteral("0.25"));
}

// A period the aids could not use is refused before anything is written,
// naming the box and the rule; the dialog stays with what was typed.
TEST_F(INIszTest, APeriodTheAidsCannotUseIsRefused) {
  const QByteArray before = quietDefaults();
  writeSettings(before);
  INIsz* d = gui_test::session().showSettings();
  check(d, QStringLiteral("Check5"))->setChecked(false);
  const struct {
    const char* box;
    const char* typed;
    const char* aid;
  } cases[] = {
      {"Text4", "0.1.55", "自动黄手"}, {"Text5", "0", "自动回车"}, {"Text4", "65.536", "自动黄手"},
      {"Text5", "", "自动回车"},       {"Text4", ".", "自动黄手"}, {"Text5", "0.0004", "自动回车"},
  };
  // Each round first resets both boxes to valid periods, so the box under test is the only one
  // that can be refused. The cases cover text that is no number ("0.1.55", "", ".") and values
  // just outside 0.001 to 65.535 (0.0004, 65.536).
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    edit(d, QStringLiteral("Text4"))->setText(QStringLiteral("0.5"));
    edit(d, QStringLiteral("Text5"))->setText(QStringLiteral("0.1"));
    edit(d, QString::fromLatin1(c.box))->setText(QString::fromUtf8(c.typed));
    const qsizetype toldBefore = messages.texts().size();
    click(d, QStringLiteral("Command1"));
    EXPECT_EQ(settings(), before) << "nothing written";
    ASSERT_EQ(messages.texts().size(), toldBefore + 1);
    const QString told = messages.texts().last();
    // The message names the aid, quotes the exact typed text and gives the allowed range.
    EXPECT_TRUE(told.startsWith(QString::fromUtf8(c.aid) + QStringLiteral("运行周期“") + QString::fromUtf8(c.typed) + QStringLiteral("”")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("0.001 到 65.535"))) << told.toStdString();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(edit(d, QString::fromLatin1(c.box))->text(), QString::fromUtf8(c.typed));
  }
  if (!qEnvironmentVariableIsEmpty("MORVANE_SCREENSHOTS")) {
    // The real box over the dialog, as the player sees it.
    d->showPage(2);
    edit(d, QStringLiteral("Text4"))->setText(QStringLiteral("0.1.55"));
    // An empty sink lets the real message box appear. click() then blocks in that box's modal
    // loop, so a timer started before it waits for the active modal widget, takes one screenshot
    // and presses OK. The earlier sink is put back afterwards.
    const msgbox::Sink captured = msgbox::setSink({});
    bool shot = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || shot) return;
      shot = true;
      gui_test::screenshotIfAsked(QStringLiteral("dialog-refuses-a-period"));
      box->button(QMessageBox::Ok)->click();
    });
    poll.start(50);
    click(d, QStringLiteral("Command1"));
    msgbox::setSink(captured);
    // Puts back a valid value for the later save, since the screenshot branch left a bad one in
    // Text4.
    edit(d, QStringLiteral("Text4"))->setText(QStringLiteral("0.5"));
  }
  // Mended, it saves.
  edit(d, QStringLiteral("Text5"))->setText(QStringLiteral("0.001"));
  click(d, QStringLiteral("Command1"));
  EXPECT_EQ(settings(), quietDefaults({"黄手=0.5", "回车=0.001"}));
}

// The file holds only [tk_main] with two keys. Keys that section lacks are appended to it; the
// missing sections follow, in the order the dialog saves them, each key in xx, yy, zz order.
TEST_F(INIszTest, KeysMissingFromTheFileAreAddedInSaveOrder) {
  writeSettings(g("[tk_main]\r\n闹铃工具=0\r\n自动工具=0\r\n"));
  INIsz* d = gui_test::session().showSettings();
  edit(d, QStringLiteral("Text4"))->setText(QStringLiteral("0.5"));
  edit(d, QStringLiteral("Text5"))->setText(QStringLiteral("0.1"));
  check(d, QStringLiteral("Check2"))->setChecked(true);
  d->tickSlot(2);
  edit(d, QStringLiteral("Text2"))->setText(QStringLiteral("pw"));
  edit(d, QStringLiteral("Text7"))->setText(QStringLiteral("20002"));
  edit(d, QStringLiteral("Text10"))->setText(QStringLiteral("名"));
  check(d, QStringLiteral("Check5"))->setChecked(false);

  click(d, QStringLiteral("Command1"));

  EXPECT_EQ(settings(), g("[tk_main]\r\n闹铃工具=0\r\n自动工具=0\r\n黄手=0.5\r\n回车=0.1\r\n"
                          "[tk_frist]\r\n倒计时工具=0\r\n农牧场数据=1\r\n关于=0\r\n"
                          "[tk_admin]\r\nxx02=pw\r\nyy02=名\r\nzz02=20002\r\n"));
  EXPECT_TRUE(messages.texts().isEmpty());
}

// The chmod comes after the write, so the test writes the file and then the dialog meets a
// read-only file. Check5 is left ticked to show that a failed save does not restart.
TEST_F(INIszTest, SaveOnAReadOnlyFileChangesNothingAndSaysSoOnce) {
  const QByteArray before = quietDefaults();
  writeSettings(before);
  ::chmod(drive.local(paths::settingsFile()).toLocal8Bit().constData(), 0444);
  INIsz* d = gui_test::session().showSettings();
  edit(d, QStringLiteral("Text4"))->setText(QStringLiteral("0.9"));
  d->tickSlot(1);
  edit(d, QStringLiteral("Text1"))->setText(QStringLiteral("pw1"));
  ASSERT_TRUE(check(d, QStringLiteral("Check5"))->isChecked());

  click(d, QStringLiteral("Command1"));

  EXPECT_EQ(settings(), before);
  ASSERT_EQ(messages.texts().size(), 1);
  // The message gives the file both as the program names it and as its local path in the temporary
  // drive.
  EXPECT_TRUE(messages.texts()[0].contains(paths::settingsFile())) << messages.texts()[0].toStdString();
  EXPECT_TRUE(messages.texts()[0].contains(drive.local(paths::settingsFile()))) << messages.texts()[0].toStdString();
  // No restart, the dialog stays with what was typed.
  EXPECT_EQ(gui_test::session().settings(), d);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(edit(d, QStringLiteral("Text4"))->text(), QStringLiteral("0.9"));
  EXPECT_TRUE(check(d, QStringLiteral("Check7"))->isChecked());
  EXPECT_EQ(gui_test::session().startupForm(), nullptr);
  EXPECT_EQ(gui_test::session().defaultWindow(), nullptr);

  // Once the file can be written again, the same dialog saves.
  ::chmod(drive.local(paths::settingsFile()).toLocal8Bit().constData(), 0600);
  check(d, QStringLiteral("Check5"))->setChecked(false);
  click(d, QStringLiteral("Command1"));
  EXPECT_EQ(settings(), quietDefaults({"黄手=0.9", "xx01=pw1"}));
  // Still one message: the successful save reports nothing.
  EXPECT_EQ(messages.texts().size(), 1);
}

// The default file has both switches at 1. Loading the dialog applies them to the open main window
// at once: the alarm controls show and a ticked aid is unticked.
TEST_F(INIszTest, AlarmAndAutoToolSwitchesActOnTheMainWindowAtOnce) {
  writeSettings(SettingsStore::defaultFileBytes());
  Form1* main = gui_test::session().showDefaultWindow();
  auto* aid = qobject_cast<QCheckBox*>(main->control(QStringLiteral("Check1")));
  aid->setChecked(true);

  // Both switches load ticked: the tools show and the running aid is switched off.
  INIsz* d = gui_test::session().showSettings();
  EXPECT_TRUE(check(d, QStringLiteral("Check10"))->isChecked());
  EXPECT_TRUE(check(d, QStringLiteral("Check6"))->isChecked());
  EXPECT_FALSE(aid->isChecked());
  EXPECT_FALSE(aid->isHidden());
  EXPECT_FALSE(main->control(QStringLiteral("Text01"))->isHidden());
  EXPECT_EQ(main->item(QStringLiteral("zdgjkg"))->text(), QStringLiteral("关闭自动工具"));

  // Unticking Check10 hides the alarm controls right away; Check6 then hides the aid boxes, and
  // the menu item's text switches to "open".
  check(d, QStringLiteral("Check10"))->click();
  for (const char* name : {"Text01", "Text02", "Text03", "Command01", "Label1(0)", "Label1(1)", "Label1(2)"})
    EXPECT_TRUE(main->control(QString::fromLatin1(name))->isHidden()) << name;
  check(d, QStringLiteral("Check6"))->click();
  EXPECT_TRUE(main->control(QStringLiteral("Check1"))->isHidden());
  EXPECT_TRUE(main->control(QStringLiteral("Check2"))->isHidden());
  EXPECT_EQ(main->item(QStringLiteral("zdgjkg"))->text(), QStringLiteral("打开自动工具"));

  // Cancel keeps the live effects, the file keeps the old values.
  click(d, QStringLiteral("Command2"));
  // Cancel writes nothing, yet what the switches already did to the main window stays.
  EXPECT_EQ(settings(), SettingsStore::defaultFileBytes());
  EXPECT_TRUE(main->control(QStringLiteral("Text01"))->isHidden());
  EXPECT_EQ(gui_test::session().defaultWindow(), main);
}

TEST_F(INIszTest, SwitchOnCreatesTheMissingMainWindow) {
  writeSettings(SettingsStore::defaultFileBytes());
  ASSERT_EQ(gui_test::session().defaultWindow(), nullptr);
  // With no main window open, loading switches that are on creates one so they can act on it.
  gui_test::session().showSettings();
  ASSERT_NE(gui_test::session().defaultWindow(), nullptr);
  EXPECT_FALSE(gui_test::session().defaultWindow()->control(QStringLiteral("Text01"))->isHidden());
}

TEST_F(INIszTest, LoginCommandWithoutAccountOpensItsSlot) {
  writeSettings(SettingsStore::defaultFileBytes());
  Form1* main = gui_test::session().showDefaultWindow();
  INIsz* d = gui_test::session().showSettings();
  d->showPage(2);
  // The login command on the main window reuses the open dialog. It switches it from page 2 to
  // Frame3 and ticks only slot 3, with that slot's boxes shown.
  main->dl03_Click();
  EXPECT_EQ(gui_test::session().settings(), d);
  EXPECT_EQ(visibleFrames(d), QStringList{QStringLiteral("Frame3")});
  EXPECT_TRUE(check(d, QStringLiteral("Check9"))->isChecked());
  EXPECT_FALSE(d->control(QStringLiteral("Text3"))->isHidden());
  EXPECT_FALSE(d->control(QStringLiteral("Text8"))->isHidden());
  EXPECT_FALSE(check(d, QStringLiteral("Check7"))->isChecked());
}

TEST_F(INIszTest, SaveWithRestartBringsUpANewMainWindowOnTheSavedSettings) {
  // start() brings up the main window on the settings file, with the default slot name on dl01.
  gui_test::session().start();
  QPointer<Form1> old = gui_test::session().defaultWindow();
  ASSERT_TRUE(old);
  ASSERT_EQ(old->item(QStringLiteral("dl01"))->text(), QStringLiteral("自定义1"));
  INIsz* d = gui_test::session().showSettings();
  check(d, QStringLiteral("Check3"))->setChecked(true);
  d->tickSlot(1);
  edit(d, QStringLiteral("Text1"))->setText(QStringLiteral("pw1"));
  edit(d, QStringLiteral("Text6"))->setText(QStringLiteral("10001"));
  edit(d, QStringLiteral("Text9"))->setText(QStringLiteral("大号"));
  ASSERT_TRUE(check(d, QStringLiteral("Check5"))->isChecked());

  click(d, QStringLiteral("Command1"));

  EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
  EXPECT_FALSE(d->isVisible());
  // The old window goes through deferred deletion too, so the QPointer clears only after the
  // posted events run.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(old) << "the old main window is gone";
  Form1* fresh = gui_test::session().defaultWindow();
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->isVisible());
  // The new window reads the file just saved: dl01 shows the new slot 1 name.
  EXPECT_EQ(fresh->item(QStringLiteral("dl01"))->text(), QStringLiteral("大号"));
  EXPECT_NE(gui_test::session().startupForm(), nullptr);
  // The start-up flag saved a moment ago is followed.
  EXPECT_NE(gui_test::session().about(), nullptr);
  EXPECT_EQ(gui_test::session().settings(), nullptr);
  // The old main window is gone and only the new one counts.
  EXPECT_EQ(gui_test::session().mainWindows().size(), 1);
}
