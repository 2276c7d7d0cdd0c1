#pragma once
// A firewall whose inspection report and elevated outcome the test sets, and which records
// every call in order.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/firewall.h"

namespace tarnwey::testing {

class FakeFirewall final : public platform::Firewall {
 public:
  // What the next calls answer.
  std::expected<nlohmann::json, std::string> report = nlohmann::json{{"managedRuleCount", 0}};
  std::expected<void, std::string> elevated_outcome;
  // Called with each call's description, as also kept in `calls()`.
  std::function<void(const std::string&)> on_call;

  std::expected<nlohmann::json, std::string> inspect(const std::filesystem::path& runtime, std::uint16_t port,
                                                     std::uint32_t process_id) override;
  std::expected<void, std::string> run_elevated(const std::filesystem::path& runtime,
                                                platform::FirewallAction action, bool allow_public) override;

  // "inspect <runtime> <port> <pid>" and "elevated <repair|remove> <runtime> public=<bool>".
  std::vector<std::string> calls() const;

 private:
  void record(std::string call);
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

}  // namespace tarnwey::testing
