#include "mainwindow/WindowKeys.h"

#include <QStringList>
#include <functional>

namespace window_keys {

namespace {
using browser_commands::Command;
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;
}  // namespace

const QList<Key>& table() {
  static const QList<Key> keys = {
      {Qt::Key_M, kCtrl, Stage::BeforePage, Command::ToggleMute, "jingyin"},
      // "+" is Shift+= on most layouts: both, with Shift or without.
      {Qt::Key_Equal, kCtrl, Stage::BeforePage, Command::ZoomIn, "fangda"},
      {Qt::Key_Equal, kCtrlShift, Stage::BeforePage, Command::ZoomIn, ""},
      {Qt::Key_Plus, kCtrl, Stage::BeforePage, Command::ZoomIn, ""},
      {Qt::Key_Plus, kCtrlShift, Stage::BeforePage, Command::ZoomIn, ""},
      {Qt::Key_Minus, kCtrl, Stage::BeforePage, Command::ZoomOut, "suoxiao"},
      {Qt::Key_0, kCtrl, Stage::BeforePage, Command::ZoomReset, "shiji"},
      // Ctrl+S alone stays the page's.
      {Qt::Key_S, kCtrlShift, Stage::BeforePage, Command::SaveScreenshot, "jietu"},
      // Only while the page holds the screen; otherwise the page's.
      {Qt::Key_Escape, kNone, Stage::BeforePage, Command::ExitFullScreen, ""},

      // Exactly these modifiers: Backspace and Ctrl+R are left to the page,
      // where a game or a text field may want them.
      {Qt::Key_F5, kNone, Stage::AfterPage, Command::Reload, "shuaxin"},
      {Qt::Key_Left, kAlt, Stage::AfterPage, Command::GoBack, ""},
      {Qt::Key_Right, kAlt, Stage::AfterPage, Command::GoForward, ""},
      {Qt::Key_F11, kNone, Stage::AfterPage, Command::ToggleFullScreen, "quanping"},
      // Delete edits a text field: the page's or a box's first, the login page only when left alone.
      {Qt::Key_Delete, kNone, Stage::AfterPage, Command::MenuItem, "kjdl"},

      {Qt::Key_F1, kNone, Stage::MenuItem, Command::MenuItem, "dl01"},
      {Qt::Key_F2, kNone, Stage::MenuItem, Command::MenuItem, "dl02"},
      {Qt::Key_F3, kNone, Stage::MenuItem, Command::MenuItem, "dl03"},
      {Qt::Key_F4, kNone, Stage::MenuItem, Command::MenuItem, "djs"},
      {Qt::Key_F6, kNone, Stage::MenuItem, Command::MenuItem, "nmcsj"},
      {Qt::Key_F7, kNone, Stage::MenuItem, Command::MenuItem, "dly"},
      {Qt::Key_F8, kNone, Stage::MenuItem, Command::MenuItem, "ncdl"},
      {Qt::Key_F12, kNone, Stage::MenuItem, Command::MenuItem, "qq"},
  };
  return keys;
}

const Key* find(Stage stage, int key, Qt::KeyboardModifiers modifiers) {
  if (stage == Stage::BeforePage) modifiers &= ~Qt::KeypadModifier;
  for (const Key& row : table())
    if (row.stage == stage && row.key == key && row.modifiers == modifiers) return &row;
  return nullptr;
}

int menuShortcut(const QString& item) {
  for (const Key& row : table())
    if (row.command == browser_commands::Command::MenuItem && item == QLatin1String(row.menuItem)) return row.key;
  return 0;
}

QString keyText(int key, Qt::KeyboardModifiers modifiers) {
  QString text;
  if (modifiers & Qt::ControlModifier) text += QStringLiteral("Ctrl+");
  if (modifiers & Qt::AltModifier) text += QStringLiteral("Alt+");
  if (modifiers & Qt::ShiftModifier) text += QStringLiteral("Shift+");
  if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return text + QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
  switch (key) {
    case Qt::Key_Delete: return text + QStringLiteral("Del");
    case Qt::Key_Escape: return text + QStringLiteral("Esc");
    case Qt::Key_Left: return text + QStringLiteral("←");
    case Qt::Key_Right: return text + QStringLiteral("→");
    default: break;
  }
  // Letters, digits and signs are their own character.
  if (key > 0x20 && key < 0x7f) return text + QChar(key);
  return text + QStringLiteral("?");
}

QString keyBeside(const QString& item) {
  for (const Key& row : table())
    if (row.command != browser_commands::Command::MenuItem && item == QLatin1String(row.menuItem))
      return keyText(row.key, row.modifiers);
  return {};
}

QList<HelpRow> helpRows() {
  using browser_commands::Command;
  // Each row names what it covers: menu items by name, other commands by their command.
  struct Entry {
    const char* what;
    QList<const char*> items;
    QList<Command> commands;
  };
  static const Entry entries[] = {
      {"帐号密码输入", {"dl01", "dl02", "dl03"}, {}},
      {"装扮倒计时工具", {"djs"}, {}},
      {"网页刷新", {}, {Command::Reload}},
      {"农牧场数据", {"nmcsj"}, {}},
      {"一键登录页", {"dly"}, {}},
      {"农场登录页", {"ncdl"}, {}},
      {"空间登录页", {"kjdl"}, {}},
      {"运行QQ程序", {"qq"}, {}},
      {"后退  前进", {}, {Command::GoBack, Command::GoForward}},
      {"全屏  退出全屏", {}, {Command::ToggleFullScreen, Command::ExitFullScreen}},
      {"静音", {}, {Command::ToggleMute}},
      {"放大  缩小", {}, {Command::ZoomIn, Command::ZoomOut}},
      {"实际大小", {}, {Command::ZoomReset}},
      {"保存网页截图", {}, {Command::SaveScreenshot}},
  };
  // The first key of each item or command: its other rows are the same key
  // typed another way ("+" with or without Shift).
  const auto firstRow = [](const std::function<bool(const Key&)>& match) -> const Key* {
    for (const Key& row : table())
      if (match(row)) return &row;
    return nullptr;
  };
  const auto shown = [](const Key& row) {
    return row.key == Qt::Key_Delete ? QStringLiteral("Delete(Del)") : keyText(row.key, row.modifiers);
  };
  QList<HelpRow> rows;
  for (const Entry& e : entries) {
    QStringList keys;
    for (const char* item : e.items)
      if (const Key* row = firstRow([&](const Key& k) { return k.command == Command::MenuItem && qstrcmp(k.menuItem, item) == 0; }))
        keys << shown(*row);
    for (Command command : e.commands)
      if (const Key* row = firstRow([&](const Key& k) { return k.command == command; })) keys << shown(*row);
    rows.append({QString::fromUtf8(e.what), keys.join(QStringLiteral("  "))});
  }
  return rows;
}

bool shortcutAfterPage(const QString& item) {
  for (const Key& row : table())
    if (row.command == browser_commands::Command::MenuItem && item == QLatin1String(row.menuItem))
      return row.stage == Stage::AfterPage;
  return false;
}

}  // namespace window_keys
