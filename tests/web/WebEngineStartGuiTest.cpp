#include <gtest/gtest.h>

#include <QWebEngineProfile>
#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The names of this process's environment, and the array that holds them.
struct Environment {
  char** array = nullptr;
  std::set<std::string> names;
};

Environment environmentNow() {
  Environment e;
  e.array = environ;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text(*entry);
    e.names.insert(text.substr(0, text.find('=')));
  }
  return e;
}

}  // namespace

// The start-up reads the environment on worker threads (the drive's files,
// the session bus, the font list) while the engine starts on the GUI thread.
// A variable added then reallocates the array under a reader's getenv, which
// crashes it; replacing a value in place does not. So the engine's start must
// add no variable and take none away. This process is fresh: its first
// profile starts the engine, as the program's does.
TEST(WebEngineStart, TheEngineStartsWithoutAddingOrRemovingAVariable) {
  const Environment before = environmentNow();
  {
    QWebEngineProfile profile(QStringLiteral("environment-check"));
    ASSERT_FALSE(profile.isOffTheRecord());
  }
  const Environment after = environmentNow();
  const auto namesOnlyIn = [](const std::set<std::string>& from, const std::set<std::string>& other) {
    std::vector<std::string> names;
    std::set_difference(from.begin(), from.end(), other.begin(), other.end(), std::back_inserter(names));
    return names;
  };
  const std::vector<std::string> none;
  EXPECT_EQ(namesOnlyIn(after.names, before.names), none) << "set these before the application in WebEngineStart";
  EXPECT_EQ(namesOnlyIn(before.names, after.names), none) << "removed by the engine's start";
  EXPECT_EQ(after.array, before.array) << "the environment's array moved";
}
