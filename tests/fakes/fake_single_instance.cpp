/*
 * Keeps the first handler served and runs it, on the caller's thread, for each start handed over.
 */
#include "fakes/fake_single_instance.h"

namespace tarnwey::testing {

void FakeSingleInstanceGuard::serve(platform::SecondStartHandler handler) {
  std::lock_guard lock(mutex_);
  if (!handler_) handler_ = std::move(handler);
}

std::optional<bool> FakeSingleInstanceGuard::hand_over(platform::SecondStart start) {
  platform::SecondStartHandler handler;
  {
    std::lock_guard lock(mutex_);
    if (!handler_) return std::nullopt;
    // Copied so that it runs without the mutex and may call back into the guard.
    handler = *handler_;
  }
  return handler(std::move(start));
}

bool FakeSingleInstanceGuard::serving() const {
  std::lock_guard lock(mutex_);
  return handler_.has_value();
}

}  // namespace tarnwey::testing
