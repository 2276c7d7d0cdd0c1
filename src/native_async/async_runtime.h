#pragma once
// The async runtime on which the native commands run as tasks, the separate blocking pool to
// which they hand short blocking work, and the bounded waiting threads for waits that the user
// paces or that last long (a chooser, a toast request, a transfer), so that such waits never
// hold the pool. Tasks are C++20 coroutines on standalone Asio.
#include <atomic>
#include <cstddef>
#include <exception>
#include <stdexcept>
#include <utility>

#include <asio.hpp>

#include "native_async/waiting_threads.h"

namespace tarnwey {

class AsyncRuntime {
 public:
  struct Sizes {
    std::size_t workers = 2;
    std::size_t blocking = 4;
    WaitingThreads::Limits waiting{};
  };
  AsyncRuntime() : AsyncRuntime(Sizes{}) {}
  explicit AsyncRuntime(Sizes sizes,
                        WaitingThreads::ThreadStarter start_waiting_thread = WaitingThreads::start_system_thread)
      : workers_(sizes.workers), blocking_(sizes.blocking), waiting_(sizes.waiting, std::move(start_waiting_thread)) {}
  ~AsyncRuntime() { stop(); }
  AsyncRuntime(const AsyncRuntime&) = delete;
  AsyncRuntime& operator=(const AsyncRuntime&) = delete;

  asio::thread_pool::executor_type executor() { return workers_.get_executor(); }
  asio::thread_pool::executor_type blocking_executor() { return blocking_.get_executor(); }

  // Starts `task` on a worker thread. Nothing escapes it: a task that throws ends there, and
  // whatever it owned (a reply) is released unanswered. Throws once the runtime has stopped,
  // where the task would never run.
  template <class Awaitable>
  void spawn(Awaitable task) {
    if (stopped_) throw std::runtime_error("the async runtime has stopped");
    asio::co_spawn(workers_, std::move(task), [](std::exception_ptr) {});
  }

  // Runs `body` on a waiting thread (see `WaitingThreads`); it is called with false instead, at
  // once, past the threads' bounds, when no thread can be created and once the runtime has
  // stopped.
  bool start_waiting(WaitingThreads::Lane lane, WaitingThreads::Body body) {
    if (stopped_) {
      body(false);
      return false;
    }
    return waiting_.start(lane, std::move(body));
  }

  // True from the start of `stop`: long blocking work (a transfer) ends early, as the join
  // waits for it.
  bool stopping() const { return stopped_; }

  // Stops taking work and joins the threads. Tasks waiting at that moment are destroyed.
  void stop() {
    stopped_ = true;
    workers_.stop();
    blocking_.stop();
    workers_.join();
    blocking_.join();
    waiting_.stop();
  }

 private:
  std::atomic<bool> stopped_ = false;
  asio::thread_pool workers_;
  asio::thread_pool blocking_;
  WaitingThreads waiting_;
};

}  // namespace tarnwey
