// Stored passwords never reach a log line: not through Qt's message handler
// (every category, debug included), not on standard error, while the file is
// loaded, the settings dialog loads and saves, and F1/F2 fill a login page.
// The settings file and its backup stay readable by their owner only.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMutex>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "core/MorvanePaths.h"
#include "app/ProgramSession.h"
#include "core/SettingsStore.h"
#include "core/SettingsStoreTransaction.h"
#include "mainwindow/Form1.h"
#include "platform/text/Gbk.h"
#include "settings_dialog/INIsz.h"
#include "startup/Form0.h"
#include "support/GuiHelpers.h"
#include "support/HardeningSupport.h"
#include "support/RecordingHttpServer.h"
#include "support/TempDriveC.h"
#include "web/WebBrowser.h"

namespace {

// Distinctive enough that no other text holds them by chance; 15 bytes at most (the read buffer).
const QString kSecret1 = QStringLiteral("Qv7#pX2!mZ9");
// kSecret1 is stored in the file before the program starts; kSecret2 is typed into the dialog and
// saved.
const QString kSecret2 = QStringLiteral("Wk4$Lr8@Tn3");

// Everything written through Qt's message handler and to file descriptor 2 while alive.
class LogCapture {
 public:
  // The list exists before the handler is installed, so no message is lost. The filter rules
  // enable debug and info for every category so those reach the handler. stderr is flushed before
  // fd 2 is swapped, so earlier buffered output goes to the real stderr. The original fd is kept
  // for restoring.
  LogCapture() {
    m_lines = new QStringList;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true\n*.info=true"));
    m_stderrFile.open();
    std::fflush(stderr);
    m_savedStderr = ::dup(2);
    ::dup2(m_stderrFile.handle(), 2);
  }
  // Restores stderr and the handler even when an ASSERT ends the test before stop() is called.
  ~LogCapture() { stop(); }

  // Stops capturing; returns every captured line.
  QStringList stop() {
    // m_lines is null after the first stop, so a later call, such as the destructor's, just
    // returns the saved result.
    if (m_lines) {
      // Flushes first, so stdio output still buffered lands in the capture file and not on the
      // restored stderr.
      std::fflush(stderr);
      ::dup2(m_savedStderr, 2);
      ::close(m_savedStderr);
      qInstallMessageHandler(m_previous);
      QLoggingCategory::setFilterRules(QString());
      // handler() checks m_lines under the same lock, so a message on another thread cannot append
      // to the list while it is copied and deleted.
      QMutexLocker lock(&mutex());
      m_result = *m_lines;
      delete m_lines;
      m_lines = nullptr;
      QFile err(m_stderrFile.fileName());
      // Splitting on '\n' leaves a trailing empty entry, which matches no secret.
      if (err.open(QIODevice::ReadOnly)) m_result += QString::fromUtf8(err.readAll()).split(QLatin1Char('\n'));
    }
    return m_result;
  }

 private:
  // A function-local static, because handler() is a static function shared with stop().
  static QMutex& mutex() {
    static QMutex m;
    return m;
  }
  static void handler(QtMsgType, const QMessageLogContext& context, const QString& message) {
    QMutexLocker lock(&mutex());
    // Each line is "category message", or " message" when no category is set.
    if (m_lines) m_lines->append(QString::fromLatin1(context.category ? context.category : "") + QLatin1Char(' ') + message);
  }
  // Static, because the installed handler is a plain function and can reach only static state.
  static inline QStringList* m_lines = nullptr;
  QtMessageHandler m_previous = nullptr;
  QTemporaryFile m_stderrFile;
  int m_savedStderr = -1;
  QStringList m_result;
};


// Returns only the permission bits. A failed stat returns 07777 + 1, one above any masked value,
// so a missing file never compares equal to 0600.
unsigned modeOf(const QString& path) {
  struct stat st {};
  if (::stat(path.toLocal8Bit().constData(), &st) != 0) return 07777 + 1;
  return st.st_mode & 07777;
}

class NoSecretsInLogs : public ::testing::Test {
 protected:
  void TearDown() override { gui_test::closeAllWindows(); }
  QString settingsLocal() const { return drive.local(paths::settingsFile()); }
  static void expectNoSecret(const QStringList& lines) {
    for (const QString& line : lines) {
      EXPECT_FALSE(line.contains(kSecret1)) << line.toStdString();
      EXPECT_FALSE(line.contains(kSecret2)) << line.toStdString();
    }
  }
  // The capture works: a line of each kind arrives.
  static void expectMarkers(const QStringList& lines) {
    // Exactly one of each marker proves both the Qt handler and the fd 2 redirect captured output,
    // so expectNoSecret cannot pass on an empty list.
    EXPECT_TRUE(lines.filter(QStringLiteral("hardening-marker-qt")).size() == 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("hardening-marker-stderr")).size() == 1);
  }
  // Serves a form with a password input whose id is p, plus a script that logs to the page
  // console, so console output is part of what is checked. It waits until text3() shows the URL.
  void loadLoginPage(Form1* window) {
    RecordingHttpServer::Reply page;
    page.body = "<html><body><form><input id=u type=text name=u><input id=p type=password name=p></form>"
                "<script>console.log('page says hello')</script></body></html>";
    testServer().setRoute(QStringLiteral("/secret-login.html"), page);
    const QString url = QStringLiteral("http://qzone.qq.com/secret-login.html");
    window->browser()->Navigate(url);
    ASSERT_TRUE(gui_test::waitUntil([&] { return window->text3() == url; }));
  }
  TempDriveC drive;
  gui_test::MessageCapture messages;
};

}  // namespace

TEST_F(NoSecretsInLogs, LoadDialogSaveAndFillLogNoPassword) {
  // The program makes the file; the stored account is then put in as a user's earlier save would.
  gui_test::session().start();
  // The first start creates the settings file; its windows are closed before the account is
  // written into it.
  gui_test::closeAllWindows();
  SettingsStoreTransaction save;
  for (const auto& [key, value] : {std::pair{"xx01", kSecret1}, {"zz01", QStringLiteral("10001")}})
    ASSERT_TRUE(save.write(QStringLiteral("tk_admin"), QString::fromLatin1(key), value));
  ASSERT_TRUE(save.commit()) << save.error().toStdString();
  // Precondition: the secret really is on disk in plain bytes, so its absence from the logs means
  // something.
  ASSERT_TRUE(drive.readFile(paths::settingsFile()).contains(kSecret1.toLatin1()));

  // Capture starts only after setup, so the logged lines cover the start, the dialog and the fill.
  LogCapture capture;
  qWarning("hardening-marker-qt");
  std::fprintf(stderr, "hardening-marker-stderr\n");

  gui_test::session().start();
  ASSERT_NE(gui_test::session().defaultWindow(), nullptr);
  INIsz* dialog = gui_test::session().showSettings();
  // The dialog must have loaded the stored password into Text1.
  EXPECT_EQ(qobject_cast<QLineEdit*>(dialog->control(QStringLiteral("Text1")))->text(), kSecret1);
  // Ticks slot 2 and gives it kSecret2 and an account, so the save writes a second password.
  dialog->tickSlot(2);
  qobject_cast<QLineEdit*>(dialog->control(QStringLiteral("Text2")))->setText(kSecret2);
  qobject_cast<QLineEdit*>(dialog->control(QStringLiteral("Text7")))->setText(QStringLiteral("20002"));
  ASSERT_TRUE(qobject_cast<QCheckBox*>(dialog->control(QStringLiteral("Check5")))->isChecked());
  // Saves, then restarts: the new main window reads the file again.
  QTest::mouseClick(qobject_cast<QPushButton*>(dialog->control(QStringLiteral("Command1"))), Qt::LeftButton);
  ASSERT_TRUE(drive.readFile(paths::settingsFile()).contains(kSecret2.toLatin1()));
  EXPECT_EQ(modeOf(settingsLocal()), 0600u);

  // Asked again after the save because the restart makes a new main window.
  Form1* window = gui_test::session().defaultWindow();
  ASSERT_NE(window, nullptr);
  loadLoginPage(window);
  // dl01 fills slot 1's password and dl02 slot 2's. Each waits up to 8000 ms for the page's field
  // p to hold the matching secret.
  for (const auto& [item, secret] : {std::pair{"dl01", kSecret1}, {"dl02", kSecret2}}) {
    window->item(QString::fromLatin1(item))->trigger();
    EXPECT_TRUE(gui_test::waitUntil(
        [&] { return gui_test::evaluateInPage(window->browser(), QStringLiteral("document.getElementById('p').value")).toString() == secret; },
        8000))
        << item;
  }

  // Stopped before the checks, so gtest's own failure output goes to the real stderr and is not
  // captured.
  const QStringList lines = capture.stop();
  expectMarkers(lines);
  expectNoSecret(lines);
  expectNoSecret(messages.texts());
  EXPECT_EQ(modeOf(settingsLocal()), 0600u);
}

// Starts from a file with an edited version value, a stored password and mode 0644. The start is
// expected to write the defaults, keep the old content as .bak, and leave both files at 0600.
TEST_F(NoSecretsInLogs, VersionResetKeepsBothFilesPrivateAndLogsNoPassword) {
  QByteArray old = SettingsStore::defaultFileBytes();
  old.replace("=6.012", "=6.011");
  old.replace("xx01=0", "xx01=" + kSecret1.toLatin1());
  drive.writeFile(paths::settingsFile(), old);
  // The wider starting mode shows that 0600 on both files comes from the program and not from the
  // file as it was created.
  ASSERT_EQ(::chmod(settingsLocal().toLocal8Bit().constData(), 0644), 0);

  LogCapture capture;
  qWarning("hardening-marker-qt");
  std::fprintf(stderr, "hardening-marker-stderr\n");
  gui_test::session().start();
  ASSERT_NE(gui_test::session().defaultWindow(), nullptr);
  const QStringList lines = capture.stop();

  EXPECT_EQ(drive.readFile(paths::settingsFile()), SettingsStore::defaultFileBytes());
  EXPECT_EQ(drive.readFile(paths::settingsFile() + QStringLiteral(".bak")), old);
  EXPECT_EQ(modeOf(settingsLocal()), 0600u);
  EXPECT_EQ(modeOf(settingsLocal() + QStringLiteral(".bak")), 0600u);
  expectMarkers(lines);
  expectNoSecret(lines);
}
