#include <gtest/gtest.h>

#include <QWebEngineProfile>
#include <set>
#include <string>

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
  std::set<std::string> added, removed;
  for (const std::string& name : after.names)
    if (!before.names.count(name)) added.insert(name);
  for (const std::string& name : before.names)
    if (!after.names.count(name)) removed.insert(name);
  std::string addedText, removedText;
  for (const std::string& name : added) addedText += name + ' ';
  for (const std::string& name : removed) removedText += name + ' ';
  EXPECT_TRUE(added.empty()) << "set these before the application in WebEngineStart: " << addedText;
  EXPECT_TRUE(removed.empty()) << "removed by the engine's start: " << removedText;
  EXPECT_EQ(after.array, before.array) << "the environment's array moved";
}
