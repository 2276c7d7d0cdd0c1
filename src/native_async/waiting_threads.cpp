#include "native_async/waiting_threads.h"

#include <algorithm>
#include <memory>
#include <utility>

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

std::thread WaitingThreads::start_system_thread(std::move_only_function<void()> work) {
  return std::thread(std::move(work));
}

bool WaitingThreads::start(Lane lane, Body body) {
  {
    std::lock_guard lock(mutex_);
    const bool room_for_thread = running_.size() < limits_.threads;
    if (!stopped_ && lane == Lane::own_thread && room_for_thread) {
      // Shared with the thread, so that the body is still here to be refused when no thread
      // could be created to run it.
      auto shared = std::make_shared<Body>(std::move(body));
      if (launch([shared] { call(*shared, true); })) return true;
      body = std::move(*shared);
    } else if (!stopped_ && lane == Lane::toasts && toasts_.size() < limits_.toasts_in_line &&
               (toast_thread_ || room_for_thread)) {
      if (toast_thread_ || launch([this] { serve_toasts(); })) {
        toast_thread_ = true;
        toasts_.push_back(std::move(body));
        return true;
      }
    }
  }
  call(body, false);
  return false;
}

std::size_t WaitingThreads::threads() const {
  std::lock_guard lock(mutex_);
  return running_.size();
}

bool WaitingThreads::launch(std::move_only_function<void()> work) {
  std::thread thread;
  try {
    // The thread looks for its own entry only after taking `mutex_`, which is held here until
    // the entry is there.
    thread = start_thread_([this, work = std::move(work)]() mutable {
      work();
      end();
    });
  } catch (...) {
    return false;
  }
  if (!thread.joinable()) return false;
  running_.push_back(std::move(thread));
  return true;
}

void WaitingThreads::end() {
  std::thread previous;
  {
    std::lock_guard lock(mutex_);
    const auto self = std::ranges::find(running_, std::this_thread::get_id(), &std::thread::get_id);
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
