#pragma once
// The tray's quit: the local service is stopped on a thread of its own, then the event loop is
// asked to end with status 0. From the quit on, `ui_busy` and `exiting` stay set, so close
// requests, later quits and later starts of the program do nothing here.
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "common/state_registry.h"
#include "platform/event_loop.h"

namespace tarnwey {

// Starts `body` on a thread; false when no thread could be started.
using ThreadStarter = std::function<bool(std::function<void()> body)>;

// The quit's threads use the shared records and the loop, which live in the desktop start's
// frame: the exit joins them before either goes. A join lasts at most as long as the service's
// stop, which is bounded.
class QuitThreads {
 public:
  QuitThreads() = default;
  QuitThreads(const QuitThreads&) = delete;
  QuitThreads& operator=(const QuitThreads&) = delete;
  ~QuitThreads() { join(); }

  bool start(std::function<void()> body);
  // Waits for every thread started so far.
  void join();

 private:
  std::mutex mutex_;
  std::vector<std::thread> threads_;
};

struct QuitEnvironment {
  StateRegistry& registry;
  platform::EventLoop& loop;
  ThreadStarter start_thread;
};

// Main thread, from the tray's menu. Does nothing while another close, quit, message dialog or
// install holds `ui_busy`.
void quit_from_tray(const QuitEnvironment& environment);

// The quit's thread: stops the service unless its lock is marked, then requests the exit.
void service_shutdown_thread(StateRegistry& registry, platform::EventLoop& loop);

}  // namespace tarnwey
