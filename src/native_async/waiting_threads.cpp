#include "native_async/waiting_threads.h"

#include <utility>
#include <vector>

namespace tarnwey {
namespace {

// Nothing escapes a body: a wait that fails ends there, and whoever awaited it learns from its
// result.
void call(WaitingThreads::Body& body, bool admitted) {
  try {
    body(admitted);
  } catch (...) {
  }
}

}  // namespace

bool WaitingThreads::start(Lane lane, Body body) {
  {
    std::lock_guard lock(mutex_);
    const bool room_for_thread = running_.size() < limits_.threads;
    if (!stopped_ && lane == Lane::own_thread && room_for_thread) {
      launch([body = std::move(body)]() mutable { call(body, true); });
      return true;
    }
    if (!stopped_ && lane == Lane::toasts && toasts_.size() < limits_.toasts_in_line &&
        (toast_thread_ || room_for_thread)) {
      toasts_.push_back(std::move(body));
      if (!std::exchange(toast_thread_, true)) launch([this] { serve_toasts(); });
      return true;
    }
  }
  call(body, false);
  return false;
}

std::size_t WaitingThreads::threads() const {
  std::lock_guard lock(mutex_);
  return running_.size();
}

void WaitingThreads::launch(std::move_only_function<void()> work) {
  const auto self = running_.emplace(running_.end());
  // The thread finds its own entry only after taking `mutex_`, which is held here.
  *self = std::thread([this, self, work = std::move(work)]() mutable {
    work();
    end(self);
  });
}

void WaitingThreads::end(Threads::iterator self) {
  std::thread previous;
  {
    std::lock_guard lock(mutex_);
    previous = std::exchange(ended_last_, std::move(*self));
    running_.erase(self);
    ended_.notify_all();
  }
  // That thread has left its body and its bookkeeping; it is only returning.
  if (previous.joinable()) previous.join();
}

void WaitingThreads::serve_toasts() {
  std::unique_lock lock(mutex_);
  while (!toasts_.empty() && !stopped_) {
    Body body = std::move(toasts_.front());
    toasts_.pop_front();
    lock.unlock();
    call(body, true);
    lock.lock();
  }
  toast_thread_ = false;
}

void WaitingThreads::stop() {
  std::deque<Body> refused;
  std::thread last;
  {
    std::unique_lock lock(mutex_);
    stopped_ = true;
    refused.swap(toasts_);
    ended_.wait(lock, [this] { return running_.empty(); });
    last = std::move(ended_last_);
  }
  if (last.joinable()) last.join();
  for (Body& body : refused) call(body, false);
}

}  // namespace tarnwey
