// The tray's quit: one service stop on its own thread, then the exit with status 0.
#include <gtest/gtest.h>

#include <atomic>

#include "desktop/quit.h"
#include "fakes/fake_event_loop.h"
#include "running_desktop.h"

namespace tarnwey {
namespace {

using testing::RunningDesktop;

struct Quitting : RunningDesktop {
  explicit Quitting(bool service_honours_shutdown = true) : RunningDesktop(service_honours_shutdown) {}

  fakes::FakeEventLoop loop;
  std::atomic<int> threads{0};
  bool threads_available = true;
  QuitThreads quit_threads;
  QuitEnvironment environment{shell.registry(), loop, [this](std::function<void()> body) {
                                if (!threads_available) return false;
                                ++threads;
                                return quit_threads.start(std::move(body));
                              }};

  // Runs the event loop with `on_ready` as the work of its first turn, until it ends; the exit
  // joins the quit's threads, as the desktop start's does.
  int run(const std::function<void()>& on_ready) {
    return loop.run([] { return std::expected<void, std::string>(); },
                    [&](const platform::RunEvent& event) {
                      if (event.kind == platform::RunEventKind::ready) on_ready();
                      if (event.kind == platform::RunEventKind::exit) quit_threads.join();
                    });
  }
};

TEST(Quit, TwoQuitsStopTheServiceOnceAndExitWithZero) {
  Quitting desktop;
  const int code = desktop.run([&] {
    quit_from_tray(desktop.environment);
    quit_from_tray(desktop.environment);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(desktop.threads, 1);
  EXPECT_TRUE(desktop.service()->child->wait_ended(std::chrono::seconds(5)));
  EXPECT_EQ(desktop.service()->received_input, "shutdown\n");
  EXPECT_EQ(desktop.service()->child->kill_count(), 0) << "the service stopped on its own";
  EXPECT_TRUE(desktop.busy()) << "the quit never clears the flag";
}

TEST(Quit, AnExitRequestedMidQuitWaitsForTheQuitsThreadToFinishWithTheRecords) {
  // The service ignores the request, so the quit's stop spends its grace period.
  Quitting ignoring(/*service_honours_shutdown=*/false);
  const auto started = std::chrono::steady_clock::now();
  const int code = ignoring.run([&] {
    quit_from_tray(ignoring.environment);
    ignoring.loop.request_exit(0);  // the system asks the program to end meanwhile (SIGTERM)
  });
  EXPECT_EQ(code, 0);
  // The run returned only once the quit's thread had stopped the service and let go of the
  // records, so none of it outlives the frame that owns them.
  EXPECT_TRUE(ignoring.service()->child->ended());
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(400));
}

TEST(Quit, MarksTheProgramAsExitingForLaterStarts) {
  Quitting desktop;
  EXPECT_FALSE(desktop.state->exiting);
  EXPECT_EQ(desktop.run([&] { quit_from_tray(desktop.environment); }), 0);
  EXPECT_TRUE(desktop.state->exiting);
}

TEST(Quit, WhileAnotherFlowHoldsTheFlagNothingHappens) {
  Quitting desktop;
  desktop.state->ui_busy.store(true);
  quit_from_tray(desktop.environment);
  EXPECT_EQ(desktop.threads, 0);
  EXPECT_FALSE(desktop.service()->child->ended());
  EXPECT_TRUE(desktop.busy());
}

TEST(Quit, AMarkedServiceLockLeavesTheServiceButStillExits) {
  Quitting desktop;
  desktop.state->service.lock().mark_poisoned();
  const int code = desktop.run([&] { quit_from_tray(desktop.environment); });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(desktop.service()->child->ended());
  EXPECT_TRUE(desktop.service()->received_input.empty());
}

TEST(Quit, WithoutAThreadTheFlagIsFreedForTheNextTry) {
  Quitting desktop;
  desktop.threads_available = false;
  quit_from_tray(desktop.environment);
  EXPECT_FALSE(desktop.busy());
  EXPECT_FALSE(desktop.service()->child->ended());

  desktop.threads_available = true;
  EXPECT_EQ(desktop.run([&] { quit_from_tray(desktop.environment); }), 0);
  EXPECT_TRUE(desktop.service()->child->wait_ended(std::chrono::seconds(5)));
}

}  // namespace
}  // namespace tarnwey
