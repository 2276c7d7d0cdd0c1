#pragma once
// The async runtime on which the native commands run as tasks, and the separate blocking pool to
// which they hand blocking work. Tasks are C++20 coroutines on standalone Asio.
#include <atomic>
#include <cstddef>
#include <exception>
#include <stdexcept>
#include <utility>

#include <asio.hpp>

namespace tarnwey {

class AsyncRuntime {
 public:
  struct Sizes {
    std::size_t workers = 2;
    std::size_t blocking = 4;
  };
  AsyncRuntime() : AsyncRuntime(Sizes{}) {}
  explicit AsyncRuntime(Sizes sizes) : workers_(sizes.workers), blocking_(sizes.blocking) {}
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
  }

 private:
  std::atomic<bool> stopped_ = false;
  asio::thread_pool workers_;
  asio::thread_pool blocking_;
};

}  // namespace tarnwey
