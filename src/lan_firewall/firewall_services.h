#pragma once
// The firewall services the program calls: the inspection of the program's own rules and the
// elevated rule change.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/firewall.h"

namespace tarnwey {

// The inspection report (`FirewallInspection`) as a generic JSON value, keys in sorted order, or
// a firewall error code. A report that is not a JSON object is "firewall_inspection_failed".
std::expected<nlohmann::json, std::string> inspect_firewall(platform::Firewall& firewall,
                                                            const std::filesystem::path& runtime,
                                                            std::uint16_t port,
                                                            std::uint32_t process_id);

// Success, or a firewall error code.
std::expected<void, std::string> run_firewall_elevated(platform::Firewall& firewall,
                                                       const std::filesystem::path& runtime,
                                                       platform::FirewallAction action,
                                                       bool allow_public);

}  // namespace tarnwey
