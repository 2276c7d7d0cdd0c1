#include "platform/reload_budget.h"

#include <gtest/gtest.h>

namespace tarnwey::platform {
namespace {

TEST(ReloadBudget, AllowsThreeReloadsInAnyMinute) {
  auto now = std::chrono::steady_clock::time_point{};
  ReloadBudget budget(3, std::chrono::minutes(1), [&] { return now; });
  EXPECT_TRUE(budget.take());
  now += std::chrono::seconds(10);
  EXPECT_TRUE(budget.take());
  EXPECT_TRUE(budget.take());
  EXPECT_FALSE(budget.take());
  now += std::chrono::seconds(49);  // the first is 59 s old: still inside the minute
  EXPECT_FALSE(budget.take());
  now += std::chrono::seconds(1);   // the first has left the minute
  EXPECT_TRUE(budget.take());
  EXPECT_FALSE(budget.take());
}

}  // namespace
}  // namespace tarnwey::platform
