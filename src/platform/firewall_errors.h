/*
 * Holds the texts that firewall calls fail with, as constants compared by content.
 */
#pragma once
// The firewall error codes: what callers compare and what the page translates.
#include <string_view>

namespace tarnwey::firewall_error {

// The text is what callers and the page match on, so changing a value here must go along with the
// page's translations.
inline constexpr std::string_view unavailable = "firewall_unavailable";
inline constexpr std::string_view inspection_failed = "firewall_inspection_failed";
inline constexpr std::string_view runtime_missing = "firewall_runtime_missing";
inline constexpr std::string_view incomplete = "firewall_incomplete";
inline constexpr std::string_view cleanup_required = "firewall_cleanup_required";
inline constexpr std::string_view rule_conflict = "firewall_rule_conflict";
inline constexpr std::string_view repair_failed = "firewall_repair_failed";
inline constexpr std::string_view result_unknown = "firewall_result_unknown";
// Kept apart from the other failures because here the user refused the elevation.
inline constexpr std::string_view cancelled = "firewall_cancelled";
inline constexpr std::string_view elevation_failed = "firewall_elevation_failed";
inline constexpr std::string_view busy = "firewall_busy";

}  // namespace tarnwey::firewall_error
