#pragma once

#include <QList>
#include <QString>
#include <Qt>

#include "mainwindow/BrowserCommands.h"

// Every key a main window answers, in one table: where in the key's way it
// acts and what it does. The window's one dispatcher and its menus read it;
// nothing else decides a key.
namespace window_keys {

enum class Stage {
  // Taken where the window gets its input, before the page sees it, wherever
  // the focus is in the window: the browser commands.
  BeforePage,
  // Answered after the page was given the key and left it alone (no
  // preventDefault), as the system's browser control answered it in its
  // page; nothing while a box of the window has the focus.
  AfterPage,
  // A menu item's shortcut: reaches its item wherever the focus is in the
  // active window, the page's keys included (the page never keeps it).
  MenuItem,
};

struct Key {
  int key;  // Qt::Key
  Qt::KeyboardModifiers modifiers;
  Stage stage;
  // MenuItem for the menu items' keys: before the page, the item's shortcut
  // takes the key; after the page, the window triggers the item, whose
  // shortcut then only shows the key and yields it to whatever has the focus.
  browser_commands::Command command;
  // The item a MenuItem key triggers; for another key, the menu item whose
  // label names the key (刷新网页(&F5)) without the key being its shortcut; else empty.
  const char* menuItem;
};

const QList<Key>& table();
// The row of a key pressed with `modifiers` at `stage`, null when the key is
// nothing there. Before the page, the keypad's keys count as the main ones.
const Key* find(Stage stage, int key, Qt::KeyboardModifiers modifiers);
// The shortcut of the menu item named `item`, 0 when it has none.
int menuShortcut(const QString& item);
// How a key is written for the player: "Ctrl+M", "F5", "Del", "Alt+←".
QString keyText(int key, Qt::KeyboardModifiers modifiers);
// The key of a window command that a menu item carries out too, as the
// item shows it beside its label ("Ctrl+M"); empty when the item has none.
// The key stays the window's: it is not the item's shortcut.
QString keyBeside(const QString& item);
// The shortcut help: one row per thing the window's keys do, its keys read
// from the table, in the order the player meets them. Every row of the
// table is in it.
struct HelpRow {
  QString what;
  QString keys;
};
QList<HelpRow> helpRows();
// Whether the menu item's shortcut waits for the page: it acts only on a key
// the page (or a box of the window) leaves alone.
bool shortcutAfterPage(const QString& item);

}  // namespace window_keys
