#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a session's logout, Ctrl+C in a
// terminal) into a Qt signal delivered by the event loop, so the program can
// end as if the user closed it and its browser stores are written out.
class TerminationSignals : public QObject {
  Q_OBJECT
 public:
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;

 signals:
  void terminationRequested();

 private:
  QSocketNotifier* m_notifier = nullptr;
};
