#include "mainwindow/MainMenus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {
using Entry = MainMenus::Entry;

Entry item(const char* name, const char* caption, int key = 0) {
  return Entry{QString::fromUtf8(name), QString::fromUtf8(caption), key, {}};
}
Entry menu(const char* name, const char* caption, QList<Entry> children) {
  return Entry{QString::fromUtf8(name), QString::fromUtf8(caption), 0, std::move(children)};
}

void fill(QMenu* target, const QList<Entry>& entries, MainMenus::Built& built, QWidget* owner) {
  for (const Entry& e : entries) {
    QAction* action = nullptr;
    if (!e.children.isEmpty()) {
      QMenu* sub = new QMenu(e.caption, owner);
      sub->setObjectName(e.name);
      fill(sub, e.children, built, owner);
      action = target->addMenu(sub);
    } else if (e.caption == QLatin1String("-")) {
      action = target->addSeparator();
    } else {
      action = target->addAction(e.caption);
      if (e.key != 0) {
        action->setShortcut(QKeySequence(e.key));
        action->setShortcutContext(Qt::WindowShortcut);
      }
    }
    action->setObjectName(e.name);
    built.items.insert(e.name, action);
  }
}
}  // namespace

const QList<MainMenus::Entry>& MainMenus::menuBar() {
  static const QList<Entry> table = {
      menu("zh", "帐号登录(&D)",
           {item("dl01", "001号", Qt::Key_F1), item("dl02", "002号", Qt::Key_F2), item("dl03", "003号", Qt::Key_F3),
            item("a", "-"), item("dlzh", "登录帐号设置(&D)"), item("g", "-"), item("dly", "一键登录页(&L)", Qt::Key_F7),
            item("ncdl", "农场登录页(&N)", Qt::Key_F8), item("kjdl", "空间登录页(&K)", Qt::Key_Delete),
            menu("qtdly", "其他登录页(&Q)",
                 {item("qqmuchang", "QQ牧  场(&M)"), item("qqhuateng", "QQ花  藤(&H)"), item("qqrzc", "QQ忍者村(&Z)")})}),
      item("shuaxin", "刷新网页(&F5)"),
      menu("GNshezhi", "功能设置(&S)",
           {item("qidong", "启动设置(&Q)"), item("gongju", "工具设置(&G)"), item("dlzhsz", "登录帐号设置(&D)"),
            item("VIPshezhi", "VIP设置(&V)")}),
      menu("gj", "Tovik工具包(&G)",
           {item("djs", "装扮倒计时(&D)", Qt::Key_F4), item("nmcsj", "农牧场数据(&J)", Qt::Key_F6), item("d", "-"),
            item("zhenduan", "QQ空间小诊所(&Z)"), item("c", "-"), item("qq", "运行QQ", Qt::Key_F12)}),
      menu("ck", "窗口(&C)", {item("zdh", "最大化(&D)"), item("zxh", "最小化(&X)"), item("b", "-"), item("end", "退出(&T)")}),
      menu("bz", "帮助(&H)",
           {menu("sm", "快捷(&S)", {item("kjjsm", " 快 捷 键 说 明 (&K)"), item("kscd", "添加到开始菜单(&C)")}),
            item("gy", "关于(&G)")}),
      item("zdgjkg", "关闭自动工具"),
  };
  return table;
}

const QList<MainMenus::Entry>& MainMenus::popups() {
  static const QList<Entry> table = {
      menu("yj", "右键",
           {item("bht", "后 退"), item("bqj", "前 进"), item("bsx", "刷 新"), item("ba", "-"), item("bqqkj", "QQ空间"),
            item("bqqnc", "QQ农场"), item("bqqmc", "QQ牧场")}),
      menu("Mnu_Menu", "托盘",
           {item("aDRAVO", "官网(&X)"), item("ab", "-"),
            menu("agongj", "工具(&G)",
                 {item("adjs", "装扮倒计时(&D)"), item("ancsj", "农牧场数据(&S)"), item("a0a", "-"),
                  item("ayxqq", "运行QQ(&Y)")}),
            item("ashezhi", "设置(&S)"), item("aguany", "关于(&Y)"), item("a0", "-"), item("aEND", "退出(&E)")}),
  };
  return table;
}

MainMenus::Built MainMenus::build(QMenuBar* bar, QWidget* owner) {
  Built built;
  for (const Entry& e : popups()) {
    QMenu* pop = new QMenu(e.caption, owner);
    pop->setObjectName(e.name);
    fill(pop, e.children, built, owner);
    built.popups.insert(e.name, pop);
  }
  for (const Entry& e : menuBar()) {
    if (e.children.isEmpty()) {
      QAction* action = bar->addAction(e.caption);
      action->setObjectName(e.name);
      built.items.insert(e.name, action);
      continue;
    }
    QMenu* sub = new QMenu(e.caption, owner);
    sub->setObjectName(e.name);
    fill(sub, e.children, built, owner);
    QAction* action = bar->addMenu(sub);
    action->setObjectName(e.name);
    built.items.insert(e.name, action);
  }
  return built;
}
