// A question that decides toasts for the whole run is asked again when the bus daemon gave no
// answer in time, and only a real answer, or the last attempt, settles it.
#include "platform/linux/bus_question.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnwey::platform {
namespace {

TEST(BusQuestion, NoAnswerInTimeIsAskedAgainAndNeverReadAsNo) {
  constexpr int attempts = 4;
  const struct {
    std::vector<BusAnswer> answers;
    bool decided;
    std::size_t asked;
  } cases[] = {
      {{BusAnswer::yes}, true, 1},
      {{BusAnswer::no}, false, 1},
      {{BusAnswer::none, BusAnswer::none, BusAnswer::yes}, true, 3},
      {{BusAnswer::none, BusAnswer::no, BusAnswer::yes}, false, 2},
      {{BusAnswer::none, BusAnswer::none, BusAnswer::none, BusAnswer::none, BusAnswer::yes}, false, 4},
  };
  for (const auto& run : cases) {
    std::size_t asked = 0;
    const bool decided = ask_until_answered([&] { return run.answers.at(asked++); }, attempts);
    EXPECT_EQ(decided, run.decided) << run.answers.size();
    EXPECT_EQ(asked, run.asked) << run.answers.size();
  }
}

}  // namespace
}  // namespace tarnwey::platform
