#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;
class PageWatch;

// What the browser area shows while its page is dead or hung: what
// happened, the page's address, and the player's choices (reload; for a hung
// page also wait). A part of the window, not a dialog: it takes no focus
// from another window.
class PageTroublePanel : public QWidget {
  Q_OBJECT
 public:
  PageTroublePanel(PageWatch& watch, QWidget* parent);

  QPushButton* reloadButton() const { return m_reload; }
  QPushButton* waitButton() const { return m_wait; }
  QString title() const;
  QString detail() const;

 private:
  void update();

  PageWatch& m_watch;
  QLabel* m_title;
  QLabel* m_detail;
  QPushButton* m_reload;
  QPushButton* m_wait;
  QTimer* m_countdown;
};
