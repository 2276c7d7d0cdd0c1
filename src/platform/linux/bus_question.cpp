/*
 * Repeats a question without pause while it gets no answer; with no attempts allowed, it returns
 * false unasked.
 */
#include "platform/linux/bus_question.h"

namespace tarnwey::platform {

bool ask_until_answered(const std::function<BusAnswer()>& question, int attempts) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const BusAnswer answer = question();
    if (answer != BusAnswer::none) return answer == BusAnswer::yes;
  }
  return false;
}

}  // namespace tarnwey::platform
