#pragma once

#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QString>

#include "mainwindow/WindowKeys.h"

// The main window's menu tree as data: names, captions, handlers and order
// of the menu bar and the two pop-up menus. A template over the window class,
// so the menus know its handlers without this file depending on the window's
// own. The items' shortcut keys come from the window's key table.
template <class Window>
class MainMenus {
 public:
  using Handler = void (Window::*)();
  using ItemMember = QAction* Window::*;
  using MenuMember = QMenu* Window::*;
  struct Entry {
    QString name;
    QString caption;  // "-" is a separator
    Handler handler = nullptr;  // what the item does; null for separators, submenus and inert items
    QList<Entry> children;
    ItemMember itemMember = nullptr;  // the window's member that gets the item, for items it changes later
    MenuMember menuMember = nullptr;  // the window's member that gets a pop-up menu
  };

  struct Built {
    QHash<QString, QAction*> items;  // every named item, separators included
    QHash<QString, QMenu*> popups;   // the two pop-up menus by name
  };

  static const QList<Entry>& menuBar() {
    static const QList<Entry> table = {
        menu("zh", "帐号登录(&D)",
             {item("dl01", "001号", &Window::dl01_Click, &Window::dl01), item("dl02", "002号", &Window::dl02_Click, &Window::dl02),
              item("dl03", "003号", &Window::dl03_Click, &Window::dl03),
              separator("a"), item("dlzh", "登录帐号设置(&D)", &Window::dlzh_Click), separator("g"), item("dly", "一键登录页(&L)", &Window::dly_Click),
              item("ncdl", "农场登录页(&N)", &Window::ncdl_Click), item("kjdl", "空间登录页(&K)", &Window::kjdl_Click),
              menu("qtdly", "其他登录页(&Q)",
                   {item("qqmuchang", "QQ牧  场(&M)", &Window::qqmuchang_Click), item("qqhuateng", "QQ花  藤(&H)", &Window::qqhuateng_Click), item("qqrzc", "QQ忍者村(&Z)", &Window::qqrzc_Click)})}),
        item("shuaxin", "刷新网页(&F5)", &Window::shuaxin_Click),
        menu("GNshezhi", "功能设置(&S)",
             {item("qidong", "启动设置(&Q)", &Window::qidong_Click), item("gongju", "工具设置(&G)", &Window::gongju_Click), item("dlzhsz", "登录帐号设置(&D)", &Window::dlzhsz_Click),
              item("VIPshezhi", "VIP设置(&V)", &Window::VIPshezhi_Click)}),
        menu("gj", "Tovik工具包(&G)",
             {item("djs", "装扮倒计时(&D)", &Window::djs_Click), item("nmcsj", "农牧场数据(&J)", &Window::nmcsj_Click), separator("d"),
              item("zhenduan", "QQ空间小诊所(&Z)", &Window::zhenduan_Click), separator("c"), item("qq", "运行QQ", &Window::qq_Click)}),
        menu("ck", "窗口(&C)", {item("zdh", "最大化(&D)", &Window::zdh_Click), item("zxh", "最小化(&X)", &Window::zxh_Click),
                                separator("zhck"), item("zhck1", "帐号1窗口(&1)", &Window::zhck1_Click),
                                item("zhck2", "帐号2窗口(&2)", &Window::zhck2_Click), item("zhck3", "帐号3窗口(&3)", &Window::zhck3_Click),
                                separator("ym"),
                                menu("wy", "网页(&W)",
                                     {item("jingyin", "静音(&M)", &Window::jingyin_Click, &Window::jingyin),
                                      item("fangda", "放大(&I)", &Window::fangda_Click), item("suoxiao", "缩小(&O)", &Window::suoxiao_Click),
                                      item("shiji", "实际大小(&R)", &Window::shiji_Click), separator("wya"),
                                      item("quanping", "全屏(&F)", &Window::quanping_Click),
                                      item("jietu", "保存网页截图(&S)", &Window::jietu_Click)}),
                                separator("b"), item("end", "退出(&T)", &Window::end_Click)}),
        menu("bz", "帮助(&H)",
             {menu("sm", "快捷(&S)", {item("kjjsm", " 快 捷 键 说 明 (&K)", &Window::kjjsm_Click), item("kscd", "添加到开始菜单(&C)", nullptr)}),
              item("gy", "关于(&G)", &Window::gy_Click)}),
        item("zdgjkg", "关闭自动工具", &Window::zdgjkg_Click, &Window::zdgjkg),
    };
    return table;
  }

  // "yj" and "Mnu_Menu".
  static const QList<Entry>& popups() {
    static const QList<Entry> table = {
        menu("yj", "右键",
             {item("bht", "后 退", &Window::bht_Click), item("bqj", "前 进", &Window::bqj_Click), item("bsx", "刷 新", &Window::bsx_Click), separator("ba"), item("bqqkj", "QQ空间", &Window::bqqkj_Click),
              item("bqqnc", "QQ农场", &Window::bqqnc_Click), item("bqqmc", "QQ牧场", &Window::bqqmc_Click)},
             &Window::yj),
        menu("Mnu_Menu", "托盘",
             {item("aDRAVO", "官网(&X)", &Window::aDRAVO_Click), separator("ab"),
              menu("agongj", "工具(&G)",
                   {item("adjs", "装扮倒计时(&D)", &Window::adjs_Click), item("ancsj", "农牧场数据(&S)", &Window::ancsj_Click), separator("a0a"),
                    item("ayxqq", "运行QQ(&Y)", &Window::ayxqq_Click)}),
              item("ashezhi", "设置(&S)", &Window::ashezhi_Click), item("aguany", "关于(&Y)", &Window::aguany_Click),
              menu("azhck", "帐号窗口(&Z)",
                   {item("azhck1", "帐号1窗口(&1)", &Window::zhck1_Click), item("azhck2", "帐号2窗口(&2)", &Window::zhck2_Click),
                    item("azhck3", "帐号3窗口(&3)", &Window::zhck3_Click)}),
              separator("a0"), item("aEND", "退出(&E)", &Window::aEND_Click)},
             &Window::Mnu_Menu),
    };
    return table;
  }

  // Creates the menu bar entries and the pop-up menus (parented to `owner`),
  // each item triggering its handler on `owner` and stored in its member.
  static Built build(QMenuBar* bar, Window* owner) {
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
        wire(action, e, built, owner);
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

 private:
  static Entry item(const char* name, const char* caption, Handler handler, ItemMember member = nullptr) {
    return Entry{QString::fromUtf8(name), QString::fromUtf8(caption), handler, {}, member, nullptr};
  }
  static Entry separator(const char* name) { return Entry{QString::fromUtf8(name), QStringLiteral("-"), nullptr, {}}; }
  static Entry menu(const char* name, const char* caption, QList<Entry> children, MenuMember member = nullptr) {
    return Entry{QString::fromUtf8(name), QString::fromUtf8(caption), nullptr, std::move(children), nullptr, member};
  }

  // Connects the item to its handler, stores it in its member and lists it.
  static void wire(QAction* action, const Entry& e, Built& built, Window* owner) {
    if (e.handler) {
      const Handler handler = e.handler;
      QObject::connect(action, &QAction::triggered, owner, [owner, handler] { (owner->*handler)(); });
    }
    if (e.itemMember) owner->*e.itemMember = action;
    built.items.insert(e.name, action);
  }

  static void fill(QMenu* target, const QList<Entry>& entries, Built& built, Window* owner) {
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
        // A window key the item shares is shown beside it, not made its shortcut.
        if (const QString key = window_keys::keyBeside(e.name); !key.isEmpty())
          action->setText(e.caption + QLatin1Char('\t') + key);
        if (const int key = window_keys::menuShortcut(e.name)) {
          action->setShortcut(QKeySequence(key));
          action->setShortcutContext(Qt::WindowShortcut);
          // Also the window's own: the key works while the menu bar is hidden (full screen).
          owner->addAction(action);
        }
      }
      action->setObjectName(e.name);
      wire(action, e, built, owner);
    }
  }
};
