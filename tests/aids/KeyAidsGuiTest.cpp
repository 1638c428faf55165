#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "aids/AutoKeyAid.h"
#include "platform/keys/x11/KeySender.h"
#include "support/TimerTicks.h"

namespace {

// Records every key press that reaches the watched widget, in order; Shift
// presses are left out (they only make the next key upper case).
class KeyRecorder : public QObject {
 public:
  struct Press {
    int key;
    QString text;
  };
  std::vector<Press> presses;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(event);
      if (k->key() != Qt::Key_Shift) presses.push_back({k->key(), k->text()});
    }
    return QObject::eventFilter(watched, event);
  }
  std::vector<int> keys() const {
    std::vector<int> out;
    for (const auto& p : presses) out.push_back(p.key);
    return out;
  }
};

// Waits (bounded, only to give the X server time) until `pred` holds.
template <typename Pred>
bool waitFor(Pred pred, int maxMs = 10'000) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > maxMs) return false;
    QTest::qWait(10);
  }
  return true;
}

class KeyAids : public ::testing::Test {
 protected:
  void SetUp() override {
    sender = std::make_shared<KeySender>();
    ASSERT_TRUE(sender->available()) << sender->unavailableReason().toStdString();
    edit = std::make_unique<QLineEdit>();
    edit->installEventFilter(&recorder);
    edit->resize(300, 40);
    edit->show();
    edit->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(edit.get()));
    edit->setFocus();
    ASSERT_TRUE(waitFor([&] { return edit->hasFocus(); }));
  }

  // Sends a marker key and waits for it: every key sent earlier on the same
  // connection has then been delivered, so the count before it is final.
  size_t pressesBeforeMarker() { return pressesBeforeMarkerAfter(0); }
  // The same from press `from` on: the presses between it and the new marker.
  size_t pressesBeforeMarkerAfter(size_t from) {
    const size_t before = recorder.presses.size();
    EXPECT_TRUE(sender->send("z"));
    EXPECT_TRUE(waitFor([&] {
      for (size_t i = before; i < recorder.presses.size(); ++i)
        if (recorder.presses[i].key == Qt::Key_Z) return true;
      return false;
    }));
    size_t n = from;
    while (n < recorder.presses.size() && recorder.presses[n].key != Qt::Key_Z) ++n;
    return n - from;
  }

  std::shared_ptr<KeySender> sender;
  KeyRecorder recorder;
  std::unique_ptr<QLineEdit> edit;
};

TEST_F(KeyAids, SenderTypesIntoTheFocusedWindowInOrder) {
  ASSERT_TRUE(sender->send("t"));
  ASSERT_TRUE(sender->send("{BackSpace}"));
  ASSERT_TRUE(sender->send("T~"));
  ASSERT_TRUE(waitFor([&] { return recorder.presses.size() >= 4; }));
  EXPECT_EQ(recorder.keys(), (std::vector<int>{Qt::Key_T, Qt::Key_Backspace, Qt::Key_T, Qt::Key_Return}));
  EXPECT_EQ(recorder.presses[0].text, "t") << "lower case, no Shift";
  EXPECT_EQ(recorder.presses[2].text, "T") << "upper case through Shift";
  EXPECT_EQ(edit->text(), "T");
}

TEST_F(KeyAids, SenderRefusesBadNotationAndSendsNothing) {
  QString error;
  EXPECT_FALSE(sender->send("t{Nope}", &error));
  EXPECT_TRUE(error.contains("Nope")) << error.toStdString();
  EXPECT_EQ(pressesBeforeMarker(), 0u);
}

TEST_F(KeyAids, YellowHandSendsTThenBackSpaceAndStopsWhenDisabled) {
  AutoKeyAid aid(AutoKeyAid::Kind::YellowHand, sender);
  QSignalSpy unavailable(&aid, &AutoKeyAid::unavailable);
  aid.setInterval(20);
  aid.setEnabled(true);
  EXPECT_TRUE(aid.isTicking());
  ASSERT_TRUE(waitFor([&] { return recorder.presses.size() >= 6; }));
  aid.setEnabled(false);
  EXPECT_FALSE(aid.isTicking());

  const size_t n = pressesBeforeMarker();
  ASSERT_GE(n, 6u);
  ASSERT_EQ(n % 2, 0u) << "each tick sends two keys";
  for (size_t i = 0; i < n; ++i)
    EXPECT_EQ(recorder.presses[i].key, i % 2 == 0 ? Qt::Key_T : Qt::Key_Backspace) << "press " << i;
  EXPECT_EQ(edit->text(), "z") << "every t was taken back by its Backspace";

  // Nothing more arrives after the marker once the aid is off: while a timer
  // of its interval fires five times, then a second marker, nothing comes
  // between the two markers.
  ASSERT_TRUE(timer_ticks::letTimerFire(20, 5));
  EXPECT_EQ(pressesBeforeMarkerAfter(n + 1), 0u);
  EXPECT_EQ(recorder.presses.size(), n + 2);
  EXPECT_EQ(unavailable.count(), 0);
}

TEST_F(KeyAids, EnterAidSendsReturn) {
  AutoKeyAid aid(AutoKeyAid::Kind::Enter, sender);
  aid.setInterval(30);
  aid.setEnabled(true);
  ASSERT_TRUE(waitFor([&] { return recorder.presses.size() >= 3; }));
  aid.setEnabled(false);
  const size_t n = pressesBeforeMarker();
  for (size_t i = 0; i < n; ++i) EXPECT_EQ(recorder.presses[i].key, Qt::Key_Return) << "press " << i;
}

TEST_F(KeyAids, IntervalZeroNeverFiresEvenWhenEnabled) {
  AutoKeyAid aid(AutoKeyAid::Kind::Enter, sender);
  aid.setInterval(0);
  aid.setEnabled(true);
  EXPECT_TRUE(aid.isEnabled());
  EXPECT_FALSE(aid.isTicking());
  // A 0 ms timer would have fired many times while one of 20 ms fires five times.
  ASSERT_TRUE(timer_ticks::letTimerFire(20, 5));
  EXPECT_EQ(pressesBeforeMarker(), 0u);

  // A later non-zero interval starts it; going back to 0 silences it again.
  aid.setInterval(20);
  EXPECT_TRUE(aid.isTicking());
  aid.setInterval(0);
  EXPECT_FALSE(aid.isTicking());
  aid.setInterval(70000);
  EXPECT_EQ(aid.interval(), 65535);
}

// The keys reach another program's focused window too (xev in its own process).
TEST(KeySenderOtherProgram, ReachesAnotherClientsFocusedWindow) {
  QProcess xev;
  xev.start("xev", {"-name", "morvane-key-receiver", "-event", "keyboard"});
  ASSERT_TRUE(xev.waitForStarted());
  QProcess search;
  search.start("xdotool", {"search", "--sync", "--name", "morvane-key-receiver"});
  ASSERT_TRUE(search.waitForFinished(20'000));
  const QString window = QString::fromLatin1(search.readAllStandardOutput()).split('\n').value(0).trimmed();
  ASSERT_FALSE(window.isEmpty());
  ASSERT_EQ(QProcess::execute("xdotool", {"windowfocus", "--sync", window}), 0);

  KeySender sender;
  ASSERT_TRUE(sender.available());
  ASSERT_TRUE(sender.send("t"));
  ASSERT_TRUE(sender.send("{BackSpace}"));
  ASSERT_TRUE(sender.send("~"));
  QByteArray out;
  const bool seen = waitFor([&] {
    xev.waitForReadyRead(50);
    out += xev.readAllStandardOutput();
    return out.contains("Return");
  });
  xev.kill();
  xev.waitForFinished();
  ASSERT_TRUE(seen) << out.toStdString();
  const auto t = out.indexOf("keysym 0x74, t)");
  const auto bs = out.indexOf("BackSpace");
  const auto ret = out.indexOf("Return");
  EXPECT_GE(t, 0);
  EXPECT_LT(t, bs);
  EXPECT_LT(bs, ret);
}

TEST(KeySenderWithoutDisplay, ReportsWhyAndTheAidSaysSo) {
  auto sender = std::make_shared<KeySender>(":97");
  EXPECT_FALSE(sender->available());
  EXPECT_TRUE(sender->unavailableReason().contains(":97")) << sender->unavailableReason().toStdString();
  QString error;
  EXPECT_FALSE(sender->send("t", &error));
  EXPECT_EQ(error, sender->unavailableReason());

  AutoKeyAid aid(AutoKeyAid::Kind::YellowHand, sender);
  QSignalSpy unavailable(&aid, &AutoKeyAid::unavailable);
  aid.tick();
  ASSERT_EQ(unavailable.count(), 1) << "one report per failed tick, not one per key";
  EXPECT_EQ(unavailable.at(0).at(0).toString(), sender->unavailableReason());

  // Switching the aid on reports at once, long before its first tick would.
  unavailable.clear();
  aid.setInterval(65535);
  aid.setEnabled(true);
  EXPECT_EQ(unavailable.count(), 0);  // queued behind the handler that switched it on
  QCoreApplication::processEvents();
  EXPECT_EQ(unavailable.count(), 1);
}

}  // namespace
