// The bounded waiting threads: a burst of waits never becomes a burst of threads, and every wait
// turned away hears back at once.
#include "native_async/waiting_threads.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

#include "fakes/fake_thread_starter.h"
#include "native_async/async_runtime.h"
#include "native_async/run_blocking.h"
#include "support/test_support.h"

namespace tarnwey {
namespace {

using Lane = WaitingThreads::Lane;
using testing::eventually;
using testing::ThreadsRunOut;

// What the bodies did: the order in which they began, whether they ran or were turned away, and
// a gate they wait at until the test opens it.
struct Log {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  std::vector<int> began;
  std::vector<int> refused;

  WaitingThreads::Body body(int id) {
    return [this, id](bool admitted) {
      std::unique_lock lock(mutex);
      if (!admitted) {
        refused.push_back(id);
        return;
      }
      began.push_back(id);
      opened.wait(lock, [this] { return open; });
    };
  }
  void open_gate() {
    std::lock_guard lock(mutex);
    open = true;
    opened.notify_all();
  }
  std::size_t begun() {
    std::lock_guard lock(mutex);
    return began.size();
  }
};

TEST(WaitingThreads, PastTheThreadBoundAWaitOfAnyKindIsTurnedAwayAtOnce) {
  Log log;
  WaitingThreads threads({.threads = 2, .toasts_in_line = 4});
  EXPECT_TRUE(threads.start(Lane::own_thread, log.body(1)));
  EXPECT_TRUE(threads.start(Lane::own_thread, log.body(2)));
  EXPECT_FALSE(threads.start(Lane::own_thread, log.body(3)));
  EXPECT_FALSE(threads.start(Lane::toasts, log.body(4)));  // the toast thread would be a third
  EXPECT_EQ(threads.threads(), 2u);
  {
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.refused, (std::vector<int>{3, 4}));
  }
  log.open_gate();
  threads.stop();
  EXPECT_EQ(threads.threads(), 0u);
  EXPECT_FALSE(threads.start(Lane::own_thread, log.body(5)));
  std::lock_guard lock(log.mutex);
  EXPECT_EQ(log.refused, (std::vector<int>{3, 4, 5}));
}

TEST(WaitingThreads, ToastsShareOneThreadAndWaitInABoundedLineInTheirOrder) {
  Log log;
  WaitingThreads threads({.threads = 4, .toasts_in_line = 2});
  ASSERT_TRUE(threads.start(Lane::toasts, log.body(1)));
  ASSERT_TRUE(eventually([&] { return log.begun() == 1; }));
  EXPECT_TRUE(threads.start(Lane::toasts, log.body(2)));
  EXPECT_TRUE(threads.start(Lane::toasts, log.body(3)));
  EXPECT_FALSE(threads.start(Lane::toasts, log.body(4)));  // the line is full
  EXPECT_EQ(threads.threads(), 1u);
  // The other kinds still find threads.
  EXPECT_TRUE(threads.start(Lane::own_thread, log.body(5)));
  EXPECT_EQ(threads.threads(), 2u);

  log.open_gate();
  ASSERT_TRUE(eventually([&] { return log.begun() == 4; }));
  threads.stop();
  std::lock_guard lock(log.mutex);
  std::vector<int> toasts;
  for (int id : log.began)
    if (id != 5) toasts.push_back(id);
  EXPECT_EQ(toasts, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(log.refused, std::vector<int>{4});
}

// A wait whose thread cannot be created is turned away at once, like one past the bound: it takes
// no place, frees no other's, and the waits after it run (the toast line's first among them).
TEST(WaitingThreads, AWaitWhoseThreadCannotBeCreatedIsTurnedAwayAndTakesNoPlace) {
  for (const Lane lane : {Lane::own_thread, Lane::toasts}) {
    SCOPED_TRACE(lane == Lane::toasts ? "toast line" : "own thread");
    Log log;
    ThreadsRunOut system;
    WaitingThreads threads({.threads = 2, .toasts_in_line = 2}, system.starter());
    ASSERT_TRUE(threads.start(Lane::own_thread, log.body(1)));
    ASSERT_TRUE(eventually([&] { return log.begun() == 1; }));

    system.failing = true;
    EXPECT_FALSE(threads.start(lane, log.body(2)));
    system.failing = false;
    EXPECT_EQ(system.failed, 1);
    {
      std::lock_guard lock(log.mutex);
      EXPECT_EQ(log.refused, std::vector<int>{2}) << "the refusal came after start returned";
    }
    EXPECT_EQ(threads.threads(), 1u) << "the failed start kept a place, or freed the running wait's";

    // The same lane again: a thread is created now, and the body runs.
    EXPECT_TRUE(threads.start(lane, log.body(3)));
    ASSERT_TRUE(eventually([&] { return log.begun() == 2; })) << "the wait after the failed one never ran";
    EXPECT_EQ(threads.threads(), 2u);
    EXPECT_FALSE(threads.start(Lane::own_thread, log.body(4)));  // the bound counts both threads

    log.open_gate();
    threads.stop();  // returns: no place is left waiting for a thread that never existed
    EXPECT_EQ(threads.threads(), 0u);
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.began, (std::vector<int>{1, 3}));
    EXPECT_EQ(log.refused, (std::vector<int>{2, 4}));
  }
}

// A toast request in the line, as the command makes it; its answer is `shown`.
asio::awaitable<std::optional<int>> toast_request(AsyncRuntime& runtime, int shown) {
  auto job = run_waiting(runtime, [shown] { return shown; }, Lane::toasts);
  co_return co_await std::move(job);
}

// A toast request whose thread cannot be created answers at once with no result, which the
// command turns into its own refusal; the next request is shown, and the runtime still stops.
TEST(WaitingThreads, AnAwaitedToastWhoseThreadCannotBeCreatedAnswersAtOnce) {
  ThreadsRunOut system;
  AsyncRuntime runtime({.workers = 1, .blocking = 1, .waiting = {.threads = 1, .toasts_in_line = 1}}, system.starter());
  auto toast = [&runtime](int shown) {
    return asio::co_spawn(runtime.executor(), toast_request(runtime, shown), asio::use_future);
  };
  system.failing = true;
  auto refused = toast(1);
  ASSERT_EQ(refused.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(refused.get(), std::nullopt);
  system.failing = false;
  auto shown = toast(2);
  ASSERT_EQ(shown.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(shown.get(), 2);
  runtime.stop();
}

// A command awaiting a wait that no thread takes answers at once, as for a wait that failed.
TEST(WaitingThreads, AnAwaitedWaitTurnedAwayEndsWithoutAnAnswer) {
  Log log;
  AsyncRuntime runtime({.workers = 1, .blocking = 1, .waiting = {.threads = 1, .toasts_in_line = 1}});
  ASSERT_TRUE(runtime.start_waiting(Lane::own_thread, log.body(1)));
  auto task = [&runtime]() -> asio::awaitable<std::optional<int>> {
    auto job = run_waiting(runtime, [] { return 7; });
    co_return co_await std::move(job);
  };
  auto answer = asio::co_spawn(runtime.executor(), task(), asio::use_future);
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(answer.get(), std::nullopt);
  log.open_gate();
}

}  // namespace
}  // namespace tarnwey
