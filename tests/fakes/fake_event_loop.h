#pragma once
// An event loop that runs on the test's thread: the set-up hook first, then posted work in
// order, until an exit request ends it.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/event_loop.h"

namespace tarnwey::fakes {

class FakeEventLoop final : public platform::EventLoop {
 public:
  int run(platform::SetupHook setup, platform::RunEventCallback on_run_event) override;
  bool post(std::function<void()> work) override;
  bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }
  void serve_until(const std::function<bool()>& finished) override;
  void request_exit(int exit_code) override;
  bool exit_requested() override;

  // Every run event delivered, in order.
  std::vector<platform::RunEvent> events;

 private:
  // Runs queued work until `done` answers true; waits for posts in between.
  void serve(const std::function<bool()>& done);

  std::thread::id main_thread_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
  std::optional<int> requested_code_;
  bool exit_seen_ = false;
  bool ended_ = false;
  platform::RunEventCallback on_run_event_;
};

}  // namespace tarnwey::fakes
