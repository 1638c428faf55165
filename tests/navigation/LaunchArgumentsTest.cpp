/*
 * Table-driven tests for LaunchArguments::parse. Each argument list must come back as exactly one
 * action (Start, Help, Version or Error), together with the page to open for Start and an account
 * number. Named pages resolve through the pages:: helpers, and game addresses are accepted with
 * only their host lowercased. Every other input is an Error, with a one-line message that quotes
 * the argument at fault. The help text must list each named page, each named page's URL must pass
 * isGameAddress, and the version text must begin with the program name and the version given.
 */
#include "navigation/LaunchArguments.h"

#include <gtest/gtest.h>

#include "core/PageTable.h"

namespace {

using Action = LaunchArguments::Action;

// One row of the table: the argument list handed to parse, the action expected, the page expected
// (empty unless a page was named or an address given) and the account expected.
struct Case {
  QStringList arguments;
  Action action;
  QString page;  // for Start
  // 0 stands for no --account; every Error row also expects 0.
  int account = 0;
};

TEST(LaunchArguments, EachArgumentGivesItsPageOrItsAnswer) {
  // Rows traced: "--account 3 farm" gives Start, the farm page and account 3. Only 1, 2 and 3
  // written plainly pass, so "0", "4", "01", "-1" and "two" all fail. --account must come before
  // the page, names match case exactly ("Farm" fails), at most one page is allowed, and --help
  // alone is Help. An address needs http or https, a host that is the game's and no user part.
  // Only the host is lowercased: "RC" becomes "rc" while the path and query stay as written.
  const QList<Case> cases = {
      {{}, Action::Start, QString()},
      {{QStringLiteral("farm")}, Action::Start, pages::farm()},
      {{QStringLiteral("pasture")}, Action::Start, pages::pasture()},
      {{QStringLiteral("flower")}, Action::Start, pages::flowerVine()},
      {{QStringLiteral("ninja")}, Action::Start, pages::ninjaVillage()},
      {{QStringLiteral("login")}, Action::Start, pages::qzoneHome()},
      {{QStringLiteral("http://user.qzone.qq.com/12345")}, Action::Start, QStringLiteral("http://user.qzone.qq.com/12345")},
      {{QStringLiteral("https://RC.qzone.qq.com/myhome/happyfarm/?a=1")}, Action::Start,
       QStringLiteral("https://rc.qzone.qq.com/myhome/happyfarm/?a=1")},
      // Qt's own options stay Qt's.
      {{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("farm")}, Action::Start, pages::farm()},
      {{QStringLiteral("--style=Fusion")}, Action::Start, QString()},
      {{QStringLiteral("--help")}, Action::Help, QString()},
      {{QStringLiteral("--version")}, Action::Version, QString()},
      // Wrong: nothing starts.
      {{QStringLiteral("Farm")}, Action::Error, QString()},
      {{QStringLiteral("farm"), QStringLiteral("pasture")}, Action::Error, QString()},
      {{QStringLiteral("--bogus")}, Action::Error, QString()},
      {{QStringLiteral("-h")}, Action::Error, QString()},
      {{QStringLiteral("--help"), QStringLiteral("farm")}, Action::Error, QString()},
      {{QStringLiteral("http://example.org/")}, Action::Error, QString()},
      {{QStringLiteral("http://qzone.qq.com.example.org/")}, Action::Error, QString()},
      {{QStringLiteral("http://qzone.qq.com@example.org/")}, Action::Error, QString()},
      {{QStringLiteral("http://me@qzone.qq.com/")}, Action::Error, QString()},
      {{QStringLiteral("ftp://rc.qzone.qq.com/")}, Action::Error, QString()},
      {{QStringLiteral("file:///etc/passwd")}, Action::Error, QString()},
      {{QStringLiteral("rc.qzone.qq.com/myhome/")}, Action::Error, QString()},
      {{QStringLiteral("http://www.tovik-studio.example.com/")}, Action::Error, QString()},
      {{QString()}, Action::Error, QString()},
      // A stored account's own window.
      {{QStringLiteral("--account"), QStringLiteral("1")}, Action::Start, QString(), 1},
      {{QStringLiteral("--account"), QStringLiteral("3"), QStringLiteral("farm")}, Action::Start, pages::farm(), 3},
      {{QStringLiteral("--account=2"), QStringLiteral("http://user.qzone.qq.com/12345")}, Action::Start,
       QStringLiteral("http://user.qzone.qq.com/12345"), 2},
      {{QStringLiteral("--account"), QStringLiteral("0")}, Action::Error, QString()},
      {{QStringLiteral("--account"), QStringLiteral("4")}, Action::Error, QString()},
      {{QStringLiteral("--account"), QStringLiteral("two")}, Action::Error, QString()},
      {{QStringLiteral("--account"), QStringLiteral("01")}, Action::Error, QString()},
      {{QStringLiteral("--account"), QStringLiteral("-1")}, Action::Error, QString()},
      {{QStringLiteral("--account")}, Action::Error, QString()},
      {{QStringLiteral("--account="), QStringLiteral("farm")}, Action::Error, QString()},
      {{QStringLiteral("farm"), QStringLiteral("--account"), QStringLiteral("1")}, Action::Error, QString()},
      {{QStringLiteral("--account"), QStringLiteral("1"), QStringLiteral("Farm")}, Action::Error, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
    // parse is static and returns a value, so each row starts from nothing and no case can leak
    // into the next.
    const LaunchArguments parsed = LaunchArguments::parse(c.arguments);
    EXPECT_EQ(parsed.action(), c.action);
    EXPECT_EQ(parsed.page(), c.page);
    EXPECT_EQ(parsed.account(), c.account);
    // The error text is the only field that tells an Error apart from a bare Start, so it must be
    // non-empty for errors and empty otherwise.
    if (c.action == Action::Error) {
      EXPECT_FALSE(parsed.error().isEmpty());
      EXPECT_FALSE(parsed.error().contains(QLatin1Char('\n'))) << "one line";
    } else {
      EXPECT_TRUE(parsed.error().isEmpty());
    }
  }
}

TEST(LaunchArguments, TheMessageNamesTheWrongArgument) {
  // The offending argument appears inside single quotes, for a page name and an option alike.
  EXPECT_TRUE(LaunchArguments::parse({QStringLiteral("barn")}).error().contains(QStringLiteral("'barn'")));
  EXPECT_TRUE(LaunchArguments::parse({QStringLiteral("--bogus")}).error().contains(QStringLiteral("'--bogus'")));
}

TEST(LaunchArguments, TheHelpListsEveryNamedPageAndTheVersionItsNumber) {
  // The program name passed in is echoed into the usage line.
  const QString help = LaunchArguments::helpText(QStringLiteral("morvane"));
  EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: morvane ")));
  for (const LaunchArguments::NamedPage& page : LaunchArguments::namedPages()) {
    EXPECT_TRUE(help.contains(page.name)) << page.name.toStdString();
    // Checking each named page's URL here keeps the name table from pointing anywhere that a typed
    // address would be refused.
    EXPECT_TRUE(LaunchArguments::isGameAddress(page.url)) << page.url.toStdString();
  }
  // The version string follows the name on the first line, and more lines may follow the newline.
  EXPECT_TRUE(LaunchArguments::versionText(QStringLiteral("6.0.12")).startsWith(QStringLiteral("morvane 6.0.12\n")));
}

}  // namespace
