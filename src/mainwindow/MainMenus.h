#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class Form1;

// The main window's menu tree as data: names, captions, shortcut keys,
// handlers and order of the menu bar and the two pop-up menus.
class MainMenus {
 public:
  using Handler = void (Form1::*)();
  using ItemMember = QAction* Form1::*;
  using MenuMember = QMenu* Form1::*;
  struct Entry {
    QString name;
    QString caption;  // "-" is a separator
    int key = 0;      // Qt::Key, 0 when none
    Handler handler = nullptr;  // what the item does; null for separators, submenus and inert items
    QList<Entry> children;
    ItemMember itemMember = nullptr;  // the owner's member that gets the item, for items it changes later
    MenuMember menuMember = nullptr;  // the owner's member that gets a pop-up menu
  };

  static const QList<Entry>& menuBar();
  static const QList<Entry>& popups();  // "yj" and "Mnu_Menu"

  struct Built {
    QHash<QString, QAction*> items;  // every named item, separators included
    QHash<QString, QMenu*> popups;   // the two pop-up menus by name
  };
  // Creates the menu bar entries and the pop-up menus (parented to `owner`),
  // each item triggering its handler on `owner` and stored in its member.
  static Built build(QMenuBar* bar, Form1* owner);
};
