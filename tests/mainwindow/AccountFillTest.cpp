/*
 * Tests that triggering the menu items dl01 to dl03 types a stored account and password into the
 * loaded page's inputs named u and p. SetUp fills the three slots of the global SettingsRecord,
 * and TearDown resets that record. load serves a page that carries the event recorder and waits
 * until the window reports its address. values() reads back every input's value and the events the
 * page saw, as JSON. The cases cover which inputs match, the order of events, the host rule,
 * literal percent signs, an unconfigured slot opening the settings dialog, and the pure rules
 * isConfigured and script.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include "app/ProgramSession.h"
#include "core/SettingsRecord.h"
#include "mainwindow/Form1.h"
#include "navigation/AccountFill.h"
#include "settings_dialog/INIsz.h"
#include "support/GuiHelpers.h"
#include "support/RecordingHttpServer.h"
#include "support/TempDriveC.h"
#include "web/WebBrowser.h"

namespace {


// Each input reports its value and the events the page itself saw.
const char* kRecorder =
    "<script>window.seen=[];document.addEventListener('input',function(e){seen.push('input:'+e.target.id)});"
    "document.addEventListener('change',function(e){seen.push('change:'+e.target.id)});</script>";

class AccountFillTest : public ::testing::Test {
 protected:
  // Slot 2's password holds a double quote, an apostrophe, a backslash and a closing script tag,
  // so any fill of that slot also checks quoting. Slot 3's account "0" counts as unconfigured
  // under the rule tested below.
  void SetUp() override {
    window = gui_test::session().showDefaultWindow();
    SettingsRecord& r = SettingsRecord::global();
    r.account = {QStringLiteral("10001"), QStringLiteral("20002"), QStringLiteral("0")};
    r.password = {QStringLiteral("pw1"), QStringLiteral("p\"w'2\\</script>"), QStringLiteral("pw3")};
  }
  void TearDown() override {
    gui_test::closeAllWindows();
    // Assigning a default record keeps stored accounts from leaking into the next test, since the
    // record is global.
    SettingsRecord::global() = SettingsRecord();
  }
  void load(const QByteArray& body, const QString& host = QStringLiteral("qzone.qq.com")) {
    RecordingHttpServer::Reply page;
    page.body = QByteArray("<html><body>") + kRecorder + body + "</body></html>";
    testServer().setRoute(QStringLiteral("/login.html"), page);
    // A new address each time, so the wait below sees this page and not the last one.
    static int serial = 0;
    const QString url = QStringLiteral("http://%1/login.html?n=%2").arg(host).arg(++serial);
    window->browser()->Navigate(url);
    ASSERT_TRUE(gui_test::waitUntil([&] { return window->text3() == url; }));
  }
  // "values" is each input's id=value in document order, joined by commas. "seen" is the
  // recorder's events joined the same way, or empty when the page has no recorder.
  QJsonObject values() {
    const QVariant v = gui_test::evaluateInPage(window->browser(),
                                QStringLiteral("JSON.stringify({values: Array.from(document.querySelectorAll('input')).map("
                                               "function(e){return e.id+'='+e.value}).join(','), seen: window.seen ? "
                                               "window.seen.join(',') : ''})"));
    // A result that is not JSON gives an empty object, so both lookups then read as empty strings.
    return QJsonDocument::fromJson(v.toString().toUtf8()).object();
  }
  TempDriveC drive;
  gui_test::MessageCapture messages;
  Form1* window = nullptr;
};

}  // namespace

// Every case triggers slot 2, so a filled field reads 20002 or the escaped-looking password
// exactly as stored.
TEST_F(AccountFillTest, FillsExactlyTheMatchingInputsOfTheTopDocument) {
  const struct {
    const char* name;
    QByteArray body;
    const char* values;
  } cases[] = {
      {"u and p", "<form><input id=a type=text name=u><input id=b type=password name=p></form>",
       "a=20002,b=p\"w'2\\</script>"},
      {"wrong case and wrong type", "<input id=a type=text name=U><input id=b type=text name=p><input id=c type=password name=u>",
       "a=,b=,c="},
      {"two u", "<input id=a type=text name=u><div><input id=b name=u></div>", "a=20002,b=20002"},
      {"upper-case tag and type", "<INPUT id=a TYPE=TEXT name=u>", "a=20002"},
      {"iframe login untouched",
       "<input id=a type=text name=u><iframe srcdoc='<input id=x type=text name=u>'></iframe>", "a=20002"},
  };
  // Each case loads its own page with a fresh address. The wait's result is ignored, so a mismatch
  // is reported by the EXPECT below with the case's name.
  for (const auto& c : cases) {
    load(c.body);
    window->item(QStringLiteral("dl02"))->trigger();
    QJsonObject got;
    gui_test::waitUntil([&] {
      got = values();
      return got.value(QStringLiteral("values")).toString() == QLatin1String(c.values);
    }, 5000);
    EXPECT_EQ(got.value(QStringLiteral("values")).toString().toStdString(), std::string(c.values)) << c.name;
  }
  // The iframe's own input stays empty.
  const QVariant inner = gui_test::evaluateInPage(window->browser(),
                                  QStringLiteral("document.querySelector('iframe').contentDocument.getElementById('x').value"));
  // The last page loaded in the loop is the iframe case, so this reads that page's inner input.
  EXPECT_EQ(inner.toString(), QString());
}

// The button takes the focus first, so the last check can show that filling neither submits nor
// moves the focus.
TEST_F(AccountFillTest, ThePageSeesTheValuesAsTyped) {
  load("<input id=a type=text name=u><input id=b type=password name=p><button id=go>go</button>");
  gui_test::evaluateInPage(window->browser(), QStringLiteral("document.getElementById('go').focus(); true"));
  window->item(QStringLiteral("dl01"))->trigger();
  QJsonObject got;
  ASSERT_TRUE(gui_test::waitUntil([&] {
    got = values();
    return got.value(QStringLiteral("seen")).toString().contains(QLatin1String("change:b"));
  }, 5000));
  // Each field gets an input event and then a change event, and a is filled before b.
  EXPECT_EQ(got.value(QStringLiteral("seen")).toString(), QStringLiteral("input:a,change:a,input:b,change:b"));
  EXPECT_EQ(got.value(QStringLiteral("values")).toString(), QStringLiteral("a=10001,b=pw1"));
  // Nothing submitted, the focus did not move.
  EXPECT_EQ(gui_test::evaluateInPage(window->browser(), QStringLiteral("document.activeElement.id")).toString(), QStringLiteral("go"));
}

// A stored login goes only to QQ's own pages, as a browser binds a login to
// its site: any other page gets nothing, and the player is told in one line.
TEST_F(AccountFillTest, FillsOnlyPagesOfQqsOwnHosts) {
  // Only qq.com and its subdomains are filled. Hosts that merely contain qq.com, end with it
  // without a dot boundary, or differ in the last label are refused.
  const struct {
    const char* host;
    bool filled;
  } cases[] = {
      {"qq.com", true},
      {"xui.ptlogin2.qq.com", true},
      {"evil.example", false},
      {"qq.com.evil.example", false},
      {"notqq.com", false},
      {"qq.co", false},
  };
  const QByteArray form = "<input id=a type=text name=u><input id=b type=password name=p>";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    // Counting first lets each case look only at messages that its own trigger produced.
    const int messagesBefore = messages.texts().size();
    load(form, QString::fromLatin1(c.host));
    window->item(QStringLiteral("dl01"))->trigger();
    if (c.filled) {
      EXPECT_TRUE(gui_test::waitUntil([&] { return values().value(QStringLiteral("values")).toString() == QLatin1String("a=10001,b=pw1"); }, 5000));
      EXPECT_EQ(messages.texts().size(), messagesBefore);
      continue;
    }
    ASSERT_TRUE(gui_test::waitUntil([&] { return messages.texts().size() > messagesBefore; }, 5000)) << "the player is told";
    const QString told = messages.texts().last();
    EXPECT_TRUE(told.startsWith(QStringLiteral("此网页不是QQ的网页"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QLatin1Char('\n')));
    // The message names the host in lower case.
    EXPECT_TRUE(told.contains(QString::fromLatin1(c.host).toLower())) << told.toStdString();
    EXPECT_EQ(values().value(QStringLiteral("values")).toString(), QStringLiteral("a=,b="));
  }
}

// A password is typed as stored, whatever placeholders of a text template it holds.
TEST_F(AccountFillTest, APasswordWithPercentSignsIsTypedAsStored) {
  // Each percent sign followed by a digit would be replaced if the password passed through
  // argument substitution. The check expects the text unchanged.
  SettingsRecord::global().password[0] = QStringLiteral("a%3b%1c%6");
  load("<input id=a type=text name=u><input id=b type=password name=p>");
  window->item(QStringLiteral("dl01"))->trigger();
  QString got;
  EXPECT_TRUE(gui_test::waitUntil([&] {
    got = values().value(QStringLiteral("values")).toString();
    return got == QLatin1String("a=10001,b=a%3b%1c%6");
  }, 5000)) << got.toStdString();
}

// Slot 3's account "0" is unconfigured. Triggering it is expected to show the settings dialog with
// Frame3 visible, Frame1 hidden and Check9 ticked, leaving the input empty.
TEST_F(AccountFillTest, UnconfiguredSlotOpensTheAccountPageWithItsBoxTicked) {
  load("<input id=a type=text name=u>");
  window->item(QStringLiteral("dl03"))->trigger();
  INIsz* dialog = gui_test::session().settings();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->findChild<QWidget*>(QStringLiteral("Frame3"))->isHidden());
  EXPECT_TRUE(dialog->findChild<QWidget*>(QStringLiteral("Frame1"))->isHidden());
  EXPECT_TRUE(dialog->findChild<QCheckBox*>(QStringLiteral("Check9"))->isChecked());
  EXPECT_EQ(values().value(QStringLiteral("values")).toString(), QStringLiteral("a="));
}

TEST(AccountFillRule, ConfiguredAccounts) {
  const struct {
    const char* account;
    bool configured;
  } cases[] = {{"10001", true}, {"0", false}, {"", false}, {"abc", false}, {" 0 ", false}, {"00", false}, {"1.5", true}};
  for (const auto& c : cases) EXPECT_EQ(AccountFill::isConfigured(QString::fromUtf8(c.account)), c.configured) << c.account;
}

// Each value must end up in a double-quoted literal with its quotes escaped and its newline
// written as \n. The closing script tag passes through unchanged.
TEST(AccountFillRule, ScriptQuotesValuesSafely) {
  const QString script = AccountFill::script(QStringLiteral("1\"); alert(1); (\""), QStringLiteral("</script>\n"));
  EXPECT_TRUE(script.contains(QStringLiteral("\"1\\\"); alert(1); (\\\"\"")));
  EXPECT_TRUE(script.contains(QStringLiteral("\"</script>\\n\"")));
}
