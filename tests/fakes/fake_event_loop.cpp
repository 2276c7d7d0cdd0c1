/*
 * Runs the set-up and then posted work on the thread that calls `run`, while other threads may add
 * work. An exit request travels through the same queue, so work posted before it still runs. The
 * `exit` event comes last, even after a failed set-up.
 */
#include "fakes/fake_event_loop.h"

namespace tarnwey::fakes {

int FakeEventLoop::run(platform::SetupHook setup, platform::RunEventCallback on_run_event) {
  on_run_event_ = [this, callback = std::move(on_run_event)](const platform::RunEvent& event) {
    events.push_back(event);
    if (callback) callback(event);
  };
  int code = 0;
  if (auto outcome = setup ? setup() : std::expected<void, std::string>(); !outcome) {
    code = platform::setup_failure_exit_code;
  } else {
    on_run_event_({platform::RunEventKind::ready, 0});
    serve([this] { return exit_seen_; });
    std::lock_guard lock(mutex_);
    code = requested_code_.value_or(0);
  }
  // Leftover work is destroyed outside the lock, because its captured objects may call `post` as
  // they go; `ended_` is set by then, so that call answers false.
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    dropped.swap(queue_);
  }
  dropped.clear();
  on_run_event_({platform::RunEventKind::exit, code});
  return code;
}

bool FakeEventLoop::post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    if (ended_) return false;
    queue_.push_back(std::move(work));
  }
  changed_.notify_all();
  return true;
}

void FakeEventLoop::serve_until(const std::function<bool()>& finished) { serve(finished); }

void FakeEventLoop::request_exit(int exit_code) {
  {
    std::lock_guard lock(mutex_);
    // The first code wins: requests with 3 and then 5 make `run` return 3.
    if (requested_code_) return;
    requested_code_ = exit_code;
  }
  post([this, exit_code] {
    if (on_run_event_) on_run_event_({platform::RunEventKind::exit_requested, exit_code});
    exit_seen_ = true;
  });
}

bool FakeEventLoop::exit_requested() {
  std::lock_guard lock(mutex_);
  return requested_code_.has_value();
}

void FakeEventLoop::serve(const std::function<bool()>& done) {
  // `done` is asked again only after a piece of work has run, so a change made elsewhere needs a
  // post to be noticed.
  while (!done()) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return !queue_.empty(); });
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    work();
  }
}

}  // namespace tarnwey::fakes
