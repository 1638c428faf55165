#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/RunState.h"
#include "support/BuildTreeEnvironment.h"

namespace {

// Each case starts from the process-wide state of a fresh run (nothing told
// yet, the system's time), so a case passes alone, again, or in any order.
class FreshRunState : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { RunState::current().resetToFreshRun(); }
};

}  // namespace

int main(int argc, char** argv) {
  test_support::useBuildTree();
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshRunState);
  return RUN_ALL_TESTS();
}
