/*
 * Builds an overlay that covers its parent and shows a PageWatch's trouble: a large title, a
 * detail text made of the watch's reason, a hint for the state and the troubled address, and
 * reload and wait buttons wired straight to the watch's own choices. All display work happens in
 * update, which runs once at construction, again on every stateChanged, and every half second
 * while an automatic reload counts down. An alive page hides the panel; any other state stretches
 * it over the parent and raises it above the view.
 */
#include "web/PageTroublePanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "web/PageWatch.h"

PageTroublePanel::PageTroublePanel(PageWatch& watch, QWidget* parent) : QWidget(parent), m_watch(watch) {
  setObjectName(QStringLiteral("pageTrouble"));
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(0xf4, 0xf4, 0xf4));
  setPalette(p);
  m_title = new QLabel(this);
  QFont big = m_title->font();
  big.setPointSizeF(big.pointSizeF() * 1.5);
  big.setBold(true);
  m_title->setFont(big);
  m_detail = new QLabel(this);
  m_detail->setWordWrap(true);
  m_detail->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_reload = new QPushButton(QStringLiteral("重新加载"), this);
  m_wait = new QPushButton(QStringLiteral("等待"), this);
  // Neither button ever takes keyboard focus, so a click leaves focus where it was.
  for (QPushButton* b : {m_reload, m_wait}) b->setFocusPolicy(Qt::NoFocus);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_wait);
  buttons->addWidget(m_reload);
  buttons->addStretch();
  auto* box = new QVBoxLayout(this);
  box->addStretch(2);
  box->addWidget(m_title, 0, Qt::AlignHCenter);
  box->setContentsMargins(40, 0, 40, 0);
  box->addWidget(m_detail);
  box->addSpacing(12);
  box->addLayout(buttons);
  box->addStretch(3);
  m_countdown = new QTimer(this);
  // The ticks only re-run update, so the seconds shown are refreshed twice a second.
  m_countdown->setInterval(500);
  connect(m_countdown, &QTimer::timeout, this, &PageTroublePanel::update);
  connect(m_reload, &QPushButton::clicked, &m_watch, &PageWatch::reload);
  connect(m_wait, &QPushButton::clicked, &m_watch, &PageWatch::keepWaiting);
  connect(&m_watch, &PageWatch::stateChanged, this, &PageTroublePanel::update);
  update();
}

QString PageTroublePanel::title() const { return m_title->text(); }
QString PageTroublePanel::detail() const { return m_detail->text(); }

// For an alive page it returns before touching the labels: the old text stays but is hidden with
// the panel.
void PageTroublePanel::update() {
  const PageWatch::State state = m_watch.state();
  const QString address = m_watch.troubledUrl().toDisplayString();
  QString text = m_watch.reason();
  switch (state) {
    case PageWatch::State::Alive:
      m_countdown->stop();
      hide();
      return;
    case PageWatch::State::Hung:
      m_title->setText(QStringLiteral("网页没有响应"));
      text += QStringLiteral("\n可以等待它恢复，或重新加载网页。");
      break;
    case PageWatch::State::Dead:
      m_title->setText(QStringLiteral("网页已停止运行"));
      text += QStringLiteral("\n登录状态和游戏的本地存档仍然保留，重新加载即可继续。");
      break;
    case PageWatch::State::Unreachable:
      m_title->setText(QStringLiteral("无法打开网页"));
      text += QStringLiteral("\n网络恢复后重新加载即可。");
      break;
    case PageWatch::State::Reloading:
      m_title->setText(QStringLiteral("网页已停止运行"));
      // Rounded up to whole seconds: 2100 ms left shows 3, 400 ms shows 1, and -1 (no reload due)
      // gives 0, which qMax lifts to 1.
      text += QStringLiteral("\n%1 秒后自动重新加载。").arg(qMax(1, (m_watch.msToReload() + 999) / 1000));
      // Started only when idle, so each tick does not reset the interval it is running on.
      if (!m_countdown->isActive()) m_countdown->start();
      break;
  }
  m_detail->setText(text + QStringLiteral("\n") + address);
  m_wait->setVisible(state == PageWatch::State::Hung);
  // Any other troubled state ends the ticking a Reloading state began.
  if (state != PageWatch::State::Reloading) m_countdown->stop();
  // Re-fitted at each showing so the panel covers the whole parent.
  if (parentWidget()) setGeometry(parentWidget()->rect());
  show();
  // Raised so it sits above the view it shares the parent with.
  raise();
}
