#pragma once
// Questions to the session bus daemon that decide something for the whole run (is there a
// notification server?): a daemon kept busy past one call's limit has not said "no".
#include <functional>

namespace tarnwey::platform {

enum class BusAnswer { yes, no, none };  // none: no answer within the call's limit

// Asks `question` until it answers yes or no, at most `attempts` times; no answer at all counts
// as "no" only then.
bool ask_until_answered(const std::function<BusAnswer()>& question, int attempts);

}  // namespace tarnwey::platform
