#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class KeyOutput;

// One keystroke aid: a timer that, while enabled and with an interval above
// 0, sends its keystrokes on every tick to the focused window.
class AutoKeyAid : public QObject {
  Q_OBJECT
 public:
  enum class Kind {
    YellowHand,  // "t", then "{BackSpace}", as two separate sends
    Enter,       // "~"
  };

  // `output` may be shared by several aids; null: the aid routes its keys
  // itself (our focused window, else the X server), opened on first need.
  explicit AutoKeyAid(Kind kind, std::shared_ptr<KeyOutput> output = {}, QObject* parent = nullptr);
  ~AutoKeyAid() override;

  Kind kind() const { return m_kind; }
  // The keystroke strings sent by one tick, in order.
  QStringList notations() const;

  // Interval in whole milliseconds, clamped to 0..65535; 0 never fires.
  void setInterval(int ms);
  int interval() const { return m_interval; }

  // What the check box's click handler does: ticked → enabled.
  void setEnabled(bool enabled);
  bool isEnabled() const { return m_enabled; }
  // While paused (the page it types into is dead or hung) an enabled aid
  // sends nothing; unpaused it goes on as the player left it.
  void setPaused(bool paused);
  bool isPaused() const { return m_paused; }
  // True while the timer is actually running (enabled, not paused, interval above 0).
  bool isTicking() const { return m_timer.isActive(); }
  // Milliseconds until the next tick; -1 while not ticking.
  int msToNextTick() const { return m_timer.isActive() ? m_timer.remainingTime() : -1; }

  // Runs `work`, which holds the UI thread for up to `workMs`, where it
  // makes no tick of `aids` late: now when no tick falls due within
  // `workMs`, else just after the nearest tick. `context` going away drops it.
  static void runClearOfTicks(const QList<const AutoKeyAid*>& aids, int workMs, QObject* context,
                              std::function<void()> work);

 public slots:
  // One tick: send the keystrokes. The aid's own timer calls this.
  void tick();

 signals:
  // Keys cannot be sent (no X11 display); emitted on each tick that fails.
  void unavailable(const QString& reason);
  // A tick sent nothing because no window it can reach has the focus; the
  // timer goes on and later ticks send again.
  void heldBack(const QString& reason);
  // A tick has handed all its keys to the display.
  void sent();

 private:
  void apply();

  Kind m_kind;
  std::shared_ptr<KeyOutput> m_sender;
  void ensureOutput();
  QTimer m_timer;
  int m_interval = 0;
  bool m_enabled = false;
  bool m_paused = false;
};
