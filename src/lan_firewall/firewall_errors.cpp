/*
 * Turns firewall error codes into the fixed texts that the page receives as rejections.
 */
#include "lan_firewall/firewall_errors.h"

namespace tarnwey {

std::string_view to_string(FirewallError error) {
  switch (error) {
    case FirewallError::unavailable: return "firewall_unavailable";
    case FirewallError::inspection_failed: return "firewall_inspection_failed";
    case FirewallError::runtime_missing: return "firewall_runtime_missing";
    case FirewallError::incomplete: return "firewall_incomplete";
    case FirewallError::cleanup_required: return "firewall_cleanup_required";
    case FirewallError::rule_conflict: return "firewall_rule_conflict";
    case FirewallError::repair_failed: return "firewall_repair_failed";
    case FirewallError::result_unknown: return "firewall_result_unknown";
    case FirewallError::cancelled: return "firewall_cancelled";
    case FirewallError::elevation_failed: return "firewall_elevation_failed";
    case FirewallError::busy: return "firewall_busy";
  }
  // The switch has no default label, so compilers that check enum switches can point out a new
  // code without a text; this line answers only for values outside the listed ones.
  return "firewall_unavailable";
}

}  // namespace tarnwey
