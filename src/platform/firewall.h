#pragma once
// The system firewall as the LAN firewall services need it: an unelevated inspection of the
// rules that belong to the program, and the elevated rule change that asks the user's consent.
// Only Windows has this firewall; elsewhere both calls answer "firewall_unavailable".
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace tarnwey::platform {

enum class FirewallAction { repair, remove };

class Firewall {
 public:
  virtual ~Firewall() = default;
  // The inspection report for the rules of `runtime` (the local service's program); `port` and
  // `process_id` 0 mean that no listener is checked. Fails with a firewall error code.
  virtual std::expected<nlohmann::json, std::string> inspect(const std::filesystem::path& runtime,
                                                             std::uint16_t port,
                                                             std::uint32_t process_id) = 0;
  // Changes the program's rules with elevation, waiting for it without a time limit. Fails with
  // a firewall error code ("firewall_cancelled" when the user refuses).
  virtual std::expected<void, std::string> run_elevated(const std::filesystem::path& runtime,
                                                        FirewallAction action, bool allow_public) = 0;
};

std::unique_ptr<Firewall> make_firewall();

}  // namespace tarnwey::platform
