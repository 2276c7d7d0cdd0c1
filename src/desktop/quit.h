#pragma once
// The tray's quit: the local service is stopped on a thread of its own, then the event loop is
// asked to end with status 0. From the quit on, `ui_busy` stays set, so close requests and later
// quits do nothing.
#include <functional>

#include "common/state_registry.h"
#include "platform/event_loop.h"

namespace tarnwey {

// Starts `body` on a detached thread; false when no thread could be started.
using DetachedThreadStarter = std::function<bool(std::function<void()> body)>;

// A detached thread of the platform's default stack size.
bool start_detached_thread(std::function<void()> body);

struct QuitEnvironment {
  StateRegistry& registry;
  platform::EventLoop& loop;
  DetachedThreadStarter start_thread = start_detached_thread;
};

// Main thread, from the tray's menu. Does nothing while another close, quit, message dialog or
// install holds `ui_busy`.
void quit_from_tray(const QuitEnvironment& environment);

// The quit's thread: stops the service unless its lock is marked, then requests the exit.
void service_shutdown_thread(StateRegistry& registry, platform::EventLoop& loop);

}  // namespace tarnwey
