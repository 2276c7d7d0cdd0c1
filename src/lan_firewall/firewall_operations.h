#pragma once
// The two firewall operations as the modes and the commands call them; `FirewallRunner` does
// them with Windows PowerShell, tests put their own in its place.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lan_firewall/firewall_errors.h"

namespace tarnwey {

class FirewallOperations {
 public:
  virtual ~FirewallOperations() = default;
  // The inspection report of `program`'s rules as a generic JSON value (keys sorted); `port`
  // and `process_id` 0 mean that no listener is checked. Blocks for at most about 35 seconds.
  virtual std::expected<nlohmann::json, FirewallError> inspect_firewall(const std::filesystem::path& program,
                                                                       std::uint16_t port,
                                                                       std::uint32_t process_id) = 0;
  // Creates or reconciles ("repair") or removes ("remove") `program`'s rules with the user's
  // consent; blocks until the elevated script has ended.
  virtual std::expected<void, FirewallError> run_firewall_elevated(const std::filesystem::path& program,
                                                                   std::string_view action, bool allow_public) = 0;
};

}  // namespace tarnwey
