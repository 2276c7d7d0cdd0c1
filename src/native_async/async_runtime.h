#pragma once
// The async runtime on which the native commands run as tasks, the separate blocking pool to
// which they hand short blocking work, and a thread of its own for each wait that the user paces
// or that lasts long (a chooser, a toast request, a transfer), so that such waits never hold the
// pool. Tasks are C++20 coroutines on standalone Asio.
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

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

  // Runs `body` on a thread of its own, joined by `stop`. False, and `body` dropped, once the
  // runtime has stopped.
  bool start_waiting(std::move_only_function<void()> body) {
    std::lock_guard lock(waits_mutex_);
    if (stopped_) return false;
    std::erase_if(waits_, [](Wait& wait) {
      if (!wait.done->load()) return false;
      wait.thread.join();  // it has nothing left to do
      return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    waits_.push_back({std::thread([body = std::move(body), done]() mutable {
                        try {
                          body();
                        } catch (...) {
                          // A wait that fails ends here; whoever awaited it learns from its result.
                        }
                        done->store(true);
                      }),
                      done});
    return true;
  }

  // True from the start of `stop`: long blocking work (a transfer) ends early, as the join
  // waits for it.
  bool stopping() const { return stopped_; }

  // Stops taking work and joins the threads. Tasks waiting at that moment are destroyed.
  void stop() {
    std::vector<Wait> waits;
    {
      std::lock_guard lock(waits_mutex_);
      stopped_ = true;
      waits.swap(waits_);
    }
    workers_.stop();
    blocking_.stop();
    workers_.join();
    blocking_.join();
    for (auto& wait : waits) wait.thread.join();
  }

 private:
  struct Wait {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  std::atomic<bool> stopped_ = false;
  asio::thread_pool workers_;
  asio::thread_pool blocking_;
  std::mutex waits_mutex_;
  std::vector<Wait> waits_;
};

}  // namespace tarnwey
