/*
 * Turns the program's argument list into one LaunchArguments. Qt's own options are dropped first.
 * An optional leading --account slot is read next. The one argument left is then matched as
 * --help, --version, a named page or a game address, and anything else gives an Error with a
 * one-line message. namedPages feeds the parser, the error text and the help text alike, and
 * isGameAddress limits addresses to http or https on the game hosts.
 */
#include "navigation/LaunchArguments.h"

#include <QUrl>
#include <utility>

#include "core/Hosts.h"
#include "core/PageTable.h"

namespace {

// isGameAddress compares the lower-cased host with these exactly, so a subdomain of one of them
// does not match.
QStringList gameHosts() {
  return {hosts::qzoneHome(), hosts::qzoneApp(), hosts::qzoneShort(), hosts::farmStatic(), hosts::personalPage()};
}

// The accepted names for the error message, joined in table order, e.g. "farm, pasture, flower,
// ninja, login".
QString nameList() {
  QStringList names;
  for (const LaunchArguments::NamedPage& page : LaunchArguments::namedPages()) names << page.name;
  return names.join(QStringLiteral(", "));
}

// Qt's own options, read by the application object and left alone here
// (one dash or two, as Qt takes them); true for those taking a value.
const QList<std::pair<QLatin1String, bool>>& qtOptions() {
  static const QList<std::pair<QLatin1String, bool>> table = {
      {QLatin1String("platform"), true},   {QLatin1String("platformpluginpath"), true}, {QLatin1String("platformtheme"), true},
      {QLatin1String("plugin"), true},     {QLatin1String("qwindowgeometry"), true},    {QLatin1String("qwindowicon"), true},
      {QLatin1String("qwindowtitle"), true}, {QLatin1String("session"), true},          {QLatin1String("display"), true},
      {QLatin1String("name"), true},       {QLatin1String("geometry"), true},           {QLatin1String("style"), true},
      {QLatin1String("stylesheet"), true}, {QLatin1String("reverse"), false},           {QLatin1String("nograb"), false},
      {QLatin1String("dograb"), false},    {QLatin1String("sync"), false},              {QLatin1String("widgetcount"), false},
  };
  return table;
}

// How many arguments from `i` are one of Qt's options (0 for none).
int qtOptionLength(const QStringList& arguments, qsizetype i) {
  // A copy, so dashes can be stripped: "--platform" and "-platform" both reduce to "platform",
  // while "platform" with no dash gives 0.
  QString word = arguments[i];
  if (word.startsWith(QLatin1String("--"))) word.remove(0, 1);
  if (!word.startsWith(QLatin1Char('-'))) return 0;
  word.remove(0, 1);
  for (const auto& [name, takesValue] : qtOptions()) {
    // A value-taking option needs its value as the next argument: "-style fusion" gives 2, but a
    // final "-style" with nothing after it gives 0 and stays among the program's arguments, where
    // it ends as an unknown option.
    if (word == name) return takesValue ? (i + 1 < arguments.size() ? 2 : 0) : 1;
    // The "name=value" spelling is a single argument, e.g. "--platform=xcb" gives 1.
    if (takesValue && word.startsWith(name + QLatin1Char('='))) return 1;
  }
  return 0;
}

}  // namespace

// parse stops at the first name that matches, and helpText lists the pages in this order.
QList<LaunchArguments::NamedPage> LaunchArguments::namedPages() {
  return {
      {QStringLiteral("farm"), QStringLiteral("QQ农场"), pages::farm()},
      {QStringLiteral("pasture"), QStringLiteral("QQ牧场"), pages::pasture()},
      {QStringLiteral("flower"), QStringLiteral("QQ花藤"), pages::flowerVine()},
      {QStringLiteral("ninja"), QStringLiteral("QQ忍者村"), pages::ninjaVillage()},
      {QStringLiteral("login"), QStringLiteral("空间登录页"), pages::qzoneHome()},
  };
}

bool LaunchArguments::isGameAddress(const QString& text) {
  // StrictMode makes malformed text invalid instead of repaired, and an address without a scheme
  // is relative, so both are refused.
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.isRelative()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
  // A user name in the address is the classic way to dress up another host.
  if (!url.userInfo().isEmpty()) return false;
  // Only the scheme, user info and host are checked; any port or path is accepted.
  return gameHosts().contains(url.host().toLower());
}

LaunchArguments LaunchArguments::parse(const QStringList& all) {
  LaunchArguments out;
  QStringList arguments;
  // i advances by the length qtOptionLength reports, so an option's value is skipped with it and
  // never read as a page.
  for (qsizetype i = 0; i < all.size();) {
    const int qt = qtOptionLength(all, i);
    if (qt == 0) arguments << all[i++];
    else i += qt;
  }
  // "--account N" or "--account=N", before the page.
  if (!arguments.isEmpty() && (arguments.front() == QLatin1String("--account") || arguments.front().startsWith(QLatin1String("--account=")))) {
    QString slot;
    if (arguments.front() == QLatin1String("--account")) {
      arguments.removeFirst();
      if (!arguments.isEmpty()) slot = arguments.takeFirst();
    } else {
      // mid(10) drops the 10 characters of "--account=", so "--account=2" gives "2".
      slot = arguments.takeFirst().mid(10);
    }
    bool number = false;
    const int account = slot.toInt(&number);
    // Comparing with QString::number(account) refuses spellings toInt accepts, such as "02"; a
    // missing slot after "--account" is empty and fails toInt.
    if (!number || account < 1 || account > 3 || slot != QString::number(account)) {
      out.m_action = Action::Error;
      out.m_error = QStringLiteral("--account takes a stored account's slot, 1 to 3, got '%1'; see --help").arg(slot);
      return out;
    }
    out.m_account = account;
  }
  // Only an account or nothing: Start, with m_page empty for the program's own first page.
  if (arguments.isEmpty()) return out;
  if (arguments.size() > 1) {
    out.m_action = Action::Error;
    // The account is cleared on every error after it was read, so an Error result never asks for
    // an account window.
    out.m_account = 0;
    out.m_error = QStringLiteral("takes at most one page, got %1 arguments; see --help").arg(arguments.size());
    return out;
  }
  const QString& argument = arguments.front();
  // --help and --version count only as the sole argument; with --account before them, m_account
  // stays set.
  if (argument == QLatin1String("--help")) {
    out.m_action = Action::Help;
    return out;
  }
  if (argument == QLatin1String("--version")) {
    out.m_action = Action::Version;
    return out;
  }
  // A named page is tried before an address, so a name never reaches isGameAddress.
  for (const NamedPage& page : namedPages()) {
    if (argument == page.name) {
      out.m_page = page.url;
      return out;
    }
  }
  if (isGameAddress(argument)) {
    // The accepted address is stored percent-encoded, in FullyEncoded form.
    out.m_page = QUrl(argument).toString(QUrl::FullyEncoded);
    return out;
  }
  out.m_action = Action::Error;
  out.m_account = 0;  // nothing starts, for no account either
  if (argument.startsWith(QLatin1Char('-')))
    out.m_error = QStringLiteral("unknown option '%1'; see --help").arg(argument);
  else
    out.m_error = QStringLiteral("'%1' is neither a page (%2) nor an http(s) address on a Qzone game host; see --help")
                      .arg(argument, nameList());
  return out;
}

QString LaunchArguments::helpText(const QString& programName) {
  QString text = QStringLiteral(
                     "Usage: %1 [--account N] [PAGE | ADDRESS]\n"
                     "Browser for the Qzone web games.\n"
                     "\n"
                     "With no argument the program opens the Qzone page. When it is already\n"
                     "running, a further main window opens in the running program instead.\n"
                     "\n"
                     "PAGE is one of:\n")
                     .arg(programName);
  // arg(page.name, -8) pads the name to 8 columns, left-aligned, so "farm" is followed by four
  // spaces and then its address.
  for (const NamedPage& page : namedPages()) text += QStringLiteral("  %1  %2\n").arg(page.name, -8).arg(page.url);
  text += QStringLiteral(
      "ADDRESS is an http or https address on one of the Qzone game hosts.\n"
      "\n"
      "      --account N  the window of stored account N (1 to 3), with its own login;\n"
      "                   brought to the front when it is open\n"
      "      --help     display this help and exit\n"
      "      --version  output version information and exit\n"
      "\n"
      "Exit status is 0 when the page was opened (here or in the running program)\n"
      "and 2 for a wrong argument.\n");
  return text;
}

QString LaunchArguments::versionText(const QString& version) {
  return QStringLiteral("morvane %1\nLicense MIT.\nThis is free software: you are free to change and redistribute it.\n"
                        "There is NO WARRANTY, to the extent permitted by law.\n")
      .arg(version);
}
