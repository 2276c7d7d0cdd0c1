#include "desktop/quit.h"

#include <exception>
#include <thread>

#include "desktop/desktop_state.h"

namespace tarnwey {

bool QuitThreads::start(std::function<void()> body) {
  try {
    std::lock_guard lock(mutex_);
    threads_.reserve(threads_.size() + 1);
    threads_.emplace_back(std::move(body));
    return true;
  } catch (...) {
    return false;
  }
}

void QuitThreads::join() {
  std::vector<std::thread> started;
  {
    std::lock_guard lock(mutex_);
    started.swap(threads_);
  }
  for (auto& thread : started) thread.join();
}

void quit_from_tray(const QuitEnvironment& environment) {
  auto state = required_desktop_state(environment.registry);
  if (state->ui_busy.exchange(true)) return;
  // From now on later starts of the program wait for this one to end instead of handing over.
  state->exiting.store(true);
  StateRegistry& registry = environment.registry;
  platform::EventLoop& loop = environment.loop;
  const bool started = environment.start_thread([&registry, &loop] {
    try {
      service_shutdown_thread(registry, loop);
    } catch (...) {
      // Whatever failed, the program still ends.
      loop.request_exit(0);
    }
  });
  // Without the thread nobody would end the program, and a set flag would leave close and quit
  // dead for good; the user can try again.
  if (!started) {
    state->exiting.store(false);
    state->ui_busy.store(false);
  }
}

void service_shutdown_thread(StateRegistry& registry, platform::EventLoop& loop) {
  {
    auto state = required_desktop_state(registry);
    // A marked lock means a holder failed mid-way; the service is then left alone.
    auto service = state->service.lock();
    if (!service.poisoned()) (void)stop_runtime(*service);
  }
  // The last touch of shared records: once the loop has ended they may be gone.
  loop.request_exit(0);
}

}  // namespace tarnwey
