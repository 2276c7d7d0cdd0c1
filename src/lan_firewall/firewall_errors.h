#pragma once
// The firewall error codes: what the runner, the commands and the modes answer, and what the
// page translates. The texts are bare codes, never localised.
#include <string_view>

namespace tarnwey {

enum class FirewallError {
  unavailable,
  inspection_failed,
  runtime_missing,
  incomplete,
  cleanup_required,
  rule_conflict,
  repair_failed,
  result_unknown,
  cancelled,
  elevation_failed,
  busy,
};

// "firewall_" and the code's name.
std::string_view to_string(FirewallError error);

}  // namespace tarnwey
