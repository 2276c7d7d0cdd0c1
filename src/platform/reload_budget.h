#pragma once
// How often a page whose process ended is loaded again: a few times within a sliding window of
// time, so a page or environment that ends the process at every load cannot loop for ever.
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>

namespace tarnwey::platform {

class ReloadBudget {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit ReloadBudget(std::size_t reloads = 3, std::chrono::steady_clock::duration window = std::chrono::minutes(1),
                        Clock clock = std::chrono::steady_clock::now)
      : reloads_(reloads), window_(window), clock_(std::move(clock)) {}

  // Whether one more reload fits; it is counted when it does.
  bool take() {
    const auto now = clock_();
    while (!taken_.empty() && now - taken_.front() >= window_) taken_.pop_front();
    if (taken_.size() >= reloads_) return false;
    taken_.push_back(now);
    return true;
  }

 private:
  std::size_t reloads_;
  std::chrono::steady_clock::duration window_;
  Clock clock_;
  std::deque<std::chrono::steady_clock::time_point> taken_;
};

}  // namespace tarnwey::platform
