#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the command line asks for: at most one argument, the name of a page
// of the page table or an http(s) address on a game host, optionally after
// `--account N` (N = 1 to 3, a stored account's own window); `--help` and
// `--version` as GNU programs answer them. No argument starts as always.
class LaunchArguments {
 public:
  enum class Action { Start, Help, Version, Error };

  struct NamedPage {
    QString name;     // the argument, also the desktop entry's action
    QString caption;  // as the program's menus name the page
    QString url;
  };

  // The arguments after the program's name.
  static LaunchArguments parse(const QStringList& arguments);
  // The pages that have a name on the command line, in the desktop entry's order.
  static QList<NamedPage> namedPages();
  // Whether `url` is an address the program may be started on.
  static bool isGameAddress(const QString& url);

  Action action() const { return m_action; }
  // The page to open; empty for the program's own first page.
  QString page() const { return m_page; }
  // The stored account whose window is asked for (1 to 3); 0 for none.
  int account() const { return m_account; }
  // One line, for stderr, when action() is Error.
  QString error() const { return m_error; }

  static QString helpText(const QString& programName);
  static QString versionText(const QString& version);

 private:
  Action m_action = Action::Start;
  QString m_page;
  int m_account = 0;
  QString m_error;
};
