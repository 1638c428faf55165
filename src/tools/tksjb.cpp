#include "tools/tksjb.h"

#include <QMenu>
#include <QMenuBar>

#include "core/Hosts.h"
#include "web/WebBrowser.h"

using tool_window::twips;
using tool_window::twipsRect;

namespace {

QAction* command(QMenu* menu, const QString& name, const QString& caption, Qt::Key key) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  a->setShortcut(QKeySequence(key));
  // F1..F4 belong to this window only; the main window has its own F1..F4.
  a->setShortcutContext(Qt::WindowShortcut);
  return a;
}

}  // namespace

QString tksjb::imageUrl(const QString& path) { return hosts::url(hosts::fanSite(), path); }

tksjb::tksjb(BrowserProfile& profile) : QWidget(nullptr) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("农牧场数据包 - Tovik工作室数据中心"));

  menu = new QMenuBar(this);
  ncsj = menu->addMenu(QStringLiteral("农场作物数据(&N)"));
  ncsj->menuAction()->setObjectName(QStringLiteral("ncsj"));
  nc01 = command(ncsj, QStringLiteral("nc01"), QStringLiteral("商店购买作物(&S)"), Qt::Key_F1);
  nc02 = command(ncsj, QStringLiteral("nc02"), QStringLiteral("活动赠送作物(&H)"), Qt::Key_F3);
  mcsj = menu->addMenu(QStringLiteral("牧场动物数据(&M)"));
  mcsj->menuAction()->setObjectName(QStringLiteral("mcsj"));
  mc01 = command(mcsj, QStringLiteral("mc01"), QStringLiteral("动物数据(&D)"), Qt::Key_F2);
  mc02 = command(mcsj, QStringLiteral("mc02"), QStringLiteral("窝棚数据(&W)"), Qt::Key_F4);
  shuaxin = menu->addAction(QStringLiteral("刷新数据(&F5)"));
  shuaxin->setObjectName(QStringLiteral("shuaxin"));
  connect(nc01, &QAction::triggered, this, &tksjb::nc01_Click);
  connect(nc02, &QAction::triggered, this, &tksjb::nc02_Click);
  connect(mc01, &QAction::triggered, this, &tksjb::mc01_Click);
  connect(mc02, &QAction::triggered, this, &tksjb::mc02_Click);
  connect(shuaxin, &QAction::triggered, this, &tksjb::shuaxin_Click);

  // The client area has the design size; the menu bar sits above it.
  auto* client = new QWidget(this);
  client->setFixedSize(twips(9525), twips(9705));
  WebBrowser1 = new WebBrowser(profile, client);
  WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
  WebBrowser1->setSilent(true);
  WebBrowser1->setGeometry(twipsRect(0, 0, 9495, 9735));

  tool_window::stackMenuAndClient(this, menu, client);
}

void tksjb::Form_Load() {
  tool_window::makeTopmost(this);
  nc01_Click();
}

void tksjb::nc01_Click() { WebBrowser1->Navigate(imageUrl(QStringLiteral("/news/2009/happyfarm/1.gif"))); }
void tksjb::nc02_Click() { WebBrowser1->Navigate(imageUrl(QStringLiteral("/news/2009/happyfarm/1c.gif"))); }
void tksjb::mc01_Click() { WebBrowser1->Navigate(imageUrl(QStringLiteral("/news/2009/happyfarm/m0.gif"))); }
void tksjb::mc02_Click() { WebBrowser1->Navigate(imageUrl(QStringLiteral("/news/2009/happyfarm/mu.gif"))); }
void tksjb::shuaxin_Click() { WebBrowser1->Refresh(); }
