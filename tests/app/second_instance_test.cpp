/*
 * Drives the handling of a second start through a fake guard and a fake window shell, so that the
 * thread hand-over can be watched step by step. A hand-over only posts work; the window changes
 * when the test's own thread, standing in for the main one, runs what was posted.
 */
#include "app/second_instance.h"

#include <gtest/gtest.h>

#include <thread>

#include "fakes/fake_single_instance.h"
#include "fakes/fake_window_shell.h"

namespace tarnwey {
namespace {

using testing::FakeSingleInstanceGuard;
using testing::FakeWindowShell;

// A later start arrives on the guard's thread; the main window is shown, unminimised and
// focused on the main thread, whatever the start carried.
TEST(SecondInstance, BringsTheMainWindowForwardOnTheMainThread) {
  FakeWindowShell shell;
  const WindowRef main = shell.add_window("main", "http://127.0.0.1:4312/");
  shell.window(main).minimised = true;
  FakeSingleInstanceGuard guard;
  serve_second_starts(guard, shell);
  ASSERT_TRUE(guard.serving());

  std::thread later_start([&] {
    EXPECT_TRUE(guard.hand_over({.arguments = {"--lan-firewall-inspect", "x"}, .working_directory = "/tmp"}));
  });
  // Joined first, so that the look at the requests races with nothing; the posted work is still
  // waiting because nobody has run it.
  later_start.join();
  EXPECT_TRUE(shell.window(main).requests.empty()) << "nothing may touch the window off the main thread";

  ASSERT_TRUE(shell.wait_for_posted());
  while (shell.run_posted() > 0) {
  }
  EXPECT_EQ(shell.window(main).requests, (std::vector<std::string>{"show", "unminimise", "focus"}));
  EXPECT_TRUE(shell.window(main).visible);
  EXPECT_FALSE(shell.window(main).minimised);
  EXPECT_TRUE(shell.window(main).focused);
}

TEST(SecondInstance, WithoutAMainWindowNothingHappens) {
  FakeWindowShell shell;
  const WindowRef other = shell.add_window("other", "http://127.0.0.1:4312/");
  // Called directly, without a guard; the loop then drains whatever may have been posted before
  // the other window is checked.
  on_second_instance(shell, {});
  while (shell.run_posted() > 0) {
  }
  EXPECT_TRUE(shell.window(other).requests.empty());
}

}  // namespace
}  // namespace tarnwey
