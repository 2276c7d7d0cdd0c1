/*
 * Waits for a child in slices of at most `recheck`, reading the caller's clock before each slice.
 */
#include "platform/child_process.h"

#include <algorithm>

#include "common/time_left.h"

namespace tarnwey::platform {

std::expected<std::optional<ExitStatus>, std::error_code> wait_until(ChildProcess& child,
                                                                     std::chrono::steady_clock::time_point deadline,
                                                                     const SteadyClock& now,
                                                                     std::chrono::milliseconds recheck) {
  while (true) {
    // With 250 ms left and a recheck of 100 ms, the waits are about 100, 100, 50 and 0 ms.
    // `recheck` must not be negative, as clamp needs ordered bounds.
    const auto left = milliseconds_left(deadline, now());
    // At the deadline the child is still asked once, without waiting.
    auto ended = child.wait_for(std::clamp(left, std::chrono::milliseconds(0), recheck));
    if (!ended || *ended || left <= std::chrono::milliseconds(0)) return ended;
  }
}

}  // namespace tarnwey::platform
