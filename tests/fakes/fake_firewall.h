#pragma once
// Firewall operations whose inspection report and elevated outcome the test sets, and which
// record every call in order.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "lan_firewall/firewall_operations.h"

namespace tarnwey::testing {

class FakeFirewall final : public FirewallOperations {
 public:
  // What the next calls answer.
  std::expected<nlohmann::json, FirewallError> report = nlohmann::json{{"managedRuleCount", 0}};
  std::expected<void, FirewallError> elevated_outcome;
  // Called with each call's description, as also kept in `calls()`, while the call runs: a test
  // may hold the call there, or throw to end it abnormally.
  std::function<void(const std::string&)> on_call;

  std::expected<nlohmann::json, FirewallError> inspect_firewall(const std::filesystem::path& program,
                                                               std::uint16_t port, std::uint32_t process_id) override;
  std::expected<void, FirewallError> run_firewall_elevated(const std::filesystem::path& program,
                                                           std::string_view action, bool allow_public) override;

  // "inspect <program> <port> <pid>" and "elevated <action> <program> public=<bool>".
  std::vector<std::string> calls() const;

 private:
  void record(std::string call);
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

}  // namespace tarnwey::testing
