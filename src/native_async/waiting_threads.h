#pragma once
// The threads on which waits run that the user paces or that last long (a chooser, a toast
// request, a transfer), so that such waits never hold a pool. Their number is bounded: a burst
// of commands must not become a burst of threads. Toast requests run one after another anyway
// (they take the toast spacing lock in turn), so they share one thread that takes them from a
// bounded line in the order they came.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnwey {

class WaitingThreads {
 public:
  // Called exactly once: on its thread with true, or with false (on the thread that started it,
  // or at `stop` for a toast still in line) when it will not run, so that whoever awaits it
  // always hears back.
  using Body = std::move_only_function<void(bool admitted)>;
  // Creates a thread that runs `work`. When none can be created it throws (as `std::thread`
  // does, with std::system_error) or answers a thread that is not joinable; `work` is then
  // never called.
  using ThreadStarter = std::function<std::thread(std::move_only_function<void()> work)>;
  static std::thread start_system_thread(std::move_only_function<void()> work);
  enum class Lane { own_thread, toasts };
  struct Limits {
    std::size_t threads = 4;        // of any kind, the toast thread included
    std::size_t toasts_in_line = 4;  // waiting behind the toast that runs
  };

  WaitingThreads() : WaitingThreads(Limits{}) {}
  explicit WaitingThreads(Limits limits, ThreadStarter start_thread = start_system_thread)
      : limits_(limits), start_thread_(std::move(start_thread)) {}
  ~WaitingThreads() { stop(); }
  WaitingThreads(const WaitingThreads&) = delete;
  WaitingThreads& operator=(const WaitingThreads&) = delete;

  // Runs `body` on a thread of its own, or in the toast line. Refused past the bounds, once
  // stopped and when the thread it needs cannot be created: false, and `body` called with false
  // before this returns.
  bool start(Lane lane, Body body);

  // Threads alive now (running a body or about to end).
  std::size_t threads() const;

  // Refuses what comes later and toasts still in line, then waits for every running body and
  // joins every thread.
  void stop();

 private:
  // Creates a thread for `work` and only then counts it; false, with nothing counted, when it
  // could not be created. `mutex_` held.
  bool launch(std::move_only_function<void()> work);
  void end();  // on the ending thread
  void serve_toasts();

  const Limits limits_;
  const ThreadStarter start_thread_;
  mutable std::mutex mutex_;
  std::condition_variable ended_;
  bool stopped_ = false;
  std::vector<std::thread> running_;
  // The last thread that ended: the next one to end, or `stop`, joins it, so an ended thread's
  // stack is never kept for longer than until the next thread ends.
  std::thread ended_last_;
  std::deque<Body> toasts_;
  bool toast_thread_ = false;
};

}  // namespace tarnwey
