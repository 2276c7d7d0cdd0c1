/*
 * Checks how a later start of the program is handed to the one already running. The fake guard
 * delivers the start on one thread, the handler posts work to the fake shell, and that work runs
 * when the test calls run_posted in the part of the main thread. The answer travels back through
 * hand_over: true when the start is taken, false once the program is exiting. The requests
 * recorded by a window show what was done to it and in what order.
 */
#include "desktop/second_instance.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "desktop/desktop_state.h"
#include "fakes/fake_single_instance.h"
#include "fakes/fake_window_shell.h"

namespace tarnwey {
namespace {

using namespace std::chrono_literals;
using testing::FakeSingleInstanceGuard;
using testing::FakeWindowShell;

struct Served {
  FakeWindowShell shell;
  FakeSingleInstanceGuard guard;
  platform::WindowRef main = shell.add_window("main", "http://127.0.0.1:4312/");

  // Serving begins after shell, guard and main have been initialised in that order. The wait
  // limits how long hand_over waits for the main thread before it answers.
  explicit Served(std::chrono::milliseconds wait = 10s) { serve_second_starts(guard, shell, wait); }

  // Optional for a test: without a registered DesktopState a later start is served just the same.
  std::shared_ptr<DesktopState> register_state() {
    auto state = std::make_shared<DesktopState>(std::string("no toasts"), "/opt/t/node", "http://127.0.0.1:4312",
                                                "/tmp", make_notification_target_slot(), ServiceProcess());
    shell.registry().manage(state);
    return state;
  }

  // A later start on a thread of its own, the way the guard calls; this thread plays the main
  // thread until it has its answer.
  std::optional<bool> later_start(platform::SecondStart start) {
    // hand_over blocks until the posted work has run, so this thread must keep pumping the queue;
    // asking for the answer first would use up the wait.
    auto answer = std::async(std::launch::async, [&] { return guard.hand_over(std::move(start)); });
    while (answer.wait_for(10ms) != std::future_status::ready) shell.run_posted();
    return answer.get();
  }
};

// A later start arrives on the guard's thread; the main window is shown, unminimised and
// focused on the main thread, whatever the start carried.
TEST(SecondInstance, BringsTheMainWindowForwardOnTheMainThread) {
  Served served;
  served.shell.window(served.main).minimised = true;
  ASSERT_TRUE(served.guard.serving());

  EXPECT_EQ(served.later_start({.arguments = {"--lan-firewall-inspect", "x"}, .working_directory = "/tmp",
                                .activation_token = ""}),
            true);
  const auto& window = served.shell.window(served.main);
  EXPECT_EQ(window.requests, (std::vector<std::string>{"show", "unminimise", "focus"}));
  EXPECT_TRUE(window.visible);
  EXPECT_FALSE(window.minimised);
  EXPECT_TRUE(window.focused);
}

TEST(SecondInstance, TheStartsActivationTokenComesJustBeforeTheFocus) {
  Served served;
  EXPECT_EQ(served.later_start({.arguments = {}, .working_directory = "/tmp", .activation_token = "t0k3n_TIME42"}), true);
  EXPECT_EQ(served.shell.window(served.main).requests,
            (std::vector<std::string>{"show", "unminimise", "token t0k3n_TIME42", "focus"}));
}

TEST(SecondInstance, OnceTheProgramExitsLaterStartsAreRefusedAndTheWindowIsLeftAlone) {
  // Two stages of an exit: the flag is set while the loop still exists, or the loop itself is
  // over.
  struct Case {
    const char* name;
    std::function<void(Served&)> exit;
  } cases[] = {
      {"the quit or the exit request has begun", [](Served& served) { served.register_state()->exiting = true; }},
      {"the loop has ended", [](Served& served) { served.shell.end_loop(); }},
  };
  for (const auto& c : cases) {
    Served served;
    c.exit(served);
    EXPECT_EQ(served.later_start({}), false) << c.name;
    EXPECT_TRUE(served.shell.window(served.main).requests.empty()) << c.name;
  }
}

TEST(SecondInstance, AStartQueuedWhenTheLoopEndsIsRefused) {
  Served served;
  auto answer = std::async(std::launch::async, [&] { return served.guard.hand_over({}); });
  // Makes sure the start is in the queue before the loop ends; otherwise this could turn into the
  // case above, where the loop has ended first.
  ASSERT_TRUE(served.shell.wait_for_posted());
  served.shell.end_loop();  // the queued start is dropped unrun
  EXPECT_EQ(answer.get(), false);
}

TEST(SecondInstance, AMainThreadStillBusyTakesTheStartLater) {
  Served served(50ms);
  // Blocks for the 50 ms and then answers true although no window has moved: the work stays
  // queued, so the start counts as taken.
  EXPECT_EQ(served.guard.hand_over({}), true);  // nobody runs the loop meanwhile
  // Repeats until a pass runs nothing, so that work posted by posted work is carried out too.
  while (served.shell.run_posted() > 0) {
  }
  EXPECT_EQ(served.shell.window(served.main).requests, (std::vector<std::string>{"show", "unminimise", "focus"}));
}

TEST(SecondInstance, WithoutAMainWindowNothingHappens) {
  FakeWindowShell shell;
  // Has the same address as the main window of the other tests, so the label must decide which
  // window comes forward.
  const platform::WindowRef other = shell.add_window("other", "http://127.0.0.1:4312/");
  EXPECT_TRUE(on_second_instance(shell, {}));
  while (shell.run_posted() > 0) {
  }
  EXPECT_TRUE(shell.window(other).requests.empty());
}

}  // namespace
}  // namespace tarnwey
