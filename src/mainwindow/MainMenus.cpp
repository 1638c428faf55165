#include "mainwindow/MainMenus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "mainwindow/Form1.h"

namespace {
using Entry = MainMenus::Entry;

Entry item(const char* name, const char* caption, MainMenus::Handler handler, int key = 0,
           MainMenus::ItemMember member = nullptr) {
  return Entry{QString::fromUtf8(name), QString::fromUtf8(caption), key, handler, {}, member, nullptr};
}
Entry separator(const char* name) { return Entry{QString::fromUtf8(name), QStringLiteral("-"), 0, nullptr, {}}; }
Entry menu(const char* name, const char* caption, QList<Entry> children, MainMenus::MenuMember member = nullptr) {
  return Entry{QString::fromUtf8(name), QString::fromUtf8(caption), 0, nullptr, std::move(children), nullptr, member};
}

void connectHandler(QAction* action, const Entry& e, Form1* owner) {
  if (!e.handler) return;
  const MainMenus::Handler handler = e.handler;
  QObject::connect(action, &QAction::triggered, owner, [owner, handler] { (owner->*handler)(); });
}

void fill(QMenu* target, const QList<Entry>& entries, MainMenus::Built& built, Form1* owner) {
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
    connectHandler(action, e, owner);
    if (e.itemMember) owner->*e.itemMember = action;
    built.items.insert(e.name, action);
  }
}
}  // namespace

const QList<MainMenus::Entry>& MainMenus::menuBar() {
  static const QList<Entry> table = {
      menu("zh", "帐号登录(&D)",
           {item("dl01", "001号", &Form1::dl01_Click, Qt::Key_F1, &Form1::dl01), item("dl02", "002号", &Form1::dl02_Click, Qt::Key_F2, &Form1::dl02),
            item("dl03", "003号", &Form1::dl03_Click, Qt::Key_F3, &Form1::dl03),
            separator("a"), item("dlzh", "登录帐号设置(&D)", &Form1::dlzh_Click), separator("g"), item("dly", "一键登录页(&L)", &Form1::dly_Click, Qt::Key_F7),
            item("ncdl", "农场登录页(&N)", &Form1::ncdl_Click, Qt::Key_F8), item("kjdl", "空间登录页(&K)", &Form1::kjdl_Click, Qt::Key_Delete),
            menu("qtdly", "其他登录页(&Q)",
                 {item("qqmuchang", "QQ牧  场(&M)", &Form1::qqmuchang_Click), item("qqhuateng", "QQ花  藤(&H)", &Form1::qqhuateng_Click), item("qqrzc", "QQ忍者村(&Z)", &Form1::qqrzc_Click)})}),
      item("shuaxin", "刷新网页(&F5)", &Form1::shuaxin_Click),
      menu("GNshezhi", "功能设置(&S)",
           {item("qidong", "启动设置(&Q)", &Form1::qidong_Click), item("gongju", "工具设置(&G)", &Form1::gongju_Click), item("dlzhsz", "登录帐号设置(&D)", &Form1::dlzhsz_Click),
            item("VIPshezhi", "VIP设置(&V)", &Form1::VIPshezhi_Click)}),
      menu("gj", "Tovik工具包(&G)",
           {item("djs", "装扮倒计时(&D)", &Form1::djs_Click, Qt::Key_F4), item("nmcsj", "农牧场数据(&J)", &Form1::nmcsj_Click, Qt::Key_F6), separator("d"),
            item("zhenduan", "QQ空间小诊所(&Z)", &Form1::zhenduan_Click), separator("c"), item("qq", "运行QQ", &Form1::qq_Click, Qt::Key_F12)}),
      menu("ck", "窗口(&C)", {item("zdh", "最大化(&D)", &Form1::zdh_Click), item("zxh", "最小化(&X)", &Form1::zxh_Click), separator("b"), item("end", "退出(&T)", &Form1::end_Click)}),
      menu("bz", "帮助(&H)",
           {menu("sm", "快捷(&S)", {item("kjjsm", " 快 捷 键 说 明 (&K)", &Form1::kjjsm_Click), item("kscd", "添加到开始菜单(&C)", nullptr)}),
            item("gy", "关于(&G)", &Form1::gy_Click)}),
      item("zdgjkg", "关闭自动工具", &Form1::zdgjkg_Click, 0, &Form1::zdgjkg),
  };
  return table;
}

const QList<MainMenus::Entry>& MainMenus::popups() {
  static const QList<Entry> table = {
      menu("yj", "右键",
           {item("bht", "后 退", &Form1::bht_Click), item("bqj", "前 进", &Form1::bqj_Click), item("bsx", "刷 新", &Form1::bsx_Click), separator("ba"), item("bqqkj", "QQ空间", &Form1::bqqkj_Click),
            item("bqqnc", "QQ农场", &Form1::bqqnc_Click), item("bqqmc", "QQ牧场", &Form1::bqqmc_Click)},
           &Form1::yj),
      menu("Mnu_Menu", "托盘",
           {item("aDRAVO", "官网(&X)", &Form1::aDRAVO_Click), separator("ab"),
            menu("agongj", "工具(&G)",
                 {item("adjs", "装扮倒计时(&D)", &Form1::adjs_Click), item("ancsj", "农牧场数据(&S)", &Form1::ancsj_Click), separator("a0a"),
                  item("ayxqq", "运行QQ(&Y)", &Form1::ayxqq_Click)}),
            item("ashezhi", "设置(&S)", &Form1::ashezhi_Click), item("aguany", "关于(&Y)", &Form1::aguany_Click), separator("a0"), item("aEND", "退出(&E)", &Form1::aEND_Click)},
           &Form1::Mnu_Menu),
  };
  return table;
}

MainMenus::Built MainMenus::build(QMenuBar* bar, Form1* owner) {
  Built built;
  for (const Entry& e : popups()) {
    QMenu* pop = new QMenu(e.caption, owner);
    pop->setObjectName(e.name);
    fill(pop, e.children, built, owner);
    if (e.menuMember) owner->*e.menuMember = pop;
    built.popups.insert(e.name, pop);
  }
  for (const Entry& e : menuBar()) {
    if (e.children.isEmpty()) {
      QAction* action = bar->addAction(e.caption);
      action->setObjectName(e.name);
      connectHandler(action, e, owner);
      if (e.itemMember) owner->*e.itemMember = action;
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
