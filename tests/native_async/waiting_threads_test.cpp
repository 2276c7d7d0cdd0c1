// The bounded waiting threads: a burst of waits never becomes a burst of threads, and every wait
// turned away hears back at once.
#include "native_async/waiting_threads.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

#include "native_async/async_runtime.h"
#include "native_async/run_blocking.h"
#include "support/test_support.h"

namespace tarnwey {
namespace {

using Lane = WaitingThreads::Lane;
using testing::eventually;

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
