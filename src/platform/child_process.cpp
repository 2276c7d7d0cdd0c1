#include "platform/child_process.h"

#include <algorithm>

namespace tarnwey::platform {

std::expected<std::optional<ExitStatus>, std::error_code> wait_until(ChildProcess& child,
                                                                     std::chrono::steady_clock::time_point deadline,
                                                                     const SteadyClock& now,
                                                                     std::chrono::milliseconds recheck) {
  while (true) {
    // Rounded up: a part of a millisecond left is still time left, not a passed deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now());
    // At the deadline the child is still asked once, without waiting.
    auto ended = child.wait_for(std::clamp(left, std::chrono::milliseconds(0), recheck));
    if (!ended || *ended || left <= std::chrono::milliseconds(0)) return ended;
  }
}

}  // namespace tarnwey::platform
