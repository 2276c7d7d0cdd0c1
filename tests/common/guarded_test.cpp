#include "common/guarded.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tarnwey {
namespace {

TEST(Guarded, HolderThatThrowsLeavesTheMarkForLaterLockers) {
  Guarded<int> value(1);
  EXPECT_FALSE(value.is_poisoned());
  try {
    auto held = value.lock();
    *held = 2;
    throw std::runtime_error("fails while holding");
  } catch (const std::runtime_error&) {
  }
  auto next = value.lock();
  EXPECT_TRUE(next.poisoned());
  EXPECT_EQ(*next, 2);  // the value stays reachable; the caller decides what the mark means
}

TEST(Guarded, OrdinaryReleaseAndLockInsideCatchLeaveNoMark) {
  Guarded<int> value(1);
  { *value.lock() = 5; }
  try {
    throw std::runtime_error("unrelated");
  } catch (const std::runtime_error&) {
    // A lock taken and released while an earlier exception is being handled is no failure.
    auto held = value.lock();
    *held = 6;
  }
  EXPECT_FALSE(value.is_poisoned());
}

TEST(Guarded, ExplicitMarkIsSeen) {
  Guarded<int> value;
  value.lock().mark_poisoned();
  EXPECT_TRUE(value.lock().poisoned());
}

}  // namespace
}  // namespace tarnwey
