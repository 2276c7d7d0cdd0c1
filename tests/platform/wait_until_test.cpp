#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnwey {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A child that never ends, noting how long each question was allowed to wait.
class RunningChild final : public platform::ChildProcess {
 public:
  std::uint32_t id() const override { return 1; }
  std::expected<std::optional<platform::ExitStatus>, std::error_code> wait_for(std::chrono::milliseconds limit) override {
    limits.push_back(limit);
    return std::optional<platform::ExitStatus>();
  }
  std::error_code kill_tree() override { return {}; }
  std::vector<std::chrono::milliseconds> limits;
};

// Less than a millisecond before the deadline the deadline has not passed: the wait goes on
// until the clock reaches it, so a caller never sees "past the deadline" early.
TEST(WaitUntil, APartOfAMillisecondLeftIsWaitedForAndTheDeadlineIsReachedOnTheClock) {
  const Clock::time_point deadline = Clock::time_point() + 10s;
  std::vector<Clock::time_point> readings = {deadline - 1500us, deadline - 500us, deadline};
  std::size_t read = 0;
  const platform::SteadyClock clock = [&] { return readings[std::min(read++, readings.size() - 1)]; };
  RunningChild child;

  const auto ended = platform::wait_until(child, deadline, clock, 100ms);

  ASSERT_TRUE(ended);
  EXPECT_FALSE(ended->has_value());
  EXPECT_EQ(read, readings.size()) << "returned before the clock reached the deadline";
  EXPECT_EQ(child.limits, (std::vector<std::chrono::milliseconds>{2ms, 1ms, 0ms}));
}

}  // namespace
}  // namespace tarnwey
