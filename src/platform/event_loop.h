#pragma once
// The application side of the window shell: the event loop that the main thread runs, the
// set-up hook that runs as its first event, the queue of work for the main thread and the exit.
//
// The loop is created and run on the thread that is the program's main thread; GTK (and so
// every window) lives there. Everything else here may be called from any thread.
#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace tarnwey::platform {

// What the run-event callback sees. `ready` arrives once the set-up hook has succeeded,
// `exit_requested` for every exit request that reaches the loop, and `exit` exactly once, after
// the loop has ended and before `run` returns.
enum class RunEventKind { ready, exit_requested, exit };

struct RunEvent {
  RunEventKind kind;
  int exit_code = 0;  // for exit_requested and exit: the code the process ends with
};

// Runs on the main thread as the loop's first event; nothing else is dispatched until it
// returns. A failure ends the loop with exit status 101; its text is for the caller's log only.
using SetupHook = std::function<std::expected<void, std::string>()>;
using RunEventCallback = std::function<void(const RunEvent&)>;

inline constexpr int setup_failure_exit_code = 101;

class EventLoop {
 public:
  virtual ~EventLoop() = default;

  // Runs the loop on the calling thread until an exit request (or a failed set-up hook) ends
  // it, then delivers the exit event and answers the exit code. Runs once.
  virtual int run(SetupHook setup, RunEventCallback on_run_event) = 0;

  // Queues `work` for the main thread. false (and `work` destroyed without running) once the
  // loop has ended. Work still queued when the loop ends is destroyed without running.
  virtual bool post(std::function<void()> work) = 0;

  // Whether the caller runs on the thread that runs (or will run) the loop.
  virtual bool on_main_thread() const = 0;

  // Main thread only: serves the loop's events (posted work included) until `finished` answers
  // true, for a wait that must block its caller but not the loop, such as a modal dialog whose
  // answer arrives on another thread and is posted back. `finished` is asked after each event.
  virtual void serve_until(const std::function<bool()>& finished) = 0;

  // Ends the loop with `exit_code`. The first request wins; later ones are ignored. A request
  // made before `run` ends the loop right after the set-up hook.
  virtual void request_exit(int exit_code) = 0;

  // Whether an exit has been requested, by the program or by the system asking it to end
  // (SIGTERM, SIGINT, SIGHUP): a wait inside the set-up hook that serves the loop gives up then,
  // since the loop cannot end before the hook returns.
  virtual bool exit_requested() = 0;
};

// The backend's loop, bound to the calling thread as the main thread. Fails with the toolkit's
// own description when it cannot start (no display, for instance).
std::expected<std::unique_ptr<EventLoop>, std::string> make_event_loop();

}  // namespace tarnwey::platform
