#pragma once
// The time left until a deadline, in the whole milliseconds that poll and timed waits take.
#include <chrono>

namespace tarnwey {

// Rounded up: a part of a millisecond left is still time to wait, so a caller that gives up at
// zero never sees a deadline pass before the clock reaches it. Zero or less once it has.
template <class Clock, class Duration>
std::chrono::milliseconds milliseconds_left(std::chrono::time_point<Clock, Duration> deadline,
                                            std::chrono::time_point<Clock, Duration> now) {
  return std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
}

}  // namespace tarnwey
