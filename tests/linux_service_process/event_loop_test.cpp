// The GTK event loop: the set-up hook first, work posted from any thread, the exit request and
// the exit event.
#include "platform/event_loop.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

namespace tarnwey {
namespace {

using platform::RunEvent;
using platform::RunEventKind;

// Null when no event loop can be made. GTEST_SKIP returns just from the function it stands in, so
// each test must check for null and skip in its own body.
std::unique_ptr<platform::EventLoop> loop_or_skip() {
  auto loop = platform::make_event_loop();
  if (!loop) return nullptr;
  return std::move(*loop);
}

std::vector<std::pair<RunEventKind, int>> kinds(const std::vector<RunEvent>& events) {
  std::vector<std::pair<RunEventKind, int>> out;
  for (const auto& event : events) out.emplace_back(event.kind, event.exit_code);
  return out;
}

TEST(GtkEventLoop, RunsTheHookFirstThenPostedWorkUntilAnExitFromAnotherThread) {
  auto loop = loop_or_skip();
  if (!loop) GTEST_SKIP() << "no display";
  std::vector<std::string> order;
  std::vector<RunEvent> events;
  // Declared outside the hook so that the hook can return while the thread still runs; the
  // destructor joins it at the end of the test.
  std::jthread other;
  // Both start at the opposite of the expected value, so a lambda that did not run fails the test.
  bool posted_on_main = false, other_on_main = true;
  const int code = loop->run(
      [&]() -> std::expected<void, std::string> {
        order.push_back("setup");
        other = std::jthread([&] {
          // Written before the post. The posted work starts the exit, so this value is settled by
          // the time run returns and the test reads it.
          other_on_main = loop->on_main_thread();
          loop->post([&] {
            order.push_back("posted");
            posted_on_main = loop->on_main_thread();
            // Joined inside the posted work, so both requests are made while the loop is still
            // busy with it. The 9 therefore arrives before the loop can end and must still not
            // replace the 7.
            std::jthread([&] {
              loop->request_exit(7);
              loop->request_exit(9);  // the first request wins
            }).join();
          });
        });
        return {};
      },
      [&](const RunEvent& event) { events.push_back(event); });
  EXPECT_EQ(code, 7);
  EXPECT_EQ(order, (std::vector<std::string>{"setup", "posted"}));
  EXPECT_TRUE(posted_on_main);
  EXPECT_FALSE(other_on_main);
  EXPECT_EQ(kinds(events), (std::vector<std::pair<RunEventKind, int>>{
                               {RunEventKind::ready, 0}, {RunEventKind::exit_requested, 7}, {RunEventKind::exit, 7}}));
  EXPECT_FALSE(loop->post([] {}));  // the loop has ended
}

TEST(GtkEventLoop, AFailedHookEndsWith101AndDropsWorkThatWasQueued) {
  auto loop = loop_or_skip();
  if (!loop) GTEST_SKIP() << "no display";
  auto ran = std::make_shared<bool>(false);
  std::vector<RunEvent> events;
  const int code = loop->run(
      [&]() -> std::expected<void, std::string> {
        // The queued closure holds a second reference, so the count is 2 until the queue drops it.
        loop->post([ran] { *ran = true; });
        return std::unexpected("failed");
      },
      [&](const RunEvent& event) { events.push_back(event); });
  EXPECT_EQ(code, 101);
  EXPECT_FALSE(*ran);
  EXPECT_EQ(ran.use_count(), 1);  // destroyed with the queue, not kept
  // A failed hook gives neither ready nor exit_requested, just the final exit with 101.
  EXPECT_EQ(kinds(events), (std::vector<std::pair<RunEventKind, int>>{{RunEventKind::exit, 101}}));
}

TEST(GtkEventLoop, ServingUntilAnAnswerKeepsPostedWorkMoving) {
  auto loop = loop_or_skip();
  if (!loop) GTEST_SKIP() << "no display";
  bool answered = false;
  const int code = loop->run(
      [&]() -> std::expected<void, std::string> {
        std::jthread answer([&] { loop->post([&] { answered = true; }); });
        // The hook has not returned, so run has not gone on to its ordinary work. If serve_until
        // merely blocked, the posted lambda could not run and the hook would wait for good.
        loop->serve_until([&] { return answered; });
        loop->request_exit(0);
        return {};
      },
      {});
  EXPECT_TRUE(answered);
  EXPECT_EQ(code, 0);
}

TEST(GtkEventLoop, ATerminationSignalIsAnOrdinaryExit) {
  auto loop = loop_or_skip();
  if (!loop) GTEST_SKIP() << "no display";
  std::vector<RunEvent> events;
  // The signal is raised inside the hook, so run must have its handling in place before it calls
  // the hook; the default action of SIGTERM would end the test program.
  const int code = loop->run(
      [&]() -> std::expected<void, std::string> {
        ::kill(::getpid(), SIGTERM);
        return {};
      },
      [&](const RunEvent& event) { events.push_back(event); });
  EXPECT_EQ(code, 0);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, RunEventKind::exit);
}

}  // namespace
}  // namespace tarnwey
